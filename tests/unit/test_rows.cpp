/*
 * Draws one channel row at a time onto an in-memory canvas and checks the pixels and cached values
 * that result. A test writes record bytes and snapshot arrays, calls Row for a frame, then reads
 * pixels at offsets from the RowX, RowY, MeterX and MeterY held in the row cache. Frames share
 * that cache, and parts whose input is unchanged may be skipped, so the outcome depends on what
 * came before. Repaint makes the next frame start afresh, while Clear wipes the pixels without
 * forcing an unchanged kind group to be drawn again. The Untouched colour then tells a skipped
 * part from a drawn one.
 */
#include "panels/rows.h"

#include <vector>

#include "link/channel_record.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class RowsTest : public DisplayTest {
 protected:
  // The base set-up must come first: it starts the run whose unit count the cache reset reads.
  void SetUp() override {
    DisplayTest::SetUp();
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  }
  // One frame of one channel, as the display thread runs it.
  void Row(int i = 0) {
    // The glyph sheet is selected before any drawing, and the strip state is updated before the
    // row is drawn from the same cache. Stepping FrameCounter last makes the next call a new
    // frame.
    SurfaceSelect(surface, SheetSmallGlyphs);
    const RowPass pass = Pass();
    UpdateStripState(surface, pass, run.Display.RowCaches[i], Rec(i));
    DrawChannelRow(surface, pass, i, run.Display.RowCaches[i], Rec(i), run.Snapshot);
    ++run.Display.FrameCounter;
  }
  // Resets the caches as well as the pixels, so the next Row draws as on a new window. Cases in a
  // loop call it first, or the previous case's cache would decide what gets drawn.
  void Repaint() {
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    Clear();
  }
  const ChannelRowCache& C(int i = 0) const { return run.Display.RowCaches[i]; }

  // Samples the top-left pixel of each cell, 7 pixels apart. That is enough to identify a glyph
  // because each sheet pixel encodes its own position: code 13 must show source pixel (92, 1). A
  // negative code expects the cell not to have been drawn.
  void ExpectSmallCells(int x, int y, std::vector<int> codes) {
    for (size_t k = 0; k < codes.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "cell " << k);
      if (codes[k] < 0) EXPECT_EQ(At(x + 7 * int(k), y), Untouched);
      else EXPECT_EQ(At(x + 7 * int(k), y), SmallCellColour(codes[k]));
    }
  }

  // What the strip of row 0 must look like: the in-use octave image with
  // the given sprites copied over it in order ({note, lit}).
  void ExpectStrip(const std::vector<std::pair<int, bool>>& sprites, int kind = 0) {
    // The strip is eight octaves of 35 columns less the last gap, 8 * 35 - 1 = 279, and 17 rows
    // high. Column 34 of each octave is a gap that the octave image does not cover, so it starts
    // as Untouched.
    const int sx0 = C().RowX + 5, sy0 = C().RowY + 15;
    std::vector<uint32_t> want(279 * 17);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 279; ++x)
        want[y * 279 + x] = x % 35 == 34 ? Untouched : Src(SheetSmallGlyphs, run.Keyboard.StripSourceX + x % 35, 76 + y);
    // Later sprites overwrite earlier ones, so the list order must match the order in which the
    // row copied them. Note 61 falls in octave 5, key 1, and lands at 5 * 35 = 175 plus that key's
    // OffsetX.
    for (auto [note, lit] : sprites) {
      const KeySpriteEntry& e = run.Keyboard.KeySpriteTable[note % 12];
      const int x0 = 35 * (note / 12) + e.OffsetX;
      for (int y = 0; y < e.Height; ++y)
        for (int x = 0; x < e.Width; ++x)
          want[y * 279 + x0 + x] = Src(SheetSmallGlyphs, (lit ? e.LitX + LitKindShift(kind) : e.NormalX) + x, 76 + y);
    }
    // Counts every differing pixel but reports just the first three, which keeps a wholly wrong
    // strip from flooding the log.
    int wrong = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 279; ++x)
        if (At(sx0 + x, sy0 + y) != want[y * 279 + x] && wrong++ < 3)
          ADD_FAILURE() << "strip pixel (" << x << "," << y << ")";
    EXPECT_EQ(wrong, 0);
  }
};

