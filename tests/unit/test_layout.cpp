/*
 * Checks where channels, meters and panels land for a given unit count, which sprite columns the
 * two keyboard colourings pick, and which cached values a reset overwrites. The tests work on the
 * display run, surface and canvas inherited from the fixture. Where positions matter, SetUnits
 * comes first, because the row origins, the drag strip and the count handed to the painter and the
 * reset follow from it. Expected values are written as literal pixels, so a change of panel size
 * or row pitch has to be repeated here.
 */
#include "panels/background.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class LayoutTest : public DisplayTest {};

// A unit is 342 pixels wide and holds 16 channels, with rows 35 apart and meters 20 apart. Channel
// 63 is row 15 of the fourth unit: RowX = 9 + 3 * 342 = 1035, RowY = 19 + 15 * 35 = 544, MeterX =
// 14 + 3 * 342 + 15 * 20 = 1340.
TEST_F(LayoutTest, OriginsAndDragStripFollowTheUnitCount) {
  struct Case {
    int units, channel, rowX, rowY, meterX, dragRight;
  } cases[] = {
      {1, 0, 9, 19, 14, 342},       {1, 1, 9, 54, 34, 342},      {1, 15, 9, 544, 314, 342},
      {4, 16, 351, 19, 356, 1368},  {4, 63, 1035, 544, 1340, 1368},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.units << " channel " << c.channel);
    SetUnits(c.units);
    EXPECT_EQ(run.Display.RowCaches[c.channel].RowX, c.rowX);
    EXPECT_EQ(run.Display.RowCaches[c.channel].RowY, c.rowY);
    EXPECT_EQ(run.Display.RowCaches[c.channel].MeterX, c.meterX);
    EXPECT_EQ(run.Display.RowCaches[c.channel].MeterY, 593);
    EXPECT_EQ(run.Layout.DragStrip.left, 0);
    EXPECT_EQ(run.Layout.DragStrip.top, 0);
    EXPECT_EQ(run.Layout.DragStrip.right, c.dragRight);
    EXPECT_EQ(run.Layout.DragStrip.bottom, 18);
  }
}

TEST_F(LayoutTest, FewerUnitsLeaveTheHigherChannelsAlone) {
  SetUnits(3);
  // Channel 40 belongs to the third unit (32 to 47). The marker values show that neither the
  // narrower layout nor the reset writes past channel 31, the last one of two units.
  run.Display.RowCaches[40].RowX = 777;
  run.Display.RowCaches[40].ShownTone = 55;
  SetUnits(2);
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  EXPECT_EQ(run.Display.RowCaches[40].RowX, 777);
  EXPECT_EQ(run.Display.RowCaches[40].ShownTone, 55);
  EXPECT_EQ(run.Display.RowCaches[31].ShownTone, -1);
}

TEST_F(LayoutTest, AlternateKeyboardShiftsSpritesOnceAndOffDoesNothing) {
  run.Keyboard = KeyboardColouringFor(false);
  EXPECT_EQ(run.Keyboard.StripSourceX, 1);
  EXPECT_EQ(RoleColour(run.Colours, run.Keyboard.PitchMarker), 0x0000FFu);
  EXPECT_EQ(run.Keyboard.KeySpriteTable[0].NormalX, 1);

  // The second pass must give the same numbers as the first: the shift of 70 starts from the base
  // table (1 to 71) and does not build up to 141.
  for (int times = 0; times < 2; ++times) {
    run.Keyboard = KeyboardColouringFor(true);
    EXPECT_EQ(run.Keyboard.StripSourceX, 71);
    EXPECT_EQ(RoleColour(run.Colours, run.Keyboard.PitchMarker), 0x00FF50u);
    EXPECT_EQ(run.Keyboard.KeySpriteTable[0].NormalX, 71);   // C
    EXPECT_EQ(run.Keyboard.KeySpriteTable[0].LitX, 106);
    EXPECT_EQ(run.Keyboard.KeySpriteTable[1].NormalX, 74);   // C sharp
    EXPECT_EQ(run.Keyboard.KeySpriteTable[1].LitX, 124);
    EXPECT_EQ(run.Keyboard.KeySpriteTable[11].LitX, 116);    // B
    EXPECT_EQ(run.Keyboard.KeySpriteTable[11].OffsetX, 30);  // places do not move
  }
}

