// Refresh timing values derived from the speed mode.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int LevelDecayEntries = 32;
extern const int32_t LevelDecayBase[LevelDecayEntries + 1];  // ends with 0

extern int32_t SpeedMode;          // 0 normal, else high-speed; fixed for the run
extern int32_t TimerPeriod;        // ms
extern int32_t TimerResolution;    // ms
extern int32_t HistoryDivider;
extern int32_t AnimationDelay;
extern int32_t LevelDecaySteps[LevelDecayEntries + 1];  // ends with 0

// The refresh period of `mode` in ms, before the display thread applies it.
inline int32_t TimerPeriodFor(int32_t mode) { return mode != 0 ? 16 : 32; }

// Sets the values of the table for `mode` and rebuilds LevelDecaySteps
// (the platform part of ApplySpeedMode then starts the refresh timer).
void ApplySpeedModeValues(int32_t mode);
