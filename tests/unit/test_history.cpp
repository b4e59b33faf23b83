#include "panels/meter_history.h"

#include "link/channel_record.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class HistoryTest : public DisplayTest {
 protected:
  ChannelRowCache& c = run.Display.RowCaches[0];
  void SetUp() override {
    DisplayTest::SetUp();
    for (int k = 0; k < HistoryEntries; ++k) c.HistoryRows[k] = -1;  // an empty strip to start from
  }
  // One frame: the history step then the meter, as the row runs them.
  void Frame() {
    const RowPass pass = Pass();
    StepPitchHistory(surface, pass, c, Rec(0), NoteIndex(Rec(0)), PitchPosition(Rec(0)));
    StepAttackMeter(surface, pass, 0, c, Rec(0));
    ++run.Display.FrameCounter;
  }
  uint32_t Dot(int column, int row) { return At(c.RowX + 288 + 2 * column, c.RowY + 1 + row); }
  int DotsIn(int column) {
    int n = 0;
    for (int r = 0; r < 32; ++r) n += Dot(column, r) == 0x808080u || Dot(column, r) == 0xFFFFFFu;
    return n;
  }
};

TEST_F(HistoryTest, KeyOnBetweenStepsShowsWhiteAtTheNextStep) {
  Sound(0, 48);  // u = 3072, row 31 - 16 = 15
  Frame();       // frame 0: a step, no key-on: grey
  EXPECT_EQ(Dot(16, 15), 0x808080u);
  Set8(0, FKeyOn, 1);
  Frame();       // frame 1 (odd): no step, the mark is kept
  EXPECT_EQ(Dot(16, 15), 0x808080u);
  EXPECT_EQ(Dot(15, 15), Untouched);
  Frame();       // frame 2: the marked value enters white, the old one scrolls left
  EXPECT_EQ(Dot(16, 15), 0xFFFFFFu);
  EXPECT_EQ(Dot(15, 15), 0x808080u);
  Frame();
  Frame();       // frame 4: no new key-on, grey again, the white dot one place left
  EXPECT_EQ(Dot(16, 15), 0x808080u);
  EXPECT_EQ(Dot(15, 15), 0xFFFFFFu);
  EXPECT_EQ(Dot(14, 15), 0x808080u);
}

TEST_F(HistoryTest, HighSpeedStepsEveryFourthFrame) {
  ApplySpeedModeValues(&run.Timing, 1);
  Sound(0, 0);  // bottom row
  for (int f = 0; f < 9; ++f) Frame();  // steps at frames 0, 4, 8
  EXPECT_EQ(Dot(16, 31), 0x808080u);
  EXPECT_EQ(Dot(14, 31), 0x808080u);
  EXPECT_EQ(Dot(13, 31), Untouched);
}

TEST_F(HistoryTest, RestsLeaveGapsAndPitchMovesTheDot) {
  Sound(0, 95);  // top: u = 6080, row 31 - 31 = 0
  Frame();
  Frame();
  Set8(0, FNote, 96);  // a rest: no dot
  Frame();
  Frame();
  SetFlags(0, 0);  // not in use still shows its pitch
  Set16(0, FPitch, 64 + 192 * 10);
  Frame();
  EXPECT_EQ(Dot(14, 0), 0x808080u);
  EXPECT_EQ(DotsIn(15), 0);
  EXPECT_EQ(Dot(16, 21), 0x808080u);
  EXPECT_EQ(Dot(16, 0), 0x000000u);  // erased when the rest came in
}

TEST_F(HistoryTest, SeventeenRestStepsEmptyTheStrip) {
  Sound(0, 30);
  for (int f = 0; f < 34; ++f) Frame();
  for (int k = 0; k < 17; ++k) EXPECT_EQ(DotsIn(k), 1) << "column " << k;
  Set8(0, FNote, 96);
  for (int f = 0; f < 34; ++f) Frame();
  for (int k = 0; k < 17; ++k) EXPECT_EQ(DotsIn(k), 0) << "column " << k;
  for (int k = 0; k < 17; ++k) EXPECT_EQ(c.HistoryRows[k], -1);
}

TEST_F(HistoryTest, AStepTouchesOnlyColumnsThatChange) {
  Sound(0, 30);
  for (int f = 0; f < 40; ++f) Frame();
  ResetCounts();
  Frame();
  Frame();
  EXPECT_EQ(canvas.pixelsSet, 0u);
  Set16(0, FPitch, 64 + 64 * 60);  // one new value: two pixels in the newest column
  Frame();
  EXPECT_EQ(canvas.pixelsSet, 2u);
}

}  // namespace
