// One frame of the display thread, from zeroing the sounding counts to the
// status panel, drawn through the surface seam.
#pragma once
#include <atomic>
#include <cstdint>

#include "gfx/surface.h"
#include "link/work_area.h"
#include "panels/display_run.h"
#include "panels/rows.h"

// Draws one frame of `run` showing `shown` onto `s`. Applies a cache reset
// asked for by the main thread first, so a reset never lands in the middle
// of a frame. When `goOn` is given and reads 0 before a row, the frame ends
// there, with every row drawn so far complete and nothing after it touched:
// a stopping display thread then finishes within one row. Such a frame is
// not counted. Returns whether the frame was drawn to its end.
bool DrawFrame(DisplayRun& run, const Surface& s, const WorkSnapshot& shown,
               const std::atomic<int32_t>* goOn = nullptr);

// What the rows of the frame about to be drawn share.
RowPass RowPassOf(DisplayRun& run);

// Called by the main thread (paint handling): the next frame starts with a
// full cache reset. Also notes the window as drawn elsewhere.
void RequestDisplayCacheReset(DisplayState* d);
