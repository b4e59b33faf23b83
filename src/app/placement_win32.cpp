/*
 * Gathers the monitors' work areas through a Win32 enumeration callback into a fixed list on the
 * caller's stack, then leaves the choice of origin to ReachableOrigin.
 */
#include <windows.h>

#include "app/placement.h"

namespace {

constexpr int MaxMonitors = 16;

struct WorkAreas {
  ScreenRect areas[MaxMonitors];
  int count;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  WorkAreas* w = reinterpret_cast<WorkAreas*>(data);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // TRUE keeps the enumeration going, so a full list or a failed query drops this monitor alone.
  if (w->count == MaxMonitors || !GetMonitorInfoA(monitor, &info)) return TRUE;
  const ScreenRect area{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  // The primary monitor first: it wins when two are equally near.
  if (info.dwFlags & MONITORINFOF_PRIMARY) {
    // Shifts from the end so no entry is overwritten before it is copied.
    for (int i = w->count; i > 0; --i) w->areas[i] = w->areas[i - 1];
    w->areas[0] = area;
  } else {
    w->areas[w->count] = area;
  }
  ++w->count;
  return TRUE;
}

}  // namespace

Point32 ReachableOriginOnMonitors(Point32 stored, ClientRect strip) {
  WorkAreas w = {};
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&w));
  return ReachableOrigin(stored, strip, w.areas, w.count);
}
