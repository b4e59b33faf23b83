// The status panel: play time, clock count, tempo, loops, sounding counts,
// animation, progress, loop lamp and the player's version.
#pragma once
#include <cstdint>

#include "base/palette.h"
#include "gfx/surface.h"
#include "link/work_area.h"
#include "panels/caches.h"

// What the panel reads of the frame and the run besides its own state.
struct StatusPass {
  const int32_t* SoundingCounts;  // [kind 1..3], as this frame's rows counted them
  uint32_t FrameCounter;          // frames drawn, this one included
  int32_t AnimationDelay;         // frames between two animation steps
  const uint8_t* VersionText;     // the player's, GlyphCodes ended by 0
  const Palette* Colours;
};

// Expects LargeDigitsImage selected; leaves whichever sheet it selected last.
// Shows the header of `from`.
void DrawStatusPanel(const Surface& s, StatusPanelState* panel, const StatusPass& pass, int x0, int y0,
                     const WorkSnapshot& from);
