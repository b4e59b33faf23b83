/*
 * Gives the shell's process-wide values their starting state before anything changes them.
 */
#include "app/shell_state.h"

std::atomic<int32_t> UnitCount{2};
Point32 DisplayPosition{16, 16};
int32_t DisplayZoom = 1;
bool DisplayZoomGiven = false;
int32_t DisplayDelayMs = 0;
bool DisplayDelayGiven = false;