// The second name cell is the octave counted from 1 and the last is 11 for a sharp, otherwise 10.
// Key 49 is 4 * 12 + 1, so it shows octave 5 and C sharp. Notes run from 0 to 95; 96 and 255 both
// act as rests.
TEST_F(RowsTest, NoteNameAndLitKey) {
  struct Case {
    const char* what;
    bool inUse;
    int note;
    std::vector<int> name;  // -1: left to the background
    int litNote;            // -1: none
  } cases[] = {
      {"key 0", true, 0, {13, 1, 16, 10}, 0},
      {"key 49", true, 49, {13, 5, 16, 11}, 49},
      {"key 61", true, 61, {13, 6, 16, 11}, 61},
      {"key 95", true, 95, {13, 8, 15, 10}, 95},
      // A fresh strip stands for a rest, so the name is left blank until a note.
      {"rest 96", true, 96, {-1, -1, -1, -1}, -1},
      {"rest 255", true, 255, {-1, -1, -1, -1}, -1},
      {"not in use", false, 40, {-1, -1, -1, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Repaint();
    // The record outlives Repaint, so fields of the previous case are wiped by hand.
    std::memset(Rec(0), 0, ChannelRecordSize);
    SetFlags(0, c.inUse ? ChannelInUse : 0);
    Set8(0, FNote, uint8_t(c.note));
    Row();
    ExpectSmallCells(C().RowX + 76, C().RowY + 6, c.name);
    if (!c.inUse) {
      EXPECT_EQ(At(C().RowX + 5, C().RowY + 15), Untouched);  // the background's dimmed strip stays
      // 97 lies outside the notes 0 to 95 and differs from the rest value 96, so a later note or
      // rest still counts as a change.
      EXPECT_EQ(C().ShownNote, 97);
    } else if (c.litNote >= 0) {
      ExpectStrip({{c.litNote, true}});
    } else {
      ExpectStrip({});
    }
  }
}

// The twelve names of an octave: each letter's glyph, and the sharp where
// there is one.
TEST_F(RowsTest, EveryNoteNameOfAnOctave) {
  const struct {
    const char* name;
    int glyph;
    bool sharp;
  } names[12] = {{"C", 16, false}, {"C+", 16, true}, {"D", 17, false}, {"D+", 17, true},
                 {"E", 18, false}, {"F", 19, false}, {"F+", 19, true}, {"G", 20, false},
                 {"G+", 20, true}, {"A", 14, false}, {"A+", 14, true}, {"B", 15, false}};
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(names[k].name);
    Repaint();
    std::memset(Rec(0), 0, ChannelRecordSize);
    SetFlags(0, ChannelInUse);
    // 36 is the C that starts the fourth octave, hence the octave digit 4 in all twelve names.
    Set8(0, FNote, uint8_t(36 + k));
    Row();
    ExpectSmallCells(C().RowX + 76, C().RowY + 6, {13, 4, names[k].glyph, names[k].sharp ? 11 : 10});
  }
}

TEST_F(RowsTest, KeyChangeRestoresTheOldKeyBeforeLightingTheNew) {
  // C sharp overlaps D's top-left column, so the order shows in the pixels.
  struct Case {
    int from, to;
  } cases[] = {{1, 2}, {2, 1}, {40, 41}, {41, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Repaint();
    Sound(0, c.from);
    Row();
    Sound(0, c.to);
    Row();
    // Replays all three copies: the old key lit in the first frame, then its normal picture, then
    // the new key lit. Swapping the last two would let the old key's normal picture cover part of
    // the new one where they overlap.
    ExpectStrip({{c.from, true}, {c.from, false}, {c.to, true}});
  }
}

// Each kind lights its keys from its own octave picture, in both colourings,
// and fills a sounding level bar with its own colour: a palette can tell the
// kinds apart wherever they show.
TEST_F(RowsTest, EachKindLightsItsOwnKeysAndLevelBar) {
  // Three colours that differ from each other and from the default bar colours, so the pixel read
  // below tells which role filled the bar.
  run.Colours.Colours[RoleLevelFm] = 0x0000F1;
  run.Colours.Colours[RoleLevelSsg] = 0x0000F2;
  run.Colours.Colours[RoleLevelPcm] = 0x0000F3;
  struct Case {
    int kind;
    int pictureX;  // where the kind's lit keys come from (C at LitX)
    // Kinds 0 and 6 have no picture of their own: 0 lights and fills as kind 1, and 6 as kind 2.
    uint32_t level;
  } cases[] = {{1, 36, 0xF1}, {2, 176, 0xF2}, {3, 211, 0xF3}, {0, 36, 0xF1}, {6, 176, 0xF2}};
  for (bool alternate : {false, true}) {
    run.Keyboard = KeyboardColouringFor(alternate);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << (alternate ? " alternate" : ""));
      Repaint();
      run.Snapshot.KindArray[0] = uint8_t(c.kind);
      Sound(0, 24);  // a C: its lit sprite is the picture's first column
      Set16(0, FBar, 40);
      Row();
      ExpectStrip({{24, true}}, c.kind);
      // Checks the picture's place against fixed numbers, since ExpectStrip takes its own offsets
      // from the same keyboard table. The alternate colouring sits 70 columns further on, so kind
      // 2 moves from 176 to 246.
      EXPECT_EQ(run.Keyboard.KeySpriteTable[0].LitX + LitKindShift(c.kind), c.pictureX + (alternate ? 70 : 0));
      EXPECT_EQ(At(C().RowX + 73, C().RowY), c.level);
    }
  }
}

