#include <windows.h>

#include "app/placement.h"

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  AddWorkArea(reinterpret_cast<WorkAreaList*>(data),
              ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom},
              (info.dwFlags & MONITORINFOF_PRIMARY) != 0);
  return TRUE;
}

}  // namespace

Point32 ReachableOriginOnMonitors(Point32 stored, ClientRect strip) {
  WorkAreaList w;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&w));
  return ReachableOrigin(stored, strip, w.areas, w.count);
}
