// The display's geometry in its own pixels (before any zoom), shared by the
// layout, the hit tests and the window.
#pragma once
#include <cstdint>

struct Point32 {
  int32_t x, y;
};
struct ClientRect {
  int32_t left, top, right, bottom;  // inside: left <= x < right, top <= y < bottom
};
inline bool RectContains(const ClientRect& r, int32_t x, int32_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

constexpr int UnitWidth = 342;
constexpr int StatusPanelWidth = 232;
constexpr int WindowHeight = 700;
constexpr int MaxUnits = 4;

inline int32_t WindowWidthFor(int32_t units) { return units * UnitWidth + StatusPanelWidth; }
// The window in screen pixels: every display pixel a zoom x zoom block.
inline int32_t ZoomedWindowWidth(int32_t units, int32_t zoom) { return zoom * WindowWidthFor(units); }
inline int32_t ZoomedWindowHeight(int32_t zoom) { return zoom * WindowHeight; }

// Channel rows: 16 to a keyboard unit, one under the other.
constexpr int RowsPerUnit = 16;
constexpr int RowLeft = 9;  // from the unit's left edge
constexpr int FirstRowY = 19;
constexpr int RowPitch = 35;
constexpr int RowWidth = 327;
constexpr int RowHeight = RowPitch;

// A client point of the zoomed window in the display's own pixels. Points
// left of or above the window stay negative, so they never land in the
// corner box or the drag strip.
inline Point32 LogicalPoint(Point32 client, int32_t zoom) {
  if (zoom <= 1) return client;
  auto down = [zoom](int32_t v) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); };
  return Point32{down(client.x), down(client.y)};
}

// Mouse positions arrive as signed 16-bit halves of lParam.
inline Point32 MousePoint(uint32_t lParam) {
  return Point32{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>(lParam >> 16)};
}
