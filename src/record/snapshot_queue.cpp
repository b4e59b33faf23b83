/*
 * A lock-free ring for one producer and one consumer: each side advances only its own counter, and
 * that release store, paired with the other side's acquire load, makes the slot's contents visible
 * before the slot changes hands.
 */
#include "record/snapshot_queue.h"

#include <new>

bool InitQueue(SnapshotQueue* q, uint32_t capacity) {
  // A power of two lets a mask pick the slot and keeps the slot order unbroken when the counters
  // wrap; 500 gives 512.
  uint32_t n = 1;
  while (n < capacity && n < (1u << 30)) n <<= 1;
  q->Slots = new (std::nothrow) RecordItem[n];
  if (q->Slots == nullptr) return false;
  q->Capacity = n;
  q->Head.store(0);
  q->Tail.store(0);
  q->Closed.store(false);
  return true;
}

void FreeQueue(SnapshotQueue* q) {
  delete[] q->Slots;
  q->Slots = nullptr;
  q->Capacity = 0;
}

RecordItem* ReserveItem(SnapshotQueue* q) {
  if (q->Closed.load(std::memory_order_relaxed)) return nullptr;
  const uint32_t tail = q->Tail.load(std::memory_order_relaxed);
  // Counters run freely; their difference is the fill even across a wrap.
  if (tail - q->Head.load(std::memory_order_acquire) >= q->Capacity) return nullptr;
  return &q->Slots[tail & (q->Capacity - 1)];
}

void PushItem(SnapshotQueue* q) {
  q->Tail.store(q->Tail.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void CloseQueue(SnapshotQueue* q) { q->Closed.store(true, std::memory_order_release); }

PeekResult PeekQueue(SnapshotQueue* q, const RecordItem** item) {
  // Closed is read before Tail: a push that preceded the close is seen.
  const bool closed = q->Closed.load(std::memory_order_acquire);
  const uint32_t head = q->Head.load(std::memory_order_relaxed);
  if (head == q->Tail.load(std::memory_order_acquire)) return closed ? PeekFinished : PeekEmpty;
  *item = &q->Slots[head & (q->Capacity - 1)];
  return PeekItem;
}

void PopItem(SnapshotQueue* q) {
  // From here the producer may refill the slot, so the peeked item must not be read afterwards.
  q->Head.store(q->Head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
