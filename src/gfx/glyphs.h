// Glyph and number primitives. Each takes a surface whose selected sheet is
// already the right one (SmallGlyphsImage for small, tiny and segment cells,
// LargeDigitsImage for the large ones) and the top-left position on screen.
#pragma once
#include <cstdint>
#include "gfx/surface.h"

typedef uint8_t GlyphCode;

void DrawSmallNumber3(const Surface& s, int value, int x, int y);
void DrawSmallText(const Surface& s, const char* text, int x, int y);
void DrawSmallGlyphs(const Surface& s, const GlyphCode* codes, int x, int y);
void DrawSmallSignedNumber(const Surface& s, int value, int x, int y);  // 65536 = blank
void DrawTinyNumber3(const Surface& s, int value, int x, int y);
void DrawTinyGlyphs3(const Surface& s, const GlyphCode codes[3], int x, int y);
void DrawSegmentNumber2(const Surface& s, int value, int x, int y);
void DrawLargeNumber2(const Surface& s, int value, int x, int y);
void DrawLargeNumber3(const Surface& s, int value, int x, int y);
void DrawLargeGlyph(const Surface& s, int code, int x, int y);
