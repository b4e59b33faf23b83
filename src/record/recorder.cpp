/*
 * Carries a recording from the threads that produce it to the one that writes it. Ticks, unit
 * changes and repaints go through one queue and sound entries through a separate ring;
 * DrainRecording empties both into the RecordWriter, which only that thread touches once
 * StartRecordingTo has written the header. A full tick queue sets Overflowed, which refuses later
 * ticks and makes the drain end the file after what was already queued. FreeRecording must wait
 * until the tick, the capture and the writer have let go.
 */
#include "record/recorder.h"

#include <cstdio>
#include <cstring>

bool StartRecordingTo(Recording* r, RecordSink sink, void* context, const RecordHeader& header,
                      const Palette* colours, bool withSound) {
  r->RepaintPending.store(false);
  r->Sound.Head.store(0);
  r->Sound.Tail.store(0);
  r->Sound.Dropped.store(0);
  r->Overflowed.store(false);
  // The header already states this count, so a first tick with the same units queues no units
  // entry.
  r->LastUnits = header.Units;
  if (!InitQueue(&r->Queue, RecordQueueCapacity)) return false;
  return BeginRecording(&r->Writer, sink, context, header, colours, withSound);
}

void FreeRecording(Recording* r) { FreeQueue(&r->Queue); }

void NoteRepaint(Recording* r) { r->RepaintPending.store(true); }

namespace {

bool PushEvent(Recording* r, uint8_t kind, int units) {
  RecordItem* item = ReserveItem(&r->Queue);
  if (item == nullptr) return false;
  item->Kind = kind;
  item->Units = uint8_t(units);
  PushItem(&r->Queue);
  return true;
}

// The sound entries waiting, in the order they came.
bool DrainSound(Recording* r) {
  SoundQueue& q = r->Sound;
  const uint32_t tail = q.Tail.load(std::memory_order_acquire);
  uint32_t head = q.Head.load(std::memory_order_relaxed);
  bool ok = true;
  for (; head != tail && ok; ++head) ok = AppendSound(&r->Writer, q.Slots[head % SoundQueueCapacity]);
  q.Head.store(head, std::memory_order_release);
  return ok;
}

}  // namespace

bool PushSoundEntry(Recording* r, const SoundEntry& e) {
  SoundQueue& q = r->Sound;
  const uint32_t tail = q.Tail.load(std::memory_order_relaxed);
  // Head and Tail run freely and wrap; the unsigned difference still counts the waiting entries:
  // tail 2 less head 0xFFFFFFFE gives 4.
  if (tail - q.Head.load(std::memory_order_acquire) >= SoundQueueCapacity) {
    q.Dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  q.Slots[tail % SoundQueueCapacity] = e;
  // Release order makes the filled slot visible to the writer before the new tail is.
  q.Tail.store(tail + 1, std::memory_order_release);
  return true;
}

bool RecordingTick(Recording* r, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
  if (r->Overflowed.load(std::memory_order_relaxed)) return false;
  bool ok = true;
  // The exchange takes the request and clears it in one step, so a repaint noted just afterwards
  // stays pending for the next tick.
  if (r->RepaintPending.exchange(false)) ok = PushEvent(r, ItemRepaint, 0);
  if (ok && units != r->LastUnits) {
    ok = PushEvent(r, ItemUnits, units);
    if (ok) r->LastUnits = units;
  }
  RecordItem* item = ok ? ReserveItem(&r->Queue) : nullptr;
  if (item == nullptr) {
    // Published after the pushes before it, so the writer keeps those.
    r->Overflowed.store(true, std::memory_order_release);
    return false;
  }
  item->Kind = ItemTick;
  item->Units = uint8_t(units);
  item->Tick = tick;
  item->Clock = clock;
  std::memcpy(&item->Snap, &s, sizeof s);
  PushItem(&r->Queue);
  return true;
}

DrainResult DrainRecording(Recording* r) {
  for (;;) {
    // The capture has stopped before the queue is closed, so its last
    // entries are in by the time the end entry is written.
    if (!DrainSound(r)) return DrainWriteFailed;
    // Read before the peek: once the flag is seen, every earlier push is visible too, so an empty
    // queue is really drained. Read after it, items pushed in between could be left out of the
    // file.
    const bool overflowed = r->Overflowed.load(std::memory_order_acquire);
    const RecordItem* item = nullptr;
    switch (PeekQueue(&r->Queue, &item)) {
      case PeekEmpty:
        if (!overflowed) return DrainIdle;
        return FinishRecording(&r->Writer, EndQueueFull) ? DrainOverflowed : DrainWriteFailed;
      case PeekFinished:
        if (overflowed) return FinishRecording(&r->Writer, EndQueueFull) ? DrainOverflowed : DrainWriteFailed;
        return FinishRecording(&r->Writer, EndStopped) ? DrainFinished : DrainWriteFailed;
      case PeekItem:
        break;
    }
    bool ok = true;
    if (item->Kind == ItemTick) ok = AppendTick(&r->Writer, item->Tick, item->Clock, item->Units, item->Snap);
    else if (item->Kind == ItemUnits) ok = AppendUnits(&r->Writer, item->Units);
    else if (item->Kind == ItemRepaint) ok = AppendRepaint(&r->Writer);
    // Popped only after the append, because item points into the queue's own slot, which the tick
    // may refill once it is released.
    PopItem(&r->Queue);
    if (!ok) return DrainWriteFailed;
  }
}


std::string RecordFileName(const RecordHeader& h, int attempt) {
  char name[64];
  // The remainders cap each field's digits, so the name fits the buffer.
  if (attempt <= 1)
    std::snprintf(name, sizeof name, "zorvane-%04u%02u%02u-%02u%02u%02u.zrec", h.Year % 10000u, h.Month % 100u,
                  h.Day % 100u, h.Hour % 100u, h.Minute % 100u, h.Second % 100u);
  else
    std::snprintf(name, sizeof name, "zorvane-%04u%02u%02u-%02u%02u%02u-%d.zrec", h.Year % 10000u,
                  h.Month % 100u, h.Day % 100u, h.Hour % 100u, h.Minute % 100u, h.Second % 100u, attempt);
  return name;
}
