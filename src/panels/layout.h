// Where everything lies for the unit count in force: the row and meter
// origins, the buttons and the drag strip.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/geometry.h"

struct ButtonBarState;
struct ChannelRowCache;

// Written by LayoutUnits on the main thread, only while the display thread is
// stopped; UnitCount is read by the timer and display threads too.
struct DisplayLayout {
  std::atomic<int32_t> UnitCount{2};  // keyboard units shown, 1..4
  ClientRect DragStrip{0, 0, 2 * UnitWidth, 18};
};

// Lays out `units` units: UnitCount, the origins of the rows and meters in
// `rows` (64 caches), the buttons (PlaceButtons) and the DragStrip.
void PlaceUnits(DisplayLayout* layout, ChannelRowCache* rows, ButtonBarState* bar, int32_t units);