TEST_F(RowsTest, AlternateColouringDrawsStripKeysAndMarkerFromTheAlternateImages) {
  run.Keyboard = KeyboardColouringFor(true);
  Sound(0, 61);
  Row();
  ExpectStrip({{61, true}});
  // Three columns into octave 5 (5 * 35 = 175), compared with a fixed source pixel so that a wrong
  // StripSourceX or key table cannot pass unnoticed.
  EXPECT_EQ(At(C().RowX + 5 + 175 + 3, C().RowY + 15), Src(SheetSmallGlyphs, 124, 76));
  // Sound gives note 61 the pitch 64 + 64 * 61, and the marker moves one pixel for every 22 pitch
  // units: 61 * 64 / 22 = 177 after rounding down.
  EXPECT_EQ(At(C().RowX + 5 + 61 * 64 / 22, C().RowY + 12), 0x00FF50u);
}

TEST_F(RowsTest, GoingToRestRestoresKeyDimsBoxAndClearsMarkerButKeepsTheBar) {
  Sound(0, 40);
  Set16(0, FBar, 40);
  Row();
  EXPECT_EQ(At(C().RowX + 59, C().RowY), 0x808080u);
  // Kept from the first frame because going to rest sets PitchMarkerPos to -1, and the old place
  // is still needed to check that it was cleared.
  const int marker = C().PitchMarkerPos;
  EXPECT_EQ(At(C().RowX + 5 + marker, C().RowY + 12), 0x0000FFu);
  Set8(0, FNote, 96);
  Row();
  // A rest that follows a note draws its own cells here, unlike a rest on a fresh strip, which
  // leaves the name to the background.
  ExpectSmallCells(C().RowX + 76, C().RowY + 6, {10, 31, 10, 10});
  ExpectStrip({{40, true}, {40, false}});
  EXPECT_EQ(At(C().RowX + 59, C().RowY), 0x5A5A5Au);
  EXPECT_EQ(At(C().RowX + 5 + marker, C().RowY + 12), 0x303030u);
  EXPECT_EQ(C().PitchMarkerPos, -1);
  EXPECT_EQ(At(C().RowX + 73, C().RowY), 0x808080u);  // bar lines stay as drawn
}

