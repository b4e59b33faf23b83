/*
 * Keeps the last Ticks + 1 snapshots in a ring and returns the one Ticks calls old, or the first
 * while fewer have come.
 */
#include "record/replay_delay.h"

#include <cstring>
#include <new>

bool InitReplayDelay(ReplayDelay* d, uint32_t ticks) {
  d->Seen = 0;
  d->Ticks = ticks;
  d->Slots.clear();
  try {
    d->Slots.resize(ticks + 1);
  } catch (const std::bad_alloc&) {
    d->Ticks = 0;
    return false;
  }
  return true;
}

const WorkSnapshot& DelayedReplaySnapshot(ReplayDelay* d, const WorkSnapshot& newest) {
  if (d->Ticks == 0 || d->Slots.empty()) return newest;
  const uint32_t count = uint32_t(d->Slots.size());
  const uint32_t n = d->Seen++;
  std::memcpy(&d->Slots[n % count], &newest, sizeof newest);
  // Ticks + 1 slots: the one `Ticks` back is never the one just written.
  const uint32_t pick = n >= d->Ticks ? n - d->Ticks : 0;
  // With Ticks 2 there are 3 slots: n = 4 writes slot 1 and returns slot 2.
  return d->Slots[pick % count];
}
