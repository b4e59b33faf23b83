/*
 * Hands snapshots from a recording thread to a display thread without a lock. RecordSnapshot fills
 * a slot and its stamp, then publishes them by raising Recorded. DelayedSnapshot picks an older
 * number, copies it into Shown and checks that its slot was not reused meanwhile. With SlotCount 0
 * nothing is recorded and the newest snapshot is returned directly.
 */
#include "link/snapshot_ring.h"

#include <cstring>
#include <new>

int32_t DelayTicks(int32_t delayMs, int32_t periodMs) {
  if (delayMs <= 0 || periodMs <= 0) return 0;
  // Rounds up: 50 ms at a period of 16 ms gives 65 / 16 = 4 ticks.
  return (delayMs + periodMs - 1) / periodMs;
}

SnapshotRing::~SnapshotRing() { FreeSnapshotRing(this); }

bool InitSnapshotRing(SnapshotRing* ring, int32_t ticks, uint32_t minAgeMs, const WorkSnapshot& initial) {
  // Freeing first lets a ring be set up again without a leak, and leaves it without a delay on the
  // early returns.
  FreeSnapshotRing(ring);
  if (ticks <= 0) return true;
  const int32_t count = RingSlotsFor(ticks);
  ring->Slots = new (std::nothrow) WorkSnapshot[count];
  ring->Stamps = new (std::nothrow) uint32_t[count];
  if (!ring->Slots || !ring->Stamps) {
    FreeSnapshotRing(ring);
    return false;
  }
  ring->SlotCount = count;
  ring->Ticks = ticks;
  ring->MinAgeMs = minAgeMs;
  ring->Shown = initial;
  return true;
}

void FreeSnapshotRing(SnapshotRing* ring) {
  delete[] ring->Slots;
  delete[] ring->Stamps;
  ring->Slots = nullptr;
  ring->Stamps = nullptr;
  ring->SlotCount = ring->Ticks = 0;
  ring->MinAgeMs = 0;
  ring->Recorded.store(0);
}

size_t SnapshotRingBytes(const SnapshotRing& ring) {
  return size_t(ring.SlotCount) * (sizeof(WorkSnapshot) + sizeof(uint32_t));
}

void RecordSnapshot(SnapshotRing* ring, const WorkSnapshot& newest, uint32_t nowMs) {
  if (ring->SlotCount == 0) return;
  const uint32_t n = ring->Recorded.load(std::memory_order_relaxed);
  const uint32_t slot = n % uint32_t(ring->SlotCount);
  std::memcpy(&ring->Slots[slot], &newest, sizeof newest);
  ring->Stamps[slot] = nowMs;
  ring->Recorded.store(n + 1, std::memory_order_release);
}

const WorkSnapshot& DelayedSnapshot(SnapshotRing* ring, const WorkSnapshot& newest) {
  if (ring->SlotCount == 0) return newest;
  const uint32_t count = uint32_t(ring->SlotCount);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t recorded = ring->Recorded.load(std::memory_order_acquire);
    if (recorded == 0) return ring->Shown;
    const uint32_t newestNumber = recorded - 1;
    // With 4 ticks and 10 snapshots recorded, the newest is number 9 and the pick is 5; early on,
    // number 0 is taken.
    uint32_t pick = newestNumber > uint32_t(ring->Ticks) ? newestNumber - uint32_t(ring->Ticks) : 0;
    const uint32_t newestStamp = ring->Stamps[newestNumber % count];
    // Unsigned subtraction keeps the age right when the millisecond count wraps.
    for (int back = 0; back < RingStepBack && pick > 0 && newestStamp - ring->Stamps[pick % count] < ring->MinAgeMs;
         ++back)
      --pick;
    std::memcpy(&ring->Shown, &ring->Slots[pick % count], sizeof ring->Shown);
    // The copy holds only if the tick has not come round to that slot
    // meanwhile (it writes number `now` while `now` are published).
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint32_t now = ring->Recorded.load(std::memory_order_relaxed);
    // With 10 slots, number 15 reuses the slot of number 5. Once `now` is 15 that write may have
    // begun, 15 - 5 is not below 10, and the pick is made again.
    if (now - pick < count) return ring->Shown;
  }
  return ring->Shown;
}