// Covers the colour bar, the label, the two segment digits and the tag under the meter. A nonzero
// mask halves each colour component: 0x009CEF becomes 0x004E77. The segments show 10, 10 for
// channel number 0 as well as for 123, while the tag shows 10, 0 for number 0. Kind 0 fills the
// whole tag with 11 even though its segments show the number.
TEST_F(RowsTest, KindGroup) {
  struct Case {
    const char* what;
    int kind, mask, channelNo;
    uint32_t bar;
    std::vector<int> label;
    int tens, units;  // segment digit codes
    int tag[3];
  } cases[] = {
      {"SSG 5", 2, 0, 5, 0xECA800, {32, 32, 20}, 0, 5, {12, 0, 5}},
      {"FM number 0", 1, 0, 0, 0x0000FF, {10, 19, 26}, 10, 10, {13, 10, 0}},
      {"kind 0", 0, 0, 3, 0x303030, {41, 41, 41}, 0, 3, {11, 11, 11}},
      {"masked FM", 1, 1, 7, 0x00007F, {10, 19, 26}, 0, 7, {13, 0, 7}},
      {"masked PCM", 3, 255, 12, 0x004E77, {29, 16, 26}, 1, 2, {14, 1, 2}},
      {"kind 6 is SSG", 6, 0, 9, 0xECA800, {32, 32, 20}, 0, 9, {12, 0, 9}},
      {"number above 100", 3, 0, 123, 0x009CEF, {29, 16, 26}, 10, 10, {14, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Repaint();
    run.Snapshot.KindArray[0] = uint8_t(c.kind);
    run.Snapshot.MaskArray[0] = uint8_t(c.mask);
    run.Snapshot.ChannelNoArray[0] = uint8_t(c.channelNo);
    Row();
    // The bar is two pixels wide and reaches down to row 31; the third column must stay untouched.
    EXPECT_EQ(At(C().RowX, C().RowY), c.bar);
    EXPECT_EQ(At(C().RowX + 1, C().RowY + 31), c.bar);
    EXPECT_EQ(At(C().RowX + 2, C().RowY), Untouched);
    ExpectSmallCells(C().RowX + 5, C().RowY + 6, c.label);
    EXPECT_EQ(At(C().RowX + 29, C().RowY), SegmentCellColour(c.tens));
    EXPECT_EQ(At(C().RowX + 36, C().RowY), SegmentCellColour(c.units));
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(At(C().MeterX + 1 + 6 * k, C().MeterY + 85), TinyCellColour(c.tag[k])) << "tag " << k;
  }
}

TEST_F(RowsTest, KindGroupRedrawsOnlyOnChangeOrRepaint) {
  run.Snapshot.KindArray[0] = 1;
  run.Snapshot.MaskArray[0] = 1;
  Row();
  // Wipes the pixels but leaves the remembered kind and mask, so an unchanged group must leave the
  // canvas untouched.
  Clear();
  Row();
  EXPECT_EQ(At(C().RowX, C().RowY), Untouched);
  run.Snapshot.MaskArray[0] = 0;  // unmasked
  Row();
  EXPECT_EQ(At(C().RowX, C().RowY), 0x0000FFu);
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());  // a repaint redraws it through the force flag alone
  Clear();
  Row();
  EXPECT_EQ(At(C().RowX, C().RowY), 0x0000FFu);
  // The frame that honours the force flag also clears it, so the repaint costs one full redraw.
  EXPECT_EQ(C().ForceRedraw, 0);
}

TEST_F(RowsTest, LevelBarGrowsShrinksAndMovesItsTipOnlyOnARise) {
  Sound(0, 30);
  auto line = [&](int j) { return At(C().RowX + 73 + 2 * j, C().RowY + 3); };
  struct Step {
    int barLevel;
    int lit, dark;  // lines 0..lit-1 lit; lines lit..dark-1 cleared
    int tip;        // line expected in the lit colour above the bar, -1 none
  } steps[] = {{40, 10, 10, 10}, {20, 5, 10, 10}, {28, 7, 11, 7}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "BarLevel " << s.barLevel);
    Set16(0, FBar, s.barLevel);
    Row();
    for (int j = 0; j < s.lit; ++j) EXPECT_EQ(line(j), 0x808080u) << "line " << j;
    for (int j = s.lit; j < s.dark; ++j)
      if (j != s.tip) EXPECT_EQ(line(j), 0x303030u) << "line " << j;
    if (s.tip >= 0) EXPECT_EQ(line(s.tip), 0x808080u);
  }
  EXPECT_EQ(line(12), Untouched);
  EXPECT_EQ(C().BarTip, 7);

  // 65535 tops out at 63 lines; a resting channel's bar is dim.
  Set8(0, FNote, 96);
  Set16(0, FBar, 65535);
  Row();
  EXPECT_EQ(line(63), 0x5A5A5Au);
  EXPECT_EQ(line(0), 0x5A5A5Au);
  EXPECT_EQ(At(C().RowX + 73 + 2 * 64, C().RowY), Untouched);
  // Below 4 units not even one line is lit: 3 / 4 rounds down to 0.
  Set16(0, FBar, 3);
  Row();
  EXPECT_EQ(C().BarLength, 0);
  EXPECT_EQ(line(0), 0x303030u);
}

