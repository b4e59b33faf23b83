#include "panels/lines.h"

namespace {

// The colour all steps between the widget's `count` lines show, if one is
// known: asked once into `colour`, then kept until the lines are forgotten.
bool StepColour(const Surface& s, int count, const LineLayout& at, uint8_t* known, uint32_t* colour) {
  if (*known == 0) {
    *known = 2;
    uint32_t first = 0;
    bool same = true;
    for (int j = 0; j + 1 < count && same; ++j) {
      // The step after line j: one pixel past it along the axis the lines step on.
      const int x = at.x + j * at.dx + (at.dx > 0 ? at.w : at.dx < 0 ? -1 : 0);
      const int y = at.y + j * at.dy + (at.dy > 0 ? at.h : at.dy < 0 ? -1 : 0);
      uint32_t c = 0;
      same = SurfaceShows(s, x, y, at.dx != 0 ? 1 : at.w, at.dy != 0 ? 1 : at.h, &c) && (j == 0 || c == first);
      first = c;
    }
    if (same) {
      *known = 1;
      *colour = first;
    }
  }
  return *known == 1;
}

}  // namespace

void DrawLines(const Surface& s, uint8_t* shown, const uint8_t* wanted, int count, const LineLayout& at,
               uint8_t* stepsKnown, uint32_t* steps) {
  const Surface direct = SurfaceDirect(s);
  for (int j = 0; j < count;) {
    const uint8_t code = wanted[j];
    if (code == 0 || code == shown[j]) {
      ++j;
      continue;
    }
    // From this line to the last one that changes among those that follow
    // wanting the same colour; the ones between that already show it cost
    // nothing more in a striped fill.
    int last = j, changes = 1;
    for (int k = j + 1; k < count && wanted[k] == code; ++k)
      if (shown[k] != code) {
        last = k;
        ++changes;
      }
    const uint32_t colour = at.colours[code];
    if (changes > 1 && SurfaceHasStripes(direct) && StepColour(s, count, at, stepsKnown, steps)) {
      const int n = last - j;  // steps
      const int x0 = at.x + (at.dx < 0 ? last : j) * at.dx, y0 = at.y + (at.dy < 0 ? last : j) * at.dy;
      const int w = at.dx != 0 ? 2 * n + at.w : at.w, h = at.dy != 0 ? 2 * n + at.h : at.h;
      SurfaceFillStripes(direct, x0, y0, w, h, colour, *steps, at.dx != 0 ? 1 : 0, at.dx != 0 ? at.w : at.h);
    } else {
      for (int k = j; k <= last; ++k)
        if (shown[k] != code) SurfaceFill(direct, at.x + k * at.dx, at.y + k * at.dy, at.w, at.h, colour);
    }
    for (int k = j; k <= last; ++k) shown[k] = code;
    j = last + 1;
  }
}
