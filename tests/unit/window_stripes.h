// Stripes drawn on a pixel surface as the window's surface draws them
// (StripesAsOnePattern). Shared by the mirror's unit tests and its fuzz target.
#pragma once
#include <algorithm>
#include <cstdint>

#include "gfx/surface.h"

inline void StripesAsTheWindowDraws(const Surface& s, int x, int y, int w, int h, uint32_t colour, uint32_t other,
                                    int vertical, int width) {
  if (w <= 0 || h <= 0 || width <= 0) return;
  const int span = vertical ? w : h;
  if (StripesAsOnePattern(vertical ? x : y, span, width))
    return SurfaceFillStripes(s, x, y, w, h, colour, other, vertical, width);
  for (int at = 0; at < span; at += 2 * width)
    if (vertical)
      SurfaceFill(s, x + at, y, std::min(width, w - at), h, colour);
    else
      SurfaceFill(s, x, y + at, w, std::min(width, h - at), colour);
}
