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

// A layout of other rows than the window's own, for a replay that shows
// only some of them: place i shows the window's channel Channels[i], and
// the places from Count on are empty rows.
struct RowMap {
  int32_t Count = 0;
  uint8_t Channels[MaxChannels] = {};
};

// `shown` as the places of `map` see it: place i holds the kind, number,
// mask and record of channel Channels[i]; the header stays as it is.
void MapRows(const WorkSnapshot& shown, const RowMap& map, WorkSnapshot* out);

// DrawFrame with the rows of `map` in the places laid out. A place whose
// channel the window did not show (windowChannels and above) is left as it
// is, as the window left that channel; the status panel counts the sounding
// channels the window showed, as the window did, not the places.
void DrawMappedFrame(DisplayRun& run, const Surface& s, const WorkSnapshot& shown, const RowMap& map,
                     int32_t windowChannels);

// What the rows of the frame about to be drawn share.
RowPass RowPassOf(DisplayRun& run);

// Called by the main thread (paint handling): the next frame starts with a
// full cache reset. Also notes the window as drawn elsewhere.
void RequestDisplayCacheReset(DisplayState* d);
