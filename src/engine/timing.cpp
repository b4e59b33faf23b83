/*
 * Holds the refresh timing values and switches them between a normal and a high-speed set. The
 * initial values equal those of mode 0.
 */
#include "engine/timing.h"

const int32_t LevelDecayBase[LevelDecayEntries + 1] = {
    12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 4, 4, 3, 3, 3, 3,
    2,  2,  2,  2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0};

int32_t SpeedMode = 0;
int32_t TimerPeriod = 32;
int32_t TimerResolution = 4;
int32_t HistoryDivider = 2;
int32_t AnimationDelay = 1;
int32_t LevelDecaySteps[LevelDecayEntries + 1] = {
    6, 5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};

void ApplySpeedModeValues(int32_t mode) {
  int32_t divisor;
  if (mode != 0) {
    TimerPeriod = 16;
    TimerResolution = 2;
    HistoryDivider = 4;
    AnimationDelay = 2;
    divisor = 1;
  } else {
    TimerPeriod = 32;
    TimerResolution = 4;
    HistoryDivider = 2;
    AnimationDelay = 1;
    divisor = 2;
  }
  SpeedMode = mode;
  // Stops at the base table's closing 0, so LevelDecaySteps keeps its own.
  for (int level = 0; LevelDecayBase[level] != 0; ++level) {
    // Normal mode halves the steps because its period is twice as long: 12 steps of 16 ms and 6 of
    // 32 ms both last 192 ms.
    const int32_t q = LevelDecayBase[level] / divisor;
    LevelDecaySteps[level] = q != 0 ? q : 1;  // a level never decays in zero frames
  }
}