TEST_F(LayoutTest, BackgroundTilesTheUnitPanelsThenTheStatusPanel) {
  SetUnits(2);
  PaintBackground(surface, run.Layout.UnitCount.load());
  // One copy for each of the two units and one for the status panel, which starts at 2 * 342 = 684
  // and is 232 wide, so column 916 stays untouched.
  EXPECT_EQ(canvas.copies, 3u);
  EXPECT_EQ(At(0, 0), Src(SheetUnitPanel, 0, 0));
  EXPECT_EQ(At(341, 699), Src(SheetUnitPanel, 341, 699));
  EXPECT_EQ(At(342, 0), Src(SheetUnitPanel, 0, 0));
  EXPECT_EQ(At(683, 350), Src(SheetUnitPanel, 341, 350));
  EXPECT_EQ(At(684, 0), Src(SheetStatusPanel, 0, 0));
  EXPECT_EQ(At(915, 699), Src(SheetStatusPanel, 231, 699));
  EXPECT_EQ(At(916, 0), Untouched);
}

TEST_F(LayoutTest, ResetWritesForceValuesAndKeepsRunningState) {
  SetUnits(1);
  ChannelRowCache& c = run.Display.RowCaches[7];
  // Fills everything from ShownChannelNo onward with a pattern unlike the reset values, so a field
  // the reset skips shows up. The origins lie before that point and keep what SetUnits gave them.
  std::memset(&c.ShownChannelNo, 0x11, sizeof(ChannelRowCache) - offsetof(ChannelRowCache, ShownChannelNo));
  const ChannelRowCache before = c;
  run.Display.Panel.AnimationFrame = 12;
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());

  EXPECT_EQ(c.ForceRedraw, 1);
  EXPECT_EQ(c.ShownMask, 0);
  EXPECT_EQ(c.ShownInUse, 0);
  // Notes run to 95 and 96 is a rest, so 97 matches neither and the next comparison finds a
  // change.
  EXPECT_EQ(c.ShownNote, 97);
  EXPECT_EQ(c.KeyBoxState, 0);
  EXPECT_EQ(c.BarLength, 0);
  EXPECT_EQ(c.BarTip, 0);
  EXPECT_EQ(c.ShownTone, -1);
  EXPECT_EQ(c.ShownVolume, -1);
  EXPECT_EQ(c.ShownDetune, 0x100000);
  EXPECT_EQ(c.ShownPanPos, 256);
  EXPECT_EQ(c.ShownEffectSummary, -1);
  EXPECT_EQ(c.KnobFrame, 0);
  // Origins, identity and the meter and history survive a repaint.
  EXPECT_EQ(c.RowX, 9);
  EXPECT_EQ(c.RowY, 19 + 35 * 7);
  EXPECT_EQ(c.ShownChannelNo, before.ShownChannelNo);
  EXPECT_EQ(c.ShownKind, before.ShownKind);
  EXPECT_EQ(c.SeenKeyOnCount, before.SeenKeyOnCount);
  EXPECT_EQ(c.PitchMarkerPos, before.PitchMarkerPos);
  EXPECT_EQ(c.MeterLevel, before.MeterLevel);
  EXPECT_EQ(c.PeakHold, before.PeakHold);
  EXPECT_EQ(0, std::memcmp(c.HistoryRows, before.HistoryRows, sizeof c.HistoryRows));
  EXPECT_EQ(0, std::memcmp(c.HistoryMarks, before.HistoryMarks, sizeof c.HistoryMarks));

  const StatusPanelCache& p = run.Display.Panel.Cache;
  for (int32_t v : {p.ShownMinutes, p.ShownSeconds, p.ShownHundredths, p.ShownClockHigh, p.ShownClockMid,
                    p.ShownClockLow, p.ShownTempo, p.ShownLoopCount, p.ShownFmCount, p.ShownSsgCount,
                    p.ShownPcmCount, p.ShownProgressStep, p.ShownPercent})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(p.TimeSeparatorsPending, 1);
  EXPECT_EQ(p.CountSeparatorsPending, 1);
  EXPECT_EQ(p.VersionTextPending, 1);
  EXPECT_EQ(p.LoopLampLit, 0);
  // The current animation frame is queued to be drawn again, without moving the animation on.
  EXPECT_EQ(run.Display.Panel.PendingAnimationFrame, 12);
  EXPECT_EQ(run.Display.Panel.AnimationFrame, 12);
}

}  // namespace
