// Refresh timing values derived from the speed mode.
#pragma once
#include <cstdint>

constexpr int LevelDecayEntries = 32;
extern const int32_t LevelDecayBase[LevelDecayEntries + 1];  // ends with 0

// The values of the speed mode in force, part of a display run. Written by
// ApplySpeedModeValues when the run starts; read by the tick and the frames.
struct SpeedTiming {
  int32_t SpeedMode;        // 0 normal, else high-speed; fixed for the run
  int32_t TimerPeriod;      // ms
  int32_t TimerResolution;  // ms
  int32_t HistoryDivider;
  int32_t AnimationDelay;
  int32_t LevelDecaySteps[LevelDecayEntries + 1];  // ends with 0
};
// The refresh period of `mode` in ms, before the display thread applies it.
inline int32_t TimerPeriodFor(int32_t mode) { return mode != 0 ? 16 : 32; }

// Sets the values of the table for `mode` and rebuilds LevelDecaySteps
// (the platform part of ApplySpeedMode then starts the refresh timer).
void ApplySpeedModeValues(SpeedTiming* timing, int32_t mode);
