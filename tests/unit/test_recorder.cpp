/*
 * These tests push ticks, repaints, unit changes and sound entries through a bounded queue and
 * check what a writer puts into the recording. SnapshotQueue is first tested alone, through the
 * reserve, fill, push, peek and pop cycle. RecordingFixture then runs the whole path:
 * RecordingTick and PushSoundEntry fill the queues, DrainRecording empties them into an in-memory
 * sink, and Entries reads the bytes back as text to compare. One thread does all of it, so nothing
 * reaches the sink's bytes beyond the start until a test drains, and the end entry comes after the
 * queue closes or overflows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/recorder.h"
#include "record/snapshot_queue.h"

namespace {

// ReserveItem hands out a slot inside the queue, or null when the queue is full or closed. The
// fields must be filled before PushItem, which makes the slot visible to PeekQueue.
bool Push(SnapshotQueue* q, uint32_t tick) {
  RecordItem* item = ReserveItem(q);
  if (!item) return false;
  item->Kind = ItemTick;
  item->Tick = tick;
  PushItem(q);
  return true;
}

// Each item is read before PopItem, since its slot can be reused once popped. The first result
// that is not an item ends the loop and stays in *last, which tells an open empty queue from a
// finished one.
std::vector<uint32_t> DrainTicks(SnapshotQueue* q, PeekResult* last) {
  std::vector<uint32_t> ticks;
  const RecordItem* item;
  while ((*last = PeekQueue(q, &item)) == PeekItem) {
    ticks.push_back(item->Tick);
    PopItem(q);
  }
  return ticks;
}

TEST(SnapshotQueue, AFullQueueRefusesWithoutTouchingWhatItHolds) {
  SnapshotQueue q;
  ASSERT_TRUE(InitQueue(&q, 3));  // rounded up to 4
  EXPECT_EQ(q.Capacity, 4u);
  // Several rounds, so the counters pass the end of the slots.
  uint32_t next = 0;
  for (int round = 0; round < 5; ++round) {
    const uint32_t first = next;
    while (Push(&q, next)) ++next;
    // Each round fills all 4 slots: ticks 0 to 3, then 4 to 7, up to 16 to 19 in the fifth.
    EXPECT_EQ(next - first, 4u) << round;
    EXPECT_EQ(ReserveItem(&q), nullptr);
    PeekResult last;
    std::vector<uint32_t> want;
    for (uint32_t t = first; t < next; ++t) want.push_back(t);
    EXPECT_EQ(DrainTicks(&q, &last), want) << round;
    EXPECT_EQ(last, PeekEmpty);
  }
  FreeQueue(&q);
}

TEST(SnapshotQueue, AClosedQueueTakesNothingAndDrainsToFinished) {
  SnapshotQueue q;
  ASSERT_TRUE(InitQueue(&q, 8));
  const RecordItem* item;
  EXPECT_EQ(PeekQueue(&q, &item), PeekEmpty);
  ASSERT_TRUE(Push(&q, 7) && Push(&q, 8));
  CloseQueue(&q);
  EXPECT_FALSE(Push(&q, 9));
  PeekResult last;
  EXPECT_EQ(DrainTicks(&q, &last), (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(last, PeekFinished);
  // Finished is a lasting state: peeking again gives the same answer.
  EXPECT_EQ(PeekQueue(&q, &item), PeekFinished);
  FreeQueue(&q);
}

struct MemoryFile {
  std::vector<uint8_t> bytes;
  // The default sets no limit. A test lowers it to make writing fail at a chosen size.
  size_t failAfter = SIZE_MAX;
};

bool Sink(void* context, const uint8_t* data, size_t size) {
  MemoryFile* f = static_cast<MemoryFile*>(context);
  // A write that would pass the limit is refused whole, so bytes never holds part of one; reaching
  // the limit exactly is still accepted.
  if (f->bytes.size() + size > f->failAfter) return false;
  f->bytes.insert(f->bytes.end(), data, data + size);
  return true;
}

// The file's entries as text, ticks with their number and unit count.
std::vector<std::string> Entries(const MemoryFile& f, RecordReadResult* result) {
  std::vector<std::string> out;
  RecordVisitor v;
  // The callbacks capture nothing, so they reach the list through the context pointer they are
  // given.
  v.Context = &out;
  v.Tick = [](void* c, uint32_t tick, uint32_t, int units, const WorkSnapshot& s) {
    static_cast<std::vector<std::string>*>(c)->push_back("tick " + std::to_string(tick) + "/" +
                                                         std::to_string(units) + "/" + std::to_string(s.Header[1]));
  };
  v.Units = [](void* c, int u) { static_cast<std::vector<std::string>*>(c)->push_back("units " + std::to_string(u)); };
  v.Repaint = [](void* c) { static_cast<std::vector<std::string>*>(c)->push_back("repaint"); };
  v.End = [](void* c, uint32_t n, int reason) {
    static_cast<std::vector<std::string>*>(c)->push_back("end " + std::to_string(n) + " " + std::to_string(reason));
  };
  // Only kind and sample go into the text, so TimeUs is not compared by these tests.
  v.Sound = [](void* c, const SoundEntry& e) {
    static_cast<std::vector<std::string>*>(c)->push_back("sound " + std::to_string(e.Kind) + " " +
                                                         std::to_string(e.Sample));
  };
  *result = ReadRecording(f.bytes.data(), f.bytes.size(), v);
  return out;
}

RecordHeader Header() {
  RecordHeader h;
  h.Units = 2;
  return h;
}

struct RecordingFixture : ::testing::Test {
  Recording rec;
  MemoryFile file;
  WorkSnapshot snap{};
  bool Tick(uint32_t n, int units) {
    // Entries prints this value last, which shows that the snapshot's own contents came through:
    // tick 5 reads "tick 5/2/50".
    snap.Header[1] = n * 10;
    // Records that do not pack, for blocks of a known, large size.
    uint32_t x = n * 2654435761u + 1;
    // The top byte of each step is taken because the low bits of such a generator repeat after
    // short periods. The seed depends on n, so a tick's bytes can be reproduced.
    for (uint8_t& b : snap.Records) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    return RecordingTick(&rec, n, 0, units, snap);
  }
  // Runs even when an ASSERT leaves the test body early.
  void TearDown() override { FreeRecording(&rec); }
};

TEST_F(RecordingFixture, RepaintsAndUnitChangesComeBeforeTheirTick) {
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header()));
  EXPECT_TRUE(Tick(5, 2));
  NoteRepaint(&rec);
  EXPECT_TRUE(Tick(6, 2));
  EXPECT_TRUE(Tick(7, 3));
  EXPECT_TRUE(Tick(8, 3));
  // Idle means that nothing is waiting but the queue is still open, so ticks may follow.
  EXPECT_EQ(DrainRecording(&rec), DrainIdle);
  EXPECT_TRUE(Tick(9, 3));
  CloseQueue(&rec.Queue);
  EXPECT_EQ(DrainRecording(&rec), DrainFinished);
  RecordReadResult r;
  // The header already says 2 units, so only the change to 3 at tick 7 makes an entry, and tick 8
  // adds none. The end entry counts 5 ticks, not entries.
  EXPECT_EQ(Entries(file, &r), (std::vector<std::string>{"tick 5/2/50", "repaint", "tick 6/2/60", "units 3",
                                                          "tick 7/3/70", "tick 8/3/80", "tick 9/3/90", "end 5 0"}));
  EXPECT_FALSE(r.Damaged) << r.Error;
}

TEST_F(RecordingFixture, AFullQueueEndsTheRecordingAfterWhatItHeld) {
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header()));
  uint32_t n = 0;
  while (Tick(n, 2)) ++n;
  EXPECT_EQ(n, RecordQueueCapacity);
  // Later ticks are refused at once, even with room again.
  const RecordItem* item;
  ASSERT_EQ(PeekQueue(&rec.Queue, &item), PeekItem);
  EXPECT_FALSE(Tick(n + 1, 2));
  EXPECT_EQ(DrainRecording(&rec), DrainOverflowed);
  RecordReadResult r;
  const std::vector<std::string> entries = Entries(file, &r);
  EXPECT_FALSE(r.Damaged) << r.Error;
  EXPECT_EQ(r.Ticks, RecordQueueCapacity);
  EXPECT_EQ(r.EndReasonCode, EndQueueFull);
  // One entry for each tick the queue held, and the end entry.
  ASSERT_EQ(entries.size(), RecordQueueCapacity + 1);
  EXPECT_EQ(entries.front(), "tick 0/2/0");
  EXPECT_EQ(entries[RecordQueueCapacity - 1], "tick " + std::to_string(n - 1) + "/2/" + std::to_string((n - 1) * 10));
}

TEST_F(RecordingFixture, AFailedWriteStopsTheWriterWithWhatWasWhole) {
  // The header and a first block of 32 unpackable ticks fit, the next does not.
  file.failAfter = RecordHeaderSize + RecordBlockHeaderSize + 48 * RecordTicksPerBlock * SnapshotBytesFor(2) / 32;
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header()));
  DrainResult d = DrainIdle;
  for (uint32_t n = 0; n < 10 * RecordTicksPerBlock && d == DrainIdle; ++n) {
    ASSERT_TRUE(Tick(n, 2));
    // Draining after each tick keeps the queue from filling, so the refused write is what stops
    // the loop.
    d = DrainRecording(&rec);
  }
  EXPECT_EQ(d, DrainWriteFailed);
  RecordReadResult r;
  Entries(file, &r);
  EXPECT_FALSE(r.Damaged) << r.Error;  // nothing half-written
  EXPECT_FALSE(r.Ended);
  EXPECT_EQ(r.Ticks, uint32_t(RecordTicksPerBlock));
}

SoundEntry Sync(uint64_t sample) {
  SoundEntry e;
  e.Kind = SoundSync;
  e.Sample = sample;
  // 20 microseconds a sample, so sample 100 lies at 2000.
  e.TimeUs = int64_t(sample) * 20;
  return e;
}

TEST_F(RecordingFixture, SoundEntriesReachTheFileBesideTheTicksAndTheLastBeforeTheEnd) {
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header(), nullptr, true));
  EXPECT_TRUE(Tick(1, 2));
  EXPECT_TRUE(PushSoundEntry(&rec, Sync(100)));
  EXPECT_EQ(DrainRecording(&rec), DrainIdle);
  EXPECT_TRUE(Tick(2, 2));
  // The capture stops (its last entry in) before the queue is closed.
  EXPECT_TRUE(PushSoundEntry(&rec, Sync(200)));
  CloseQueue(&rec.Queue);
  EXPECT_EQ(DrainRecording(&rec), DrainFinished);
  RecordReadResult r;
  // Each drain takes the sound entries waiting, then the ticks.
  EXPECT_EQ(Entries(file, &r), (std::vector<std::string>{"sound 1 100", "tick 1/2/10", "sound 1 200", "tick 2/2/20",
                                                          "end 2 0"}));
  EXPECT_EQ(r.Header.FormatVersion, RecordFormatWithSound);
  EXPECT_EQ(r.SoundEntries, 2u);
}

TEST_F(RecordingFixture, AWriterFarBehindDropsSoundEntriesWithoutTheCaptureWaiting) {
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header(), nullptr, true));
  uint32_t n = 0;
  while (PushSoundEntry(&rec, Sync(n))) ++n;
  EXPECT_EQ(n, SoundQueueCapacity);
  EXPECT_FALSE(PushSoundEntry(&rec, Sync(n)));
  // Two refusals: the push that ended the loop and the one just above.
  EXPECT_EQ(rec.Sound.Dropped.load(), 2u);
  EXPECT_EQ(DrainRecording(&rec), DrainIdle);
  // Room again, for many rounds of the queue's counters.
  for (uint32_t k = 0; k < 3 * SoundQueueCapacity; ++k) {
    ASSERT_TRUE(PushSoundEntry(&rec, Sync(n + k)));
    // At most seven entries wait between drains, so the queue does not fill again.
    if (k % 7 == 0) EXPECT_EQ(DrainRecording(&rec), DrainIdle);
  }
  CloseQueue(&rec.Queue);
  EXPECT_EQ(DrainRecording(&rec), DrainFinished);
  RecordReadResult r;
  const std::vector<std::string> entries = Entries(file, &r);
  // The refused sample n is pushed again at k = 0, so the numbers run on without a gap: one
  // capacity from the first fill, three from the loop, then the end entry.
  ASSERT_EQ(entries.size(), 4 * SoundQueueCapacity + 1);
  for (uint32_t k = 0; k < 4 * SoundQueueCapacity; ++k) EXPECT_EQ(entries[k], "sound 1 " + std::to_string(k));
}

TEST_F(RecordingFixture, WithoutSoundTheFileIsWhatItWas) {
  // Byte for byte the recording made before sound was captured.
  MemoryFile plain;
  RecordWriter w;
  ASSERT_TRUE(BeginRecording(&w, Sink, &plain, Header()));
  // The fixture's snapshot is still all zero here, and both recordings get the same one. Equal
  // bytes also require that closing the queue ends a recording with EndStopped.
  ASSERT_TRUE(AppendTick(&w, 1, 0, 2, snap) && FinishRecording(&w, EndStopped));
  ASSERT_TRUE(StartRecordingTo(&rec, Sink, &file, Header()));
  EXPECT_TRUE(RecordingTick(&rec, 1, 0, 2, snap));
  CloseQueue(&rec.Queue);
  EXPECT_EQ(DrainRecording(&rec), DrainFinished);
  EXPECT_EQ(file.bytes, plain.bytes);
  EXPECT_EQ(file.bytes[8], RecordFormatVersion);
}

TEST(RecordFileName, LocalStartTimeAndASuffixForTheSameSecond) {
  RecordHeader h;
  h.Year = 2024, h.Month = 3, h.Day = 7, h.Hour = 9, h.Minute = 5, h.Second = 1;
  // Date and time fields are padded with zeros, month 3 becoming 03, and the first name carries no
  // suffix.
  EXPECT_EQ(RecordFileName(h, 1), "zorvane-20240307-090501.zrec");
  EXPECT_EQ(RecordFileName(h, 2), "zorvane-20240307-090501-2.zrec");
  EXPECT_EQ(RecordFileName(h, 17), "zorvane-20240307-090501-17.zrec");
}

}  // namespace
