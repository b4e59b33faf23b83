/*
 * Lists the monitors through the Win32 enumeration, gathers their work areas in a list on the
 * stack, and leaves the choice of origin to the neutral placement code.
 */
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "app/placement.h"

static_assert(sizeof(MonitorFacts) == sizeof(MONITORINFO), "MonitorFacts is laid out as MONITORINFO");
static_assert(offsetof(MonitorFacts, Monitor) == offsetof(MONITORINFO, rcMonitor), "rcMonitor");
static_assert(offsetof(MonitorFacts, Work) == offsetof(MONITORINFO, rcWork), "rcWork");
static_assert(offsetof(MonitorFacts, Flags) == offsetof(MONITORINFO, dwFlags), "dwFlags");
static_assert(MonitorPrimaryFlag == MONITORINFOF_PRIMARY, "the primary's flag");

namespace {

BOOL CALLBACK EnumMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // A monitor that cannot be described is passed over; returning TRUE lets the enumeration go on
  // to the next.
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  MonitorFacts facts;
  // The whole-struct copy relies on the asserts above: a differing size or offset would misplace
  // the fields.
  std::memcpy(&facts, &info, sizeof facts);
  AddMonitorArea(reinterpret_cast<WorkAreaList*>(data), facts);
  return TRUE;
}

}  // namespace

Point32 ReachableOriginOnMonitors(Point32 stored, ClientRect strip) {
  WorkAreaList w;
  EnumDisplayMonitors(nullptr, nullptr, EnumMonitor, reinterpret_cast<LPARAM>(&w));
  return ReachableOrigin(stored, strip, w.areas, w.count);
}
