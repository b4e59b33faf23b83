// Process-wide values of the application shell that other subsystems read.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int UnitWidth = 342;
constexpr int StatusPanelWidth = 232;
constexpr int WindowHeight = 700;

// Keyboard units shown, 1..4. Written by the main thread only while the
// display thread is stopped; read by the timer and display threads.
extern std::atomic<int32_t> UnitCount;

inline int32_t WindowWidthFor(int32_t units) { return units * UnitWidth + StatusPanelWidth; }
