// The display delay: the timer thread keeps the last snapshots in a ring and
// the display thread draws the one that is the delay old, so the display
// runs behind the player by about the latency of the sound path. What acts
// on the player (masks, the channel menu, transport, drops) keeps reading
// the newest Snapshot.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/work_area.h"

// Timer periods of `periodMs` that cover `delayMs`, rounded up so the display
// never runs ahead of the sound by a part of a period.
int32_t DelayTicks(int32_t delayMs, int32_t periodMs);

// Slots beyond the delay: a frame may step back (below) and the tick may run
// on while a frame copies its slot, and the slot being read must never be
// the one being written.
constexpr int32_t RingStepBack = 2;
constexpr int32_t RingMargin = 3;
inline int32_t RingSlotsFor(int32_t ticks) { return ticks + 1 + RingStepBack + RingMargin; }

// Sets up the ring, once at start-up before the timer runs: frames show the
// snapshot `ticks` ticks old, and never one younger than `minAgeMs` while
// older ones are there (ticks that come in a burst after a late one).
// 0 ticks: no ring, frames read Snapshot as the tick writes it. False (and
// no delay) when the memory cannot be had.
bool InitSnapshotRing(int32_t ticks, uint32_t minAgeMs);
void FreeSnapshotRing();
size_t SnapshotRingBytes();

// Timer thread, after Snapshot was written by a tick of the running timer
// (from the first mapped tick on): keeps a copy stamped `nowMs`.
void RecordSnapshot(uint32_t nowMs);

// Display thread, once per frame: the snapshot to draw, stable for the
// whole frame. Before the ring holds the delay's worth it is the oldest one
// kept; before the first one, the initial snapshot.
const WorkSnapshot& DelayedSnapshot();
