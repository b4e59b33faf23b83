#include "engine/frame.h"

#include "link/channel_record.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class FrameTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    SetUnits(4);
    // A busy player: every kind, a mask, notes, rests, bars, pans, effects.
    for (int i = 0; i < 64; ++i) {
      Snapshot.KindArray[i] = uint8_t(i % 4);
      Snapshot.ChannelNoArray[i] = uint8_t(i % 20);
      Snapshot.MaskArray[i] = uint8_t(i % 7 == 0);
      if (i % 5 == 4) continue;  // some channels unused
      Sound(i, i % 9 == 0 ? 96 : i + 20);
      Set16(i, FBar, 4 * i);
      Set8(i, FPan, uint8_t(4 * i));
      Set8(i, FTone, uint8_t(i));
      Set8(i, FVolume, uint8_t(2 * i));
      Set16(i, FEffect1, 0x10 << (i % 5));
      SetFlags(i, ChannelInUse | (uint32_t(i % 4) << 12));
      Set8(i, FKeyOn, 1);  // every in-use channel has just keyed on
    }
    Snapshot.Header[HdrTempo] = 120;
    Snapshot.Header[HdrTotalClockCount] = 1000;
    Snapshot.Header[HdrClockCount] = 250;
    ResetDisplayCaches();
  }
};

TEST_F(FrameTest, UnchangedFramesDrawOnlyMeterAndHistorySteps) {
  DrawFrame(surface);
  EXPECT_GT(canvas.copies, 64u * 8);  // the first frame draws everything

  // Until the meters settle, later frames only fill meter lines and set
  // history pixels; once settled, nothing at all is drawn.
  uint32_t copies = 0, fills = 0;
  for (int f = 0; f < 200; ++f) {
    ResetCounts();
    DrawFrame(surface);
    copies += canvas.copies;
    fills += canvas.fills;
    EXPECT_LE(canvas.fills, 64u * 2) << "frame " << f;  // at most one line and one peak per meter
  }
  EXPECT_EQ(copies, 0u);
  uint32_t expectedFills = 0;
  for (int i = 0; i < 64; ++i)
    if (i % 5 != 4) expectedFills += uint32_t((2 * i) / 4 % 32) + ((2 * i) / 4 % 32 > 0);  // each lit line and the peak
  EXPECT_EQ(fills, expectedFills);

  ResetCounts();
  DrawFrame(surface);
  DrawFrame(surface);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(canvas.selects, 4u);  // the two sheets of each frame
}

TEST_F(FrameTest, FrameCountsSoundingChannelsAndShowsThem) {
  DrawFrame(surface);
  int want[4] = {};
  for (int i = 0; i < 64; ++i)
    if (i % 5 != 4 && i % 9 != 0) ++want[i % 4];
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(SoundingCounts[k], want[k]) << "kind " << k;
  EXPECT_EQ(PanelCache.ShownFmCount, want[1]);
  EXPECT_EQ(PanelCache.ShownPcmCount, want[3]);
  EXPECT_EQ(FrameCounter, 1u);
}

TEST_F(FrameTest, AResetAskedForMidRunLandsAtTheStartOfTheNextFrame) {
  DrawFrame(surface);
  DrawFrame(surface);
  RequestDisplayCacheReset();
  EXPECT_EQ(RowCaches[0].ForceRedraw, 0);  // not applied by the asking thread
  PaintBackground(surface);
  ResetCounts();
  DrawFrame(surface);
  EXPECT_GT(canvas.copies, 64u * 8);
  EXPECT_EQ(PanelCache.VersionTextPending, 0);
  ResetCounts();
  DrawFrame(surface);
  EXPECT_EQ(canvas.copies, 0u);  // asked once, applied once
}

TEST_F(FrameTest, OnlyTheShownChannelsAreVisited) {
  SetUnits(1);
  ResetDisplayCaches();
  const ChannelRowCache beyond = RowCaches[16];
  DrawFrame(surface);
  EXPECT_EQ(0, std::memcmp(&beyond, &RowCaches[16], sizeof beyond));
  EXPECT_NE(RowCaches[15].ShownTone, -1);
}

}  // namespace
