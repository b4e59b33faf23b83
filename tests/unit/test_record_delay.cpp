// A recording made with a display delay replays, at each tick, the snapshot
// the window drew then: the one that many ticks older, the oldest one while
// fewer have come.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "record/record_format.h"
#include "record/replay_delay.h"

namespace {

// The recorder's output callback: context is the byte vector that WriteFile hands to
// BeginRecording.
bool Keep(void* context, const uint8_t* data, size_t size) {
  auto* f = static_cast<std::vector<uint8_t>*>(context);
  f->insert(f->end(), data, data + size);
  return true;
}

// Every byte of the snapshot, records beyond the shown units too, moves with the tick.
void FillSnapshot(WorkSnapshot* s, uint32_t tick) {
  // The callers reuse one static snapshot, so without the clearing the mask entries of earlier
  // ticks would stay set.
  std::memset(s, 0, sizeof *s);
  s->Header[0] = tick;
  // The sum wraps at 256, yet 13 is odd, so a given byte differs between any two of the 80 ticks.
  for (size_t i = 0; i < sizeof s->Records; ++i) s->Records[i] = uint8_t(i * 7 + tick * 13);
  s->MaskArray[tick % 64] = 1;
}

// Reduces a snapshot to the bytes stored for the shown units, so comparisons ignore the records
// beyond them.
std::string Bytes(const WorkSnapshot& s, int units) {
  std::vector<uint8_t> b(SnapshotBytesFor(units));
  SerializeSnapshot(s, units, b.data());
  return std::string(b.begin(), b.end());
}

constexpr int Units = 2;
constexpr uint32_t Ticks = 80;  // three blocks: a delay reaches back across their starts
constexpr uint32_t FirstTick = 5000;

std::vector<uint8_t> WriteFile(uint16_t delayMs, uint16_t delayTicks) {
  RecordHeader h;
  h.Units = Units;
  h.DelayMs = delayMs;
  h.DelayTicks = delayTicks;
  std::vector<uint8_t> file;
  // The same writer serves one file after another, so BeginRecording has to start it afresh.
  static RecordWriter w;
  EXPECT_TRUE(BeginRecording(&w, Keep, &file, h));
  static WorkSnapshot s;
  for (uint32_t t = 0; t < Ticks; ++t) {
    FillSnapshot(&s, FirstTick + t);
    EXPECT_TRUE(AppendTick(&w, FirstTick + t, 32 * t, Units, s));
  }
  EXPECT_TRUE(FinishRecording(&w, EndStopped));
  return file;
}

// The header as a writer from before the delay made it: bytes 52..59 zero.
void MakeOldHeader(std::vector<uint8_t>* file) {
  std::memset(file->data() + 52, 0, 8);
  // The checksum covers bytes 0..59, so it is taken after the clearing and stored low byte first
  // in 60..63.
  const uint32_t crc = uint32_t(crc32(0, file->data(), 60));
  for (int i = 0; i < 4; ++i) (*file)[60 + i] = uint8_t(crc >> (8 * i));
}

struct Replay {
  ReplayDelay delay;
  std::vector<std::string> drawn;  // the snapshot bytes drawn at each tick
};

std::vector<std::string> ReplayFile(const std::vector<uint8_t>& file, RecordReadResult* result) {
  RecordHeader h;
  std::string error;
  // The header is decoded ahead of the replay because the delay has to be set up before the first
  // Tick callback.
  EXPECT_TRUE(DecodeRecordHeader(file.data(), file.size(), &h, &error)) << error;
  static Replay r;
  // r is static and still holds the frames of the previous case.
  r.drawn.clear();
  EXPECT_TRUE(InitReplayDelay(&r.delay, h.DelayTicks));
  RecordVisitor v;
  v.Context = &r;
  v.Tick = [](void* c, uint32_t, uint32_t, int units, const WorkSnapshot& s) {
    Replay* r = static_cast<Replay*>(c);
    // Serialises at once, so the kept frame does not depend on what later ticks do to the delay's
    // storage.
    r->drawn.push_back(Bytes(DelayedReplaySnapshot(&r->delay, s), units));
  };
  *result = ReadRecording(file.data(), file.size(), v);
  return r.drawn;
}

TEST(RecordDelay, FrameKIsDrawnFromTickKMinusTheDelay) {
  const struct {
    const char* what;
    uint16_t ms, ticks;
    bool oldHeader;
    uint32_t expectedBack;
  } cases[] = {
      {"no delay", 0, 0, false, 0},
      {"one tick", 20, 1, false, 1},
      {"200 ms at 32 ms", 200, 7, false, 7},
      {"a whole block back", 1000, 32, false, 32},
      {"header from before the delay", 200, 7, true, 0},
  };
  static WorkSnapshot s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = WriteFile(c.ms, c.ticks);
    if (c.oldHeader) MakeOldHeader(&file);
    RecordReadResult result;
    const std::vector<std::string> drawn = ReplayFile(file, &result);
    EXPECT_FALSE(result.Damaged) << result.Error;
    EXPECT_EQ(result.Header.DelayMs, c.oldHeader ? 0 : c.ms);
    EXPECT_EQ(result.Header.DelayTicks, c.oldHeader ? 0 : c.ticks);
    ASSERT_EQ(drawn.size(), Ticks);
    for (uint32_t k = 0; k < Ticks; ++k) {
      // With a delay of 7, frame 3 shows tick 0 and frame 40 shows tick 33.
      const uint32_t from = k >= c.expectedBack ? k - c.expectedBack : 0;
      FillSnapshot(&s, FirstTick + from);
      EXPECT_EQ(drawn[k], Bytes(s, Units)) << "frame " << k << " should show tick " << from;
    }
  }
}

TEST(RecordDelay, AHeaderAskingForMoreThanAnyWindowDelayIsRefused) {
  // The limit itself is accepted; one more and the largest 16-bit value are refused. The header is
  // encoded with the value as given, so the refusal comes from the decoder.
  for (uint16_t ticks : {uint16_t(RecordMaxDelayTicks), uint16_t(RecordMaxDelayTicks + 1), uint16_t(0xFFFF)}) {
    RecordHeader h;
    h.DelayTicks = ticks;
    uint8_t bytes[RecordHeaderSize];
    EncodeRecordHeader(h, bytes);
    RecordHeader got;
    std::string error;
    const bool ok = DecodeRecordHeader(bytes, sizeof bytes, &got, &error);
    EXPECT_EQ(ok, ticks <= RecordMaxDelayTicks) << ticks;
    if (!ok) EXPECT_NE(error.find("display delay"), std::string::npos) << error;
  }
}

}  // namespace
