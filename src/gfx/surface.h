// The drawing seam: everything on the display is drawn through these four
// operations, so the same frame code can paint a window (GDI) or an image in
// memory (the reference renderer and the unit tests).
#pragma once
#include <cstdint>

// The six sprite sheets.
enum SheetId {
  SheetUnitPanel = 0,   // UnitPanelImage   342 x 700
  SheetStatusPanel,     // StatusPanelImage 232 x 700
  SheetAnimation,       // AnimationImage    44 x 798
  SheetLargeDigits,     // LargeDigitsImage 192 x 17
  SheetSmallGlyphs,     // SmallGlyphsImage 320 x 94
  SheetButton,          // ButtonImage      352 x 48 (bitmap resource 106)
  SheetCount
};

// Colours are 0x00BBGGRR, as the platform writes them.
struct Surface;

struct SurfaceOps {
  // Make `sheet` the source of the following copies; 0 when they will draw
  // nothing (the sheet could not be had), else 1.
  int (*SelectSheet)(void* ctx, int sheet);
  // Copy the w x h block at (sx, sy) of the selected sheet to (x, y).
  void (*CopyBlock)(void* ctx, int x, int y, int w, int h, int sx, int sy);
  // Fill the w x h rectangle whose top-left corner is (x, y).
  void (*FillRect)(void* ctx, int x, int y, int w, int h, uint32_t colour);
  void (*SetPixel)(void* ctx, int x, int y, uint32_t colour);
  // Optional (null when not offered): lines of `colour` `width` pixels
  // thick, vertical (`vertical` 1) from x on or horizontal from y on, at
  // every second step across the w x h rectangle. The steps between must
  // already show `other`; a surface may paint them with it in the same call.
  // A run of a level bar's or a meter's lines goes this way, as one call, on
  // the surface below the mirror; the mirror joins other such fills so too.
  void (*FillStripes)(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical,
                      int width);
  // Optional: the surface below this one, for widgets that know from caches
  // of their own exactly which pixels they change, on pixels nothing else of
  // the frames draws: they skip this surface's checks. Whatever was drawn here
  // before reaches the target first.
  Surface (*Direct)(void* ctx);
  // Optional: 1 when every pixel of the w x h box is known to show one
  // colour, and which; else 0.
  int (*Shows)(void* ctx, int x, int y, int w, int h, uint32_t* colour);
};

struct Surface {
  const SurfaceOps* ops;
  void* ctx;
};

inline int SurfaceSelect(const Surface& s, int sheet) { return s.ops->SelectSheet(s.ctx, sheet); }
inline void SurfaceCopy(const Surface& s, int x, int y, int w, int h, int sx, int sy) {
  s.ops->CopyBlock(s.ctx, x, y, w, h, sx, sy);
}
inline void SurfaceFill(const Surface& s, int x, int y, int w, int h, uint32_t colour) {
  s.ops->FillRect(s.ctx, x, y, w, h, colour);
}
inline bool SurfaceHasStripes(const Surface& s) { return s.ops->FillStripes != nullptr; }
inline void SurfaceFillStripes(const Surface& s, int x, int y, int w, int h, uint32_t colour, uint32_t other,
                               int vertical, int width) {
  s.ops->FillStripes(s.ctx, x, y, w, h, colour, other, vertical, width);
}
inline void SurfacePixel(const Surface& s, int x, int y, uint32_t colour) {
  s.ops->SetPixel(s.ctx, x, y, colour);
}
inline Surface SurfaceDirect(const Surface& s) { return s.ops->Direct ? s.ops->Direct(s.ctx) : s; }
inline bool SurfaceShows(const Surface& s, int x, int y, int w, int h, uint32_t* colour) {
  return s.ops->Shows != nullptr && s.ops->Shows(s.ctx, x, y, w, h, colour) != 0;
}

// Whether the window's surface draws stripes of `width`-pixel lines over
// `span` pixels from `start` (along the axis they step on) as one patterned
// call: from three lines on (below that one call per line is cheaper than the
// brush changes), where its 8-pixel pattern holds the width and the lines
// start on the pattern's grid. Otherwise it draws the lines one by one and
// leaves the steps between them as they are.
inline bool StripesAsOnePattern(int start, int span, int width) {
  return width > 0 && (span / width + 1) / 2 >= 3 && width <= 4 && 8 % (2 * width) == 0 && start % width == 0;
}
