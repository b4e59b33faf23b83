/*
 * Fills in a run's refresh timing for a speed mode: fixed periods and dividers, then decay steps
 * cut from one base table.
 */
#include "base/timing.h"

const int32_t LevelDecayBase[LevelDecayEntries + 1] = {
    12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 4, 4, 3, 3, 3, 3,
    2,  2,  2,  2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0};

void ApplySpeedModeValues(SpeedTiming* timing, int32_t mode) {
  int32_t divisor;
  SpeedTiming& t = *timing;
  if (mode != 0) {
    t.TimerPeriod = 16;
    t.TimerResolution = 2;
    t.HistoryDivider = 4;
    t.AnimationDelay = 2;
    divisor = 1;
  } else {
    t.TimerPeriod = 32;
    t.TimerResolution = 4;
    t.HistoryDivider = 2;
    t.AnimationDelay = 1;
    divisor = 2;
  }
  t.SpeedMode = mode;
  // The base table's closing 0 ends the loop.
  for (int level = 0; LevelDecayBase[level] != 0; ++level) {
    // Integer division: with divisor 2, base 5 gives 2 and base 1 gives 0, raised to 1 below.
    const int32_t q = LevelDecayBase[level] / divisor;
    t.LevelDecaySteps[level] = q != 0 ? q : 1;  // a level never decays in zero frames
  }
  t.LevelDecaySteps[LevelDecayEntries] = 0;
}