TEST_F(RowsTest, LevelBarFillsOnlyTheLinesThatChangeUntilSomethingElseDraws) {
  Sound(0, 30);
  Set16(0, FBar, 120);  // 30 lines
  Row();
  auto line = [&](int j) { return At(C().RowX + 73 + 2 * j, C().RowY + 3); };
  struct Case {
    bool drawnElsewhere;
    int fills;  // a rise of one line: the new tip alone; after a draw elsewhere every lit line
  } cases[] = {{false, 1}, {true, 33}};
  int lines = 30;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "drawn elsewhere " << k.drawnElsewhere);
    if (k.drawnElsewhere) Clear();  // someone else painted the window
    // Drops the fills of the earlier frame; the remaining input is unchanged, so the count below
    // covers the bar alone.
    ResetCounts();
    Set16(0, FBar, uint16_t(4 * ++lines));
    Row();
    EXPECT_EQ(canvas.fills, unsigned(k.fills));
    for (int j = 0; j <= lines; ++j) EXPECT_EQ(line(j), 0x808080u) << "line " << j;
  }
}

// The position is (Pitch - 64) / 22, held between 0 and 279: 6207 gives 6143 / 22 = 279 and 32767
// is cut to the same value. Positions 278 and 279 are remembered but not drawn. The note stays at
// 40 throughout, so the marker follows the pitch and not the key.
TEST_F(RowsTest, PitchMarkerPositions) {
  struct Case {
    int pitch;  // Pitch field, note 40 in use
    int pos;    // expected PitchMarkerPos
    bool drawn;
  } cases[] = {{0, 0, true}, {64, 0, true}, {64 + 22 * 100, 100, true}, {64 + 22 * 277, 277, true},
               {64 + 22 * 278, 278, false}, {6207, 279, false}, {32767, 279, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Pitch " << c.pitch);
    Repaint();
    Sound(0, 40);
    Set16(0, FPitch, 64 + 22 * 150);  // a marker to move away from
    Row();
    Set16(0, FPitch, c.pitch);
    Row();
    EXPECT_EQ(C().PitchMarkerPos, c.pos);
    // No case puts its marker over columns 150 to 152, so this pixel shows whether the old marker
    // was erased, even when the new one is out of view.
    EXPECT_EQ(At(C().RowX + 5 + 150 + 2, C().RowY + 13), 0x303030u);
    for (int dx = 0; dx < 3; ++dx) {
      const uint32_t p = At(C().RowX + 5 + c.pos + dx, C().RowY + 13);
      if (c.drawn) EXPECT_EQ(p, 0x0000FFu);
      else EXPECT_NE(p, 0x0000FFu);
    }
  }
}

// Detune shows a sign cell, 11 for plus, 12 for minus and 10 for zero, then four digits cut off at
// 9999. -32768 also gives 9999, though its magnitude does not fit a signed 16-bit value. A channel
// not in use gets code 10 in every cell, whatever its fields hold.
TEST_F(RowsTest, ToneVolumeAndDetuneNumbers) {
  struct Case {
    bool inUse;
    int tone, volume, detune;
    std::vector<int> toneCells, volumeCells;
    int sign;                   // small-font code of the sign cell
    std::vector<int> detuneDigits;
  } cases[] = {
      {true, 7, 127, -5, {0, 0, 7}, {1, 2, 7}, 12, {0, 0, 0, 5}},
      {true, 255, 0, 0, {2, 5, 5}, {0, 0, 0}, 10, {0, 0, 0, 0}},
      {true, 0, 99, 12345, {0, 0, 0}, {0, 9, 9}, 11, {9, 9, 9, 9}},
      {true, 1, 1, -32768, {0, 0, 1}, {0, 0, 1}, 12, {9, 9, 9, 9}},
      {false, 7, 100, 300, {10, 10, 10}, {10, 10, 10}, 10, {10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tone " << c.tone << " detune " << c.detune << " inUse " << c.inUse);
    Repaint();
    SetFlags(0, c.inUse ? ChannelInUse : 0);
    Set8(0, FTone, uint8_t(c.tone));
    Set8(0, FVolume, uint8_t(c.volume));
    Set16(0, FDetune, c.detune);
    Row();
    ExpectSmallCells(C().RowX + 123, C().RowY + 6, c.toneCells);
    ExpectSmallCells(C().RowX + 164, C().RowY + 6, c.volumeCells);
    EXPECT_EQ(At(C().RowX + 205, C().RowY + 6), SmallCellColour(c.sign));
    ExpectSmallCells(C().RowX + 209, C().RowY + 6, c.detuneDigits);  // after a 4-wide sign cell
  }
}

// The first four cells come from the four effect slots and the fifth from the flags. In the first
// slot 0x8000 wins over 0x0010, giving 21. For the fifth cell 0x2000 gives 33 and 0x1000 gives 29,
// and with both set 29 wins.
TEST_F(RowsTest, EffectGlyphsFollowTheSummaryBits) {
  struct Case {
    uint32_t flags;
    uint16_t slots[4];
    std::vector<int> codes;
  } cases[] = {
      {0x0000, {0, 0, 0, 0}, {40, 40, 40, 40, 40}},
      {0x0100, {0x8010, 0x0010, 0x0020, 0x0040}, {21, 35, 33, 36, 40}},
      {0x2000, {0x0080, 0x0100, 0x0200, 0x000F}, {29, 27, 40, 40, 33}},
      {0x3000, {0, 0, 0, 0x7E00}, {40, 40, 40, 40, 29}},
      {0x1001, {0x8000, 0, 0, 0}, {21, 40, 40, 40, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags " << c.flags);
    Repaint();
    SetFlags(0, c.flags);
    for (int k = 0; k < 4; ++k) Set16(0, FEffect1 + 2 * k, c.slots[k]);
    Row();
    ExpectSmallCells(C().RowX + 250, C().RowY + 6, c.codes);
  }

  // A slot that changes alone is not shown until the summary bits change.
  Repaint();
  SetFlags(0, ChannelInUse | 0x0100);
  Row();
  Clear();
  Set16(0, FEffect1, 0x8000);
  Row();
  EXPECT_EQ(At(C().RowX + 250, C().RowY + 6), Untouched);
  SetFlags(0, ChannelInUse | 0x0200);
  Row();
  ExpectSmallCells(C().RowX + 250, C().RowY + 6, {21, 40, 40, 40, 40});
}

// The marker offset is (pan - 128) / 4 rounded towards zero: 121 gives -7 / 4 = -1 and 200 gives
// 72 / 4 = 18. Pan 0 means no position, so no marker is drawn. A channel not in use still gets its
// marker but leaves the knob alone.
TEST_F(RowsTest, PanMarkerAndKnobFrame) {
  struct Case {
    bool inUse;
    int pan;
    int marker;  // 256 none
    int frame;   // -1: knob left to the background (dim ring)
  } cases[] = {
      {true, 1, -31, 1},   {true, 60, -17, 2},  {true, 121, -1, 4}, {true, 128, 0, 4},
      {true, 133, 1, 4},   {true, 200, 18, 6},  {true, 255, 31, 7},
      {true, 0, 256, 9},   // in use without a position: the bright ring, no dot
      {false, 128, 0, -1}, {false, 0, 256, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pan " << c.pan << " inUse " << c.inUse);
    Repaint();
    SetFlags(0, c.inUse ? ChannelInUse : 0);
    Set8(0, FPan, uint8_t(c.pan));
    Row();
    if (c.marker == 256) {
      EXPECT_EQ(At(C().RowX + 211, C().RowY + 2), Untouched);  // track untouched after a repaint
    } else {
      // The leftmost marker starts at 243 - 31 = 212, so column 211 shows the bare track in every
      // case.
      EXPECT_EQ(At(C().RowX + 211, C().RowY + 2), 0x303030u);
      EXPECT_EQ(At(C().RowX + 243 + c.marker, C().RowY + 2), 0xC8C8C8u);
      EXPECT_EQ(At(C().RowX + 245 + c.marker, C().RowY + 3), 0xC8C8C8u);
    }
    const uint32_t knob = At(C().MeterX, C().MeterY + 65);
    if (c.frame < 0) EXPECT_EQ(knob, Untouched);
    else EXPECT_EQ(knob, Src(SheetSmallGlyphs, 20 * c.frame + 1, 56));
    EXPECT_EQ(C().KnobFrame, c.frame < 0 ? 0 : c.frame);
  }
}

// A channel counts when it is in use and its note is below 96. Kind 5 is counted with kind 1,
// while kinds 0 and 4 add to none of the three counts checked here.
TEST_F(RowsTest, SoundingChannelsAreCountedByKind) {
  SetUnits(1);
  const struct {
    int kind;
    bool inUse;
    int note;
  } channels[] = {{1, true, 10}, {1, true, 95}, {5, true, 3}, {2, true, 40}, {3, true, 0}, {3, true, 96},
                  {0, true, 50}, {2, false, 40}, {4, true, 20}};
  int slot = 0;
  for (const auto& ch : channels) {
    run.Snapshot.KindArray[slot] = uint8_t(ch.kind);
    SetFlags(slot, ch.inUse ? ChannelInUse : 0);
    Set8(slot, FNote, uint8_t(ch.note));
    SurfaceSelect(surface, SheetSmallGlyphs);
    // Row is not used because the nine slots belong to a single frame: the counts add up from row
    // to row and FrameCounter must not step between them.
    DrawChannelRow(surface, Pass(), slot, run.Display.RowCaches[slot], Rec(slot), run.Snapshot);
    ++slot;
  }
  EXPECT_EQ(run.Display.SoundingCounts[1], 3);
  EXPECT_EQ(run.Display.SoundingCounts[2], 1);
  EXPECT_EQ(run.Display.SoundingCounts[3], 1);
}

// Relies on the fixture's zeroed snapshot. Note 0 is a valid key, so only the missing in-use flag
// keeps the strip and key-on box dark.
TEST_F(RowsTest, AllZeroRecordShowsTheUnusedChannel) {
  Row();
  EXPECT_EQ(At(C().RowX + 5, C().RowY + 15), Untouched);  // dimmed strip of the background
  ExpectSmallCells(C().RowX + 123, C().RowY + 6, {10, 10, 10});
  ExpectSmallCells(C().RowX + 250, C().RowY + 6, {40, 40, 40, 40, 40});
  EXPECT_EQ(At(C().RowX + 59, C().RowY), Untouched);  // key-on box stays dark
  EXPECT_EQ(C().HistoryRows[16], 31);                   // Pitch 0: a dot on the bottom line
  // History entry 16 appears 2 * 16 = 32 pixels into the graph, and row value 31 is its lowest
  // line.
  EXPECT_EQ(At(C().RowX + 288 + 32, C().RowY + 1 + 31), 0x808080u);
}

}  // namespace
