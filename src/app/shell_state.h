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

// Every display pixel is shown as a DisplayZoom x DisplayZoom block (1..4).
// Set before the window and the sheets exist; fixed for the run.
extern int32_t DisplayZoom;
extern bool DisplayZoomGiven;  // by the command line, which wins over the store
// The window in screen pixels.
inline int32_t ZoomedWindowWidth(int32_t units) { return DisplayZoom * WindowWidthFor(units); }
inline int32_t ZoomedWindowHeight() { return DisplayZoom * WindowHeight; }

// How far behind the player the display runs, in ms (0..1000); fixed for the run.
constexpr int32_t MaxDisplayDelayMs = 1000;
extern int32_t DisplayDelayMs;
extern bool DisplayDelayGiven;  // by the command line, which wins over the store

struct Point32 {
  int32_t x, y;
};
struct ClientRect {
  int32_t left, top, right, bottom;  // inside: left <= x < right, top <= y < bottom
};
inline bool RectContains(const ClientRect& r, int32_t x, int32_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// The stored window origin (settings), defaults (16, 16).
extern Point32 DisplayPosition;
