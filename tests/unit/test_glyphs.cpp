/*
 * Runs the glyph drawing primitives one at a time on a small canvas and compares the whole picture
 * with one built independently from a list of expected cells. The source sheets are synthetic: a
 * pixel's colour encodes its sheet and position, so a copy from the wrong place gives a wrong
 * colour. Each table entry names a sheet, a draw call and its cells; the loop selects the sheet,
 * draws, then checks the select count, the copy count and finally the pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "gfx/glyphs.h"
#include "gfx/pixel_surface.h"

namespace {

// Every sheet pixel carries its own coordinates, so any copied pixel tells
// exactly where in the sheet it came from.
constexpr uint32_t kBackground = 0x123456;
// The fields stay apart while x is below 512, y below 2048 and sheet below 8. Bit 23 is set in
// every coded colour and clear in kBackground, so a copied pixel can't be mistaken for an
// untouched one.
uint32_t Coded(int sheet, int x, int y) { return 0x800000u | uint32_t(sheet) << 20 | uint32_t(y) << 9 | uint32_t(x); }

// Pixels are appended row by row, so the one for (x, y) lands at index y * w + x.
PixelSheet CodedSheet(int sheet, int w, int h) {
  PixelSheet s;
  s.width = w, s.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels.push_back(Coded(sheet, x, y));
  return s;
}

// One expected copy: a w by h block taken from (sx, sy) of the case's sheet.
struct Cell {
  int dx, dy, w, h, sx, sy;  // dx, dy relative to the drawing origin
};

// The two offsets differ and neither is zero, so a primitive that swaps or ignores its origin
// fails. The widest case, three large digits, ends at x = 5 + 39 = 44 and y = 7 + 17 = 24, inside
// the 64 by 32 canvas; the expected picture is written without a bounds check, so new cases must
// fit too.
constexpr int kOx = 5, kOy = 7;

// An empty cell list means that the call must draw nothing at all.
struct Case {
  const char* what;
  int sheet;
  std::function<void(const Surface&)> draw;
  std::vector<Cell> cells;
};

// Cells in the sheets' own geometry, for the expected pictures.
Cell Small(int k, int code) { return {7 * k, 0, 6, 5, 7 * code + 1, 1}; }
// Tiny cells share the 7-pixel source pitch of the small ones but are 5 wide, stand 6 apart and
// come from y = 33.
Cell Tiny(int k, int code) { return {6 * k, 0, 5, 5, 7 * code + 1, 33}; }
// Sources are 8 apart here, so code 5 starts at x = 8 * 5 + 1 = 41.
Cell Segment(int k, int code) { return {7 * k, 0, 6, 11, 8 * code + 1, 41}; }
// Cells are 13 wide and 13 apart, so they touch, while the sources are 14 apart. Small, tiny and
// segment cells instead leave one background column between them.
Cell Large(int k, int digit) { return {13 * k, 0, 13, 17, 14 * digit, 0}; }
// Large digits have no blank code: code 10 is the colon. Their blank is cut from x = 170, just
// past the slash, which covers 160 to 168.
Cell LargeBlank(int k) { return {13 * k, 0, 13, 17, 170, 0}; }
// The sign cell is 4 wide and the digits follow at 4, 11, 18 and 25. Sign code 10 is blank, 11
// plus and 12 minus, so -5 becomes Signed(12, 0, 0, 0, 5).
std::vector<Cell> Signed(int sign, int d0, int d1, int d2, int d3) {
  return {{0, 0, 4, 5, 7 * sign + 1, 1}, {4, 0, 6, 5, 7 * d0 + 1, 1}, {11, 0, 6, 5, 7 * d1 + 1, 1},
          {18, 0, 6, 5, 7 * d2 + 1, 1}, {25, 0, 6, 5, 7 * d3 + 1, 1}};
}

// The closing 0 ends the list and is not drawn, so four cells are expected.
const GlyphCode kNote[] = {13, 4, 16, 11, 0};
const GlyphCode kEmpty[] = {0};
// Exactly three codes with no terminator: the 0 in the middle is drawn as the digit 0.
const GlyphCode kTag[3] = {13, 0, 7};

// Out-of-range values differ by primitive. Unsigned numbers turn blank in all their places, as
// with 1000 or -1 in three digits. Signed ones clamp to 9999 and keep their sign, except that
// 65536 means blank while 65537 clamps again. INT_MIN is listed because its negation doesn't fit
// in an int. Expected text codes run on from A = 14 in ASCII order, so S is 83 - 65 + 14 = 32 and
// the backslash is 41.
TEST(Glyphs, PrimitivesPixelExact) {
  const int S = SheetSmallGlyphs, L = SheetLargeDigits;
  const Case cases[] = {
      {"small 0", S, [](const Surface& s) { DrawSmallNumber3(s, 0, kOx, kOy); }, {Small(0, 0), Small(1, 0), Small(2, 0)}},
      {"small 999", S, [](const Surface& s) { DrawSmallNumber3(s, 999, kOx, kOy); }, {Small(0, 9), Small(1, 9), Small(2, 9)}},
      {"small 7 keeps leading zeros", S, [](const Surface& s) { DrawSmallNumber3(s, 7, kOx, kOy); }, {Small(0, 0), Small(1, 0), Small(2, 7)}},
      {"small 1000", S, [](const Surface& s) { DrawSmallNumber3(s, 1000, kOx, kOy); }, {Small(0, 10), Small(1, 10), Small(2, 10)}},
      {"small -1", S, [](const Surface& s) { DrawSmallNumber3(s, -1, kOx, kOy); }, {Small(0, 10), Small(1, 10), Small(2, 10)}},
      {"text SSG", S, [](const Surface& s) { DrawSmallText(s, "SSG", kOx, kOy); }, {Small(0, 32), Small(1, 32), Small(2, 20)}},
      {"text FM", S, [](const Surface& s) { DrawSmallText(s, " FM", kOx, kOy); }, {Small(0, 10), Small(1, 19), Small(2, 26)}},
      {"text backslashes", S, [](const Surface& s) { DrawSmallText(s, "\\\\\\", kOx, kOy); }, {Small(0, 41), Small(1, 41), Small(2, 41)}},
      {"text digits and bracket", S, [](const Surface& s) { DrawSmallText(s, "09[", kOx, kOy); }, {Small(0, 0), Small(1, 9), Small(2, 40)}},
      {"text without a glyph draws blank", S, [](const Surface& s) { DrawSmallText(s, "a~", kOx, kOy); }, {Small(0, 10), Small(1, 10)}},
      {"text empty", S, [](const Surface& s) { DrawSmallText(s, "", kOx, kOy); }, {}},
      {"glyphs o4C+", S, [](const Surface& s) { DrawSmallGlyphs(s, kNote, kOx, kOy); }, {Small(0, 13), Small(1, 4), Small(2, 16), Small(3, 11)}},
      {"glyphs empty", S, [](const Surface& s) { DrawSmallGlyphs(s, kEmpty, kOx, kOy); }, {}},
      {"signed blank", S, [](const Surface& s) { DrawSmallSignedNumber(s, 65536, kOx, kOy); }, Signed(10, 10, 10, 10, 10)},
      {"signed 0", S, [](const Surface& s) { DrawSmallSignedNumber(s, 0, kOx, kOy); }, Signed(10, 0, 0, 0, 0)},
      {"signed -5", S, [](const Surface& s) { DrawSmallSignedNumber(s, -5, kOx, kOy); }, Signed(12, 0, 0, 0, 5)},
      {"signed 1234", S, [](const Surface& s) { DrawSmallSignedNumber(s, 1234, kOx, kOy); }, Signed(11, 1, 2, 3, 4)},
      {"signed 12345", S, [](const Surface& s) { DrawSmallSignedNumber(s, 12345, kOx, kOy); }, Signed(11, 9, 9, 9, 9)},
      {"signed -9999", S, [](const Surface& s) { DrawSmallSignedNumber(s, -9999, kOx, kOy); }, Signed(12, 9, 9, 9, 9)},
      {"signed -10000", S, [](const Surface& s) { DrawSmallSignedNumber(s, -10000, kOx, kOy); }, Signed(12, 9, 9, 9, 9)},
      {"signed most negative", S, [](const Surface& s) { DrawSmallSignedNumber(s, INT_MIN, kOx, kOy); }, Signed(12, 9, 9, 9, 9)},
      {"signed 65537", S, [](const Surface& s) { DrawSmallSignedNumber(s, 65537, kOx, kOy); }, Signed(11, 9, 9, 9, 9)},
      {"tiny 42", S, [](const Surface& s) { DrawTinyNumber3(s, 42, kOx, kOy); }, {Tiny(0, 0), Tiny(1, 4), Tiny(2, 2)}},
      {"tiny 1000", S, [](const Surface& s) { DrawTinyNumber3(s, 1000, kOx, kOy); }, {Tiny(0, 10), Tiny(1, 10), Tiny(2, 10)}},
      {"tiny -1", S, [](const Surface& s) { DrawTinyNumber3(s, -1, kOx, kOy); }, {Tiny(0, 10), Tiny(1, 10), Tiny(2, 10)}},
      {"tiny glyphs", S, [](const Surface& s) { DrawTinyGlyphs3(s, kTag, kOx, kOy); }, {Tiny(0, 13), Tiny(1, 0), Tiny(2, 7)}},
      {"segment 5", S, [](const Surface& s) { DrawSegmentNumber2(s, 5, kOx, kOy); }, {Segment(0, 0), Segment(1, 5)}},
      {"segment 99", S, [](const Surface& s) { DrawSegmentNumber2(s, 99, kOx, kOy); }, {Segment(0, 9), Segment(1, 9)}},
      {"segment 100", S, [](const Surface& s) { DrawSegmentNumber2(s, 100, kOx, kOy); }, {Segment(0, 10), Segment(1, 10)}},
      {"segment -1", S, [](const Surface& s) { DrawSegmentNumber2(s, -1, kOx, kOy); }, {Segment(0, 10), Segment(1, 10)}},
      {"large2 7", L, [](const Surface& s) { DrawLargeNumber2(s, 7, kOx, kOy); }, {Large(0, 0), Large(1, 7)}},
      {"large2 100 blank from the black area", L, [](const Surface& s) { DrawLargeNumber2(s, 100, kOx, kOy); }, {LargeBlank(0), LargeBlank(1)}},
      {"large2 -1", L, [](const Surface& s) { DrawLargeNumber2(s, -1, kOx, kOy); }, {LargeBlank(0), LargeBlank(1)}},
      {"large3 120", L, [](const Surface& s) { DrawLargeNumber3(s, 120, kOx, kOy); }, {Large(0, 1), Large(1, 2), Large(2, 0)}},
      {"large3 1000", L, [](const Surface& s) { DrawLargeNumber3(s, 1000, kOx, kOy); }, {LargeBlank(0), LargeBlank(1), LargeBlank(2)}},
      {"large3 -5", L, [](const Surface& s) { DrawLargeNumber3(s, -5, kOx, kOy); }, {LargeBlank(0), LargeBlank(1), LargeBlank(2)}},
      {"large glyph 3", L, [](const Surface& s) { DrawLargeGlyph(s, 3, kOx, kOy); }, {Large(0, 3)}},
      {"large colon", L, [](const Surface& s) { DrawLargeGlyph(s, 10, kOx, kOy); }, {{0, 0, 8, 17, 140, 0}}},
      {"large point", L, [](const Surface& s) { DrawLargeGlyph(s, 11, kOx, kOy); }, {{0, 0, 10, 17, 149, 0}}},
      {"large slash", L, [](const Surface& s) { DrawLargeGlyph(s, 12, kOx, kOy); }, {{0, 0, 9, 17, 160, 0}}},
      {"large 13", L, [](const Surface& s) { DrawLargeGlyph(s, 13, kOx, kOy); }, {}},
      {"large -1", L, [](const Surface& s) { DrawLargeGlyph(s, -1, kOx, kOy); }, {}},
  };
  // Both sheets live outside the loop because each canvas keeps pointers to them.
  PixelSheet small = CodedSheet(SheetSmallGlyphs, 320, 94);
  PixelSheet large = CodedSheet(SheetLargeDigits, 192, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelCanvas canvas;
    // A new canvas for each case keeps the counters and pixels of one primitive out of the next
    // one's checks.
    InitCanvas(&canvas, 64, 32, kBackground);
    canvas.sheets[SheetSmallGlyphs] = &small;
    canvas.sheets[SheetLargeDigits] = &large;
    Surface s = PixelSurface(&canvas);
    // This is the single select that the check below allows.
    SurfaceSelect(s, c.sheet);
    c.draw(s);
    EXPECT_EQ(canvas.selects, 1u) << "primitives leave the sheet to the caller";
    // The picture alone would miss a cell copied twice to the same place; the count does not.
    EXPECT_EQ(canvas.copies, c.cells.size()) << "one copy per cell";
    // Starting from a full background picture also catches stray pixels outside the cells.
    std::vector<uint32_t> want(canvas.pixels.size(), kBackground);
    // The 64 in the index must equal the canvas width given to InitCanvas. For "small 7" the third
    // cell has dx = 14 and sx = 50, so index 7 * 64 + 19 = 467 must hold the colour coded for (50,
    // 1).
    for (const Cell& cell : c.cells)
      for (int j = 0; j < cell.h; ++j)
        for (int i = 0; i < cell.w; ++i)
          want[size_t((kOy + cell.dy + j) * 64 + kOx + cell.dx + i)] = Coded(c.sheet, cell.sx + i, cell.sy + j);
    EXPECT_EQ(canvas.pixels, want);
  }
}

}  // namespace
