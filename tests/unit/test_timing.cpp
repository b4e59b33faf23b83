/*
 * Puts one SpeedTiming through high-speed, normal, a third mode and normal again, comparing its
 * settings and whole decay table with literal values after each switch. The object is reused, so a
 * value left over from the mode before shows as a mismatch.
 */
#include <gtest/gtest.h>

#include "base/timing.h"

namespace {

TEST(SpeedTiming, BothModes) {
  const struct {
    int32_t mode;
    int32_t period, resolution, historyDivider, animationDelay;
    int32_t steps[LevelDecayEntries + 1];
  } modes[] = {
      {0, 32, 4, 2, 1, {6, 5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {1, 16, 2, 4, 2, {12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {-3, 16, 2, 4, 2, {12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
  };
  // High-speed first, so normal mode must rebuild every entry.
  SpeedTiming timing{};
  // Index 2 is mode -3: it expects the numbers of mode 1, but SpeedMode kept as -3.
  for (int order : {1, 0, 2, 0}) {
    const auto& m = modes[order];
    ApplySpeedModeValues(&timing, m.mode);
    EXPECT_EQ(timing.SpeedMode, m.mode);
    EXPECT_EQ(timing.TimerPeriod, m.period) << m.mode;
    EXPECT_EQ(timing.TimerResolution, m.resolution) << m.mode;
    EXPECT_EQ(timing.HistoryDivider, m.historyDivider) << m.mode;
    EXPECT_EQ(timing.AnimationDelay, m.animationDelay) << m.mode;
    for (int l = 0; l <= LevelDecayEntries; ++l) EXPECT_EQ(timing.LevelDecaySteps[l], m.steps[l]) << m.mode << " entry " << l;
  }
}

}  // namespace
