// The bounded hand-over from the refresh tick to the recording's writer
// thread: one producer (the tick), one consumer (the writer), no lock. The
// tick never waits: when the queue is full its push fails.
#pragma once
#include <atomic>
#include <cstdint>

#include "link/work_area.h"

enum RecordItemKind : uint8_t { ItemTick = 1, ItemUnits = 2, ItemRepaint = 3 };

struct RecordItem {
  uint8_t Kind;
  uint8_t Units;    // ItemTick: units shown; ItemUnits: the new count
  uint32_t Tick;
  uint32_t Clock;   // millisecond clock at the tick
  WorkSnapshot Snap;
};

struct SnapshotQueue {
  RecordItem* Slots = nullptr;
  uint32_t Capacity = 0;  // a power of two
  std::atomic<uint32_t> Head{0};  // next slot to read; written by the consumer
  std::atomic<uint32_t> Tail{0};  // next slot to fill; written by the producer
  std::atomic<bool> Closed{false};
};

// Allocates `capacity` slots (rounded up to a power of two); false if out of memory.
bool InitQueue(SnapshotQueue* q, uint32_t capacity);
void FreeQueue(SnapshotQueue* q);

// Producer: a slot to fill, or null when the queue is full or closed.
// PushItem then hands the filled slot over.
RecordItem* ReserveItem(SnapshotQueue* q);
void PushItem(SnapshotQueue* q);
// No more pushes; the consumer drains what is there.
void CloseQueue(SnapshotQueue* q);

enum PeekResult { PeekItem, PeekEmpty, PeekFinished };
// Consumer: the oldest item (PeekItem, *item set), nothing yet (PeekEmpty),
// or closed and drained (PeekFinished). PopItem releases the peeked slot.
PeekResult PeekQueue(SnapshotQueue* q, const RecordItem** item);
void PopItem(SnapshotQueue* q);
