// What the widgets of a row share during one frame: the frame's inputs and
// counts, and the line caches checked against drawing done elsewhere. Both
// the rows and the history and meter reach it from here.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/palette.h"
#include "base/timing.h"
#include "panels/caches.h"
#include "panels/keyboard.h"

// What every row of one frame reads besides its own cache and record, and
// the frame's counts it adds to.
struct RowPass {
  const KeyboardColouring* Keys;
  const Palette* Colours;
  const SpeedTiming* Timing;
  uint32_t FrameCounter;    // frames drawn before this one
  int32_t* SoundingCounts;  // [kind 1..3], counted by DrawChannelRow
  RowLineCaches* Lines;     // the level bars' and meters' lines
  const std::atomic<uint32_t>* DrawnElsewhere;
};

// The line cache of `channel`, forgotten first if something else drew on the
// window since the lines were last checked.
RowLineCache& CheckedLines(const RowPass& pass, int channel);
