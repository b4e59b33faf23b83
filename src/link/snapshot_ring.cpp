#include "link/snapshot_ring.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

WorkSnapshot* Slots = nullptr;
uint32_t* Stamps = nullptr;
int32_t SlotCount = 0;
int32_t Ticks = 0;
uint32_t MinAgeMs = 0;
// Snapshots recorded so far; slot (n % SlotCount) holds number n. Published
// only after the slot is complete, so the reader never takes a half-written one.
std::atomic<uint32_t> Recorded{0};
// The display thread's own copy, drawn from for a whole frame.
WorkSnapshot Shown;

}  // namespace

int32_t DelayTicks(int32_t delayMs, int32_t periodMs) {
  if (delayMs <= 0 || periodMs <= 0) return 0;
  return (delayMs + periodMs - 1) / periodMs;
}

bool InitSnapshotRing(int32_t ticks, uint32_t minAgeMs) {
  FreeSnapshotRing();
  if (ticks <= 0) return true;
  const int32_t count = RingSlotsFor(ticks);
  Slots = new (std::nothrow) WorkSnapshot[count];
  Stamps = new (std::nothrow) uint32_t[count];
  if (!Slots || !Stamps) {
    FreeSnapshotRing();
    return false;
  }
  SlotCount = count;
  Ticks = ticks;
  MinAgeMs = minAgeMs;
  Shown = Snapshot;
  return true;
}

void FreeSnapshotRing() {
  delete[] Slots;
  delete[] Stamps;
  Slots = nullptr;
  Stamps = nullptr;
  SlotCount = Ticks = 0;
  MinAgeMs = 0;
  Recorded.store(0);
}

size_t SnapshotRingBytes() { return size_t(SlotCount) * (sizeof(WorkSnapshot) + sizeof(uint32_t)); }

void RecordSnapshot(uint32_t nowMs) {
  if (SlotCount == 0) return;
  const uint32_t n = Recorded.load(std::memory_order_relaxed);
  const uint32_t slot = n % uint32_t(SlotCount);
  std::memcpy(&Slots[slot], &Snapshot, sizeof Snapshot);
  Stamps[slot] = nowMs;
  Recorded.store(n + 1, std::memory_order_release);
}

const WorkSnapshot& DelayedSnapshot() {
  if (SlotCount == 0) return Snapshot;
  const uint32_t count = uint32_t(SlotCount);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t recorded = Recorded.load(std::memory_order_acquire);
    if (recorded == 0) return Shown;
    const uint32_t newest = recorded - 1;
    uint32_t pick = newest > uint32_t(Ticks) ? newest - uint32_t(Ticks) : 0;
    const uint32_t newestStamp = Stamps[newest % count];
    for (int back = 0; back < RingStepBack && pick > 0 && newestStamp - Stamps[pick % count] < MinAgeMs; ++back)
      --pick;
    std::memcpy(&Shown, &Slots[pick % count], sizeof Shown);
    // The copy holds only if the tick has not come round to that slot
    // meanwhile (it writes number `now` while `now` are published).
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint32_t now = Recorded.load(std::memory_order_relaxed);
    if (now - pick < count) return Shown;
  }
  return Shown;
}
