/*
 * Draws numbers and text by turning each character into a cell code and copying that cell from the
 * selected sheet. Cells are drawn for blanks too, so a value out of range overwrites the digits
 * shown before it. The signed number differs: it clamps large magnitudes and keeps one value for
 * blank.
 */
#include "gfx/glyphs.h"

#include <cstdlib>

namespace {

constexpr GlyphCode Blank = 10;
constexpr GlyphCode SmallPlus = 11;
constexpr GlyphCode SmallMinus = 12;

// Cell geometry of the four strips.
inline void SmallCell(const Surface& s, int code, int x, int y) {
  // Cells lie 7 apart and start one pixel in: code 3 is copied from x 22.
  SurfaceCopy(s, x, y, 6, 5, 7 * code + 1, 1);
}
inline void TinyCell(const Surface& s, int code, int x, int y) {
  SurfaceCopy(s, x, y, 5, 5, 7 * code + 1, 33);
}
inline void SegmentCell(const Surface& s, int code, int x, int y) {
  SurfaceCopy(s, x, y, 6, 11, 8 * code + 1, 41);
}
// The large strip has no blank cell; x 170..191 of the sheet is black.
constexpr int LargeBlankX = 170;
inline void LargeDigit(const Surface& s, int digit, int x, int y) {
  SurfaceCopy(s, x, y, 13, 17, 14 * digit, 0);
}
inline void LargeBlank(const Surface& s, int x, int y) {
  SurfaceCopy(s, x, y, 13, 17, LargeBlankX, 0);
}

GlyphCode SmallTextCode(unsigned char c) {
  if (c >= '0' && c <= '9') return GlyphCode(c - '0');
  // 'A' (65) becomes code 14 and the backslash (92) code 41; lower-case letters lie above that
  // range and come out blank.
  if (c >= 'A' && c <= '\\') return GlyphCode(c - 51);
  return Blank;  // space, and anything the strip has no glyph for
}

}  // namespace

void DrawSmallNumber3(const Surface& s, int value, int x, int y) {
  // Leading zeros are drawn: 7 shows as 007.
  bool in = value >= 0 && value <= 999;
  SmallCell(s, in ? value / 100 : Blank, x, y);
  SmallCell(s, in ? value % 100 / 10 : Blank, x + 7, y);
  SmallCell(s, in ? value % 10 : Blank, x + 14, y);
}

void DrawSmallText(const Surface& s, const char* text, int x, int y) {
  for (; *text; ++text, x += 7) SmallCell(s, SmallTextCode(static_cast<unsigned char>(*text)), x, y);
}

void DrawSmallGlyphs(const Surface& s, const GlyphCode* codes, int x, int y) {
  // Code 0 ends the list, so the digit 0 cannot be drawn through here.
  for (; *codes; ++codes, x += 7) SmallCell(s, *codes, x, y);
}

void DrawSmallSignedNumber(const Surface& s, int value, int x, int y) {
  int sign = Blank;
  int digits[4] = {Blank, Blank, Blank, Blank};
  if (value != 0x10000) {
    sign = value == 0 ? Blank : value < 0 ? SmallMinus : SmallPlus;
    // In 64 bits so that the most negative int has a magnitude too.
    long long m = std::llabs(static_cast<long long>(value));
    // The sign is already chosen, so -12345 shows as minus 9999.
    if (m > 9999) m = 9999;
    digits[0] = int(m / 1000);
    digits[1] = int(m % 1000 / 100);
    digits[2] = int(m % 100 / 10);
    digits[3] = int(m % 10);
  }
  // A blank sign is copied as well, which clears an earlier plus or minus.
  SurfaceCopy(s, x, y, 4, 5, 7 * sign + 1, 1);  // the signs lie in the left 4 columns
  for (int i = 0; i < 4; ++i) SmallCell(s, digits[i], x + 4 + 7 * i, y);
}

void DrawTinyNumber3(const Surface& s, int value, int x, int y) {
  bool in = value >= 0 && value <= 999;
  TinyCell(s, in ? value / 100 : Blank, x, y);
  TinyCell(s, in ? value % 100 / 10 : Blank, x + 6, y);
  TinyCell(s, in ? value % 10 : Blank, x + 12, y);
}

void DrawTinyGlyphs3(const Surface& s, const GlyphCode codes[3], int x, int y) {
  // Takes exactly three codes; here 0 is the digit, not an end mark.
  for (int i = 0; i < 3; ++i) TinyCell(s, codes[i], x + 6 * i, y);
}

void DrawSegmentNumber2(const Surface& s, int value, int x, int y) {
  bool in = value >= 0 && value <= 99;
  SegmentCell(s, in ? value / 10 : Blank, x, y);
  SegmentCell(s, in ? value % 10 : Blank, x + 7, y);
}

void DrawLargeNumber2(const Surface& s, int value, int x, int y) {
  if (value < 0 || value > 99) {
    LargeBlank(s, x, y);
    LargeBlank(s, x + 13, y);
    return;
  }
  LargeDigit(s, value / 10, x, y);
  // Large digits lie 14 apart in the sheet but are placed 13 apart on screen, edge to edge.
  LargeDigit(s, value % 10, x + 13, y);
}

void DrawLargeNumber3(const Surface& s, int value, int x, int y) {
  if (value < 0 || value > 999) {
    for (int i = 0; i < 3; ++i) LargeBlank(s, x + 13 * i, y);
    return;
  }
  LargeDigit(s, value / 100, x, y);
  LargeDigit(s, value % 100 / 10, x + 13, y);
  LargeDigit(s, value % 10, x + 26, y);
}

void DrawLargeGlyph(const Surface& s, int code, int x, int y) {
  // Code 10 is the colon here, not Blank as in the small strips. Codes outside 0..12 draw nothing
  // and leave the old pixels standing.
  if (code >= 0 && code <= 9) LargeDigit(s, code, x, y);
  else if (code == 10) SurfaceCopy(s, x, y, 8, 17, 140, 0);   // colon
  else if (code == 11) SurfaceCopy(s, x, y, 10, 17, 149, 0);  // decimal point
  else if (code == 12) SurfaceCopy(s, x, y, 9, 17, 160, 0);   // slash
}
