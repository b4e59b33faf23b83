// The status panel: play time, clock count, tempo, loops, sounding counts,
// animation, progress, loop lamp and the player's version.
#pragma once
#include <cstdint>
#include "gfx/surface.h"
#include "link/work_area.h"

// Expects LargeDigitsImage selected; leaves whichever sheet it selected last.
// Shows the header of `from`.
void DrawStatusPanel(const Surface& s, int x0, int y0, const WorkSnapshot& from = Snapshot);
