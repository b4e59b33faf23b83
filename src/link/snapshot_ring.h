// The display delay: the timer thread keeps the last snapshots in a ring and
// the display thread draws the one that is the delay old, so the display
// runs behind the player by about the latency of the sound path. What acts
// on the player (masks, the channel menu, transport, drops) keeps reading
// the newest snapshot.
#pragma once
#include <atomic>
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

// Written by the timer thread (RecordSnapshot), read by the display thread
// (DelayedSnapshot); set up and freed while neither runs.
struct SnapshotRing {
  WorkSnapshot* Slots = nullptr;
  uint32_t* Stamps = nullptr;
  int32_t SlotCount = 0;  // 0: no delay
  int32_t Ticks = 0;
  uint32_t MinAgeMs = 0;
  // Snapshots recorded so far; slot (n % SlotCount) holds number n. Published
  // only after the slot is complete, so the reader never takes a half-written one.
  std::atomic<uint32_t> Recorded{0};
  // The display thread's own copy, drawn from for a whole frame.
  WorkSnapshot Shown{};

  SnapshotRing() = default;
  SnapshotRing(const SnapshotRing&) = delete;
  SnapshotRing& operator=(const SnapshotRing&) = delete;
  ~SnapshotRing();
};

// Sets up the ring, before the timer runs: frames show the snapshot `ticks`
// ticks old, and never one younger than `minAgeMs` while older ones are
// there (ticks that come in a burst after a late one); until the first one
// is recorded they show `initial`. 0 ticks: no ring, frames draw the newest
// snapshot as the tick writes it. False (and no delay) when the memory
// cannot be had.
bool InitSnapshotRing(SnapshotRing* ring, int32_t ticks, uint32_t minAgeMs, const WorkSnapshot& initial);
void FreeSnapshotRing(SnapshotRing* ring);
size_t SnapshotRingBytes(const SnapshotRing& ring);

// Timer thread, after `newest` was written by a tick of the running timer
// (from the first mapped tick on): keeps a copy stamped `nowMs`.
void RecordSnapshot(SnapshotRing* ring, const WorkSnapshot& newest, uint32_t nowMs);

// Display thread, once per frame: the snapshot to draw, stable for the
// whole frame. Without a delay it is `newest`; before the ring holds the
// delay's worth it is the oldest one kept; before the first one, the
// initial snapshot.
const WorkSnapshot& DelayedSnapshot(SnapshotRing* ring, const WorkSnapshot& newest);
