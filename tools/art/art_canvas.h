// Drawing helpers shared by the sheet painters: a canvas of inks, the glyph
// tables, shapes rendered with integer supersampling, and the packing of a
// finished canvas into a palette DIB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/palette.h"

// Colours are 0x00BBGGRR, as the program writes them.
constexpr uint32_t Rgb(int r, int g, int b) {
  return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}
constexpr uint32_t Grey(int v) { return Rgb(v, v, v); }
inline int Red(uint32_t c) { return int(c & 255); }
inline int Green(uint32_t c) { return int(c >> 8 & 255); }
inline int Blue(uint32_t c) { return int(c >> 16 & 255); }
// a + (b - a) * num / den per channel, rounded.
uint32_t Mix(uint32_t a, uint32_t b, int num, int den);

// One term of a recipe: the role's colour times `weight`.
struct RecipeTerm {
  uint8_t role;
  double weight;
};
using Recipe = std::vector<RecipeTerm>;

// What the artwork paints with: a colour exactly as the classic look has it,
// and the recipe that makes it of the palette's roles, so that the sheets can
// be painted in another palette when they are loaded. Recipes are kept in
// one table; a role alone is recipe number `role`.
struct Ink {
  uint32_t rgb;
  uint32_t recipe;
  bool operator==(const Ink& o) const { return rgb == o.rgb && recipe == o.recipe; }
  bool operator!=(const Ink& o) const { return !(*this == o); }
};
constexpr Ink RoleInk(ColourRole role) { return Ink{ClassicRoleColour(role), uint32_t(role)}; }
// A shade of `role` whose classic colour is `rgb`: the role scaled by how
// bright `rgb` is beside it.
Ink Shade(ColourRole role, uint32_t rgb);
// The colour `rgb` on the way from `from` to `to`, as far along as its
// brightness lies between theirs (antialiased edges over a ground).
Ink Between(Ink from, Ink to, uint32_t rgb);
// `a` + (`b` - `a`) * num / den, the colour rounded as Mix does.
Ink Mix(Ink a, Ink b, int num, int den);
const Recipe& RecipeOf(uint32_t recipe);

// The ground every sheet is painted on.
constexpr Ink kBlack = RoleInk(RoleBackground);

struct Canvas {
  int width = 0, height = 0;
  std::vector<Ink> px;  // top row first
  Canvas() = default;
  Canvas(int w, int h, Ink c = kBlack) : width(w), height(h), px(size_t(w) * h, c) {}
  Ink At(int x, int y) const { return px[size_t(y) * width + x]; }
  // The ground outside the canvas.
  Ink Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? At(x, y) : kBlack;
  }
  void Set(int x, int y, Ink c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * width + x] = c;
  }
  void Fill(int x, int y, int w, int h, Ink c);
  // Copies w x h from (sx, sy) of `src` to (x, y).
  void Blit(const Canvas& src, int sx, int sy, int w, int h, int x, int y);
  // Sets `c` with weight num/den over what is there.
  void Blend(int x, int y, Ink c, int num, int den);
};

// A glyph as rows of characters: '#' full colour, '+' the softened corner
// shade, anything else untouched.
using GlyphRows = std::vector<std::string>;
void DrawGlyph(Canvas& c, const GlyphRows& g, int x, int y, Ink colour, Ink corner);

// The 6x5 font strip: codes 0..41 (digits, blank, plus, minus, small o,
// A..Z, dim dash, dot lattice).
const GlyphRows& SmallGlyph(int code);
// Caption text in the 6x5 shapes at a 7-pixel pitch; also knows the colon
// (two single pixels), slash, parentheses and space. Returns the x after the
// last cell.
int DrawCaption(Canvas& c, const std::string& text, int x, int y, Ink colour);
// The softened corner pixels of a caption in `colour`: the font strip's own
// for its letter colour, else as much darker as the strip's corners are.
Ink CaptionCorner(Ink colour);
int CaptionWidth(const std::string& text);
// The 5x5 font strip: codes 0..11 (digits, blank, dash).
const GlyphRows& TinyGlyph(int code);
// The small capitals of the panel subtitle: 5 wide, 6 high, 6-pixel pitch.
void DrawSubtitle(Canvas& c, const std::string& text, int x, int y, Ink colour);

// The logo capitals: the name in wide letters `h` rows high with strokes
// `stroke` thick, starting at x and spaced by `gaps` between letter bodies.
// `mask` receives 1 for letter pixels (same size as the canvas).
void LogoMask(std::vector<uint8_t>& mask, int maskWidth, int x, int y, int letterWidth,
              int h, int stroke, const int gaps[6]);

// Coverage of a pixel by a shape, sampled on a 4 x 4 grid: 0..16.
constexpr int kSamples = 16;
// Ring between two radii around (cx, cy), all in pixel units where pixel
// (i, j) spans [i, i+1) x [j, j+1).
int RingCoverage(int px, int py, double cx, double cy, double rIn, double rOut);
// Square of side `side` centred on (cx, cy), turned by `degrees`.
int SquareCoverage(int px, int py, double cx, double cy, double side, double degrees);
// Stroke of half-width `hw` along a polyline.
int StrokeCoverage(int px, int py, const std::vector<double>& xy, double hw);

// Bevelled frame `edge` pixels wide around the w x h box at (x, y) with
// rounded corners of radius `radius`: top edge a gradient top..topInner,
// sides from sideOuter to sideInner, bottom a light line above a dark rim.
struct FrameStyle {
  Ink top, topInner, sideOuter, sideInner, bottomLight, bottomLightEnd, rim;
};
void DrawFrame(Canvas& c, int x, int y, int w, int h, const FrameStyle& s);

// The dot hatch beside a block title, rows y..y+4 over x0..x1.
void DrawHatch(Canvas& c, int x0, int x1, int y);

// A sheet as the program stores it: a bottom-up palette DIB, and for each
// palette entry the recipe of its colour.
struct SheetDib {
  std::vector<uint8_t> dib;
  std::vector<Recipe> recipes;
};
// Packs the canvas with `paletteSize` entries of `bits` per pixel. Inks are
// numbered by first use, the ground first; aborts if the canvas has more
// inks than the palette holds.
SheetDib PackDib(const Canvas& c, int bits, int paletteSize);

// The painters, one per sheet.
Canvas PaintSmallGlyphs();
Canvas PaintLargeDigits();
Canvas PaintAnimation();
Canvas PaintStatusPanel();
Canvas PaintUnitPanel();
Canvas PaintButtons();
// The animation frame picture without the ring: logo and rule as they lie
// in the status panel's 42 x 42 animation place.
Canvas LogoUnderAnimation();
// Frame f (0..18) of the animation, 42 x 42.
Canvas AnimationFrame(int f);
