// Level bars and attack meters as runs of lines: only the lines whose colour
// changes are drawn, runs of one colour as one striped fill where offered.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

// Where a widget's lines lie: line j is the w x h box at (x + j dx, y + j dy),
// with a one-pixel step between neighbours; `colours` maps the cache's codes.
struct LineLayout {
  int x, y, w, h, dx, dy;
  const uint32_t* colours;  // [code], codes from 1 on
};
// Brings the lines from what `shown` says they show to `wanted` (codes; 0
// leaves a line as it is), drawing only the lines that change: a run of
// lines of one colour, with the steps between them of one known colour, as
// one striped fill where `s` offers them. `shown` becomes `wanted`.
void DrawLines(const Surface& s, uint8_t* shown, const uint8_t* wanted, int count, const LineLayout& at,
               uint8_t* stepsKnown, uint32_t* steps);
