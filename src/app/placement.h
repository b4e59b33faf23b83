// Where the window opens: a stored origin is kept while the window can still
// be dragged from a monitor's work area, and otherwise moved the least that
// makes it so.
#pragma once
#include <cstdint>

#include "base/geometry.h"

// A monitor's work area, in screen pixels.
using ScreenRect = ClientRect;

// How much of the drag strip must lie in a work area for the mouse to find it.
constexpr int32_t MinReachableStrip = 64;

inline ClientRect ScaledRect(ClientRect r, int32_t zoom) {
  return ClientRect{r.left * zoom, r.top * zoom, r.right * zoom, r.bottom * zoom};
}

// The origin to open the window at, for the drag strip `strip` in window
// pixels: `stored` itself when a piece of the strip at least
// MinReachableStrip wide, at the strip's full height, lies in one of the
// `count` work areas; else the nearest origin at which one does (the first
// area wins a tie, so list the primary monitor first). With no area that can
// hold such a piece, `stored` as it is.
Point32 ReachableOrigin(Point32 stored, ClientRect strip, const ScreenRect* areas, int count);

// The work areas of the monitors in the order ReachableOrigin weighs them:
// the primary monitor's first (it wins a tie), then the others as they were
// listed. A list that is full keeps the primary and drops later monitors.
struct WorkAreaList {
  static constexpr int Max = 16;
  ScreenRect areas[Max];
  int count = 0;
};
void AddWorkArea(WorkAreaList* list, ScreenRect area, bool primary);

// A monitor as the system describes it, laid out as the Win32 MONITORINFO is
// (placement_win32.cpp copies that whole), so that which monitor is the
// primary is read here, where a test can see it.
struct MonitorFacts {
  uint32_t Size;
  ScreenRect Monitor;
  ScreenRect Work;
  uint32_t Flags;
};
constexpr uint32_t MonitorPrimaryFlag = 1;  // MONITORINFOF_PRIMARY

// AddWorkArea with the monitor's work area, the primary as its Flags tell.
void AddMonitorArea(WorkAreaList* list, const MonitorFacts& monitor);

// ReachableOrigin over the monitors' work areas (placement_win32.cpp).
Point32 ReachableOriginOnMonitors(Point32 stored, ClientRect strip);
