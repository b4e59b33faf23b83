#include "panels/meter_history.h"

#include <vector>

#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class MeterTest : public DisplayTest {
 protected:
  ChannelRowCache& c = run.Display.RowCaches[3];
  const int slot = 3;
  uint32_t Line(int j) { return At(c.MeterX + 17, c.MeterY + 62 - 2 * j); }
  void KeyOn(int volume) {
    Set8(slot, FVolume, uint8_t(volume));
    Set8(slot, FKeyOn, uint8_t(Rec(slot)[FKeyOn] + 1));
  }
  void Step() { StepAttackMeter(surface, Pass(), slot, c, Rec(slot)); }
  // Frames after the restart at which each line turned to the cleared colour.
  std::vector<int> ClearFrames(int frames) {
    std::vector<int> at(32, -1);
    for (int f = 1; f <= frames; ++f) {
      ResetCounts();
      Step();
      EXPECT_LE(canvas.fills, 2u) << "frame " << f;  // a step touches one line, plus the peak
      for (int j = 0; j < 32; ++j)
        if (at[j] < 0 && Line(j) == 0x303030u) at[j] = f;
    }
    return at;
  }
};

TEST_F(MeterTest, RestartHeightComesFromVolume) {
  struct Case {
    int volume, height;
  } cases[] = {{100, 25}, {127, 31}, {128, 0}, {255, 31}, {3, 0}, {4, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "Volume " << k.volume);
    Clear();
    KeyOn(k.volume);
    Step();
    for (int j = 0; j < 32; ++j) {
      const uint32_t want = j < k.height ? 0xC8C8C8u : j == k.height ? 0x5A5A5Au : 0x303030u;
      EXPECT_EQ(Line(j), want) << "line " << j;
    }
    EXPECT_EQ(At(c.MeterX, c.MeterY + 62), Line(0));  // 18 pixels wide
    EXPECT_EQ(At(c.MeterX + 18, c.MeterY + 62), Untouched);
    EXPECT_EQ(c.SeenKeyOnCount, Rec(slot)[FKeyOn]);
  }
}

TEST_F(MeterTest, DecayTimingInBothSpeedModes) {
  // Line 2 goes on the second frame, then each line waits the decay steps of
  // the level it fell to; the peak line goes on the 63rd frame.
  struct Case {
    int mode;
    int line2, line1, line0;
  } cases[] = {{0, 2, 8, 14}, {1, 2, 13, 25}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "speed mode " << k.mode);
    ApplySpeedModeValues(&run.Timing, k.mode);
    Clear();
    KeyOn(12);  // h = 3
    Step();
    const std::vector<int> at = ClearFrames(70);
    EXPECT_EQ(at[2], k.line2);
    EXPECT_EQ(at[1], k.line1);
    EXPECT_EQ(at[0], k.line0);
    EXPECT_EQ(at[3], 63);
    EXPECT_EQ(c.MeterLevel, 0);
    EXPECT_EQ(c.MeterPeak, 0);
  }
}

TEST_F(MeterTest, ZeroHeightLeavesItsDarkGreyLineStanding) {
  KeyOn(128);
  Step();
  ClearFrames(100);
  EXPECT_EQ(Line(0), 0x5A5A5Au);
  ResetCounts();
  Step();
  EXPECT_EQ(canvas.fills, 0u);
}

TEST_F(MeterTest, KeyOnDuringDecayStartsOverFromTheNewVolume) {
  KeyOn(127);
  Step();
  ClearFrames(20);
  KeyOn(40);  // h = 10
  Step();
  EXPECT_EQ(c.MeterLevel, 10);
  EXPECT_EQ(c.PeakHold, 62);
  EXPECT_EQ(Line(9), 0xC8C8C8u);
  EXPECT_EQ(Line(10), 0x5A5A5Au);
  EXPECT_EQ(Line(11), 0x303030u);
  EXPECT_EQ(Line(31), 0x303030u);
}

}  // namespace
