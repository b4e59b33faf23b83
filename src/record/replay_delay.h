// The display delay in a replay: the window drew, at each tick, the
// snapshot that many ticks older than the one the tick recorded, and the
// oldest one it had while fewer had come. A replay keeps the last ones the
// same way, so a frame of the video is the picture the window showed.
#pragma once
#include <cstdint>
#include <vector>

#include "link/work_area.h"

struct ReplayDelay {
  std::vector<WorkSnapshot> Slots;  // ticks + 1, by number modulo their count
  uint32_t Seen = 0;
  uint32_t Ticks = 0;
};

// A delay of `ticks` (0: every tick draws its own snapshot). False when the
// memory cannot be had.
bool InitReplayDelay(ReplayDelay* d, uint32_t ticks);

// Takes the snapshot of the next recorded tick; returns the one the window
// drew at that tick, valid until the next call.
const WorkSnapshot& DelayedReplaySnapshot(ReplayDelay* d, const WorkSnapshot& newest);
