#include <windows.h>
#include <mmsystem.h>

#include "engine/refresh_win32.h"
#include "engine/timing.h"
#include "link/snapshot_win32.h"

std::atomic<UINT> RefreshTimerId{0};
UINT ActivePeriod = 0;

void ApplySpeedMode(int32_t mode) {
  ApplySpeedModeValues(mode);
  StartRefreshTimer();
}

void StartRefreshTimer() {
  if (RefreshTimerId.load() != 0) StopRefreshTimer();
  const UINT period = static_cast<UINT>(TimerPeriod);
  if (timeBeginPeriod(period) != TIMERR_NOERROR) return;
  ActivePeriod = period;
  const UINT resolution = static_cast<UINT>(TimerResolution);
  // A synchronous kill waits for a tick in progress, so none outlives the stop
  // (the display thread and the work area go right after); a winmm without
  // the flag refuses it, and then the plain periodic timer is all there is.
  UINT id = timeSetEvent(period, resolution, SnapshotTick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  if (id == 0) id = timeSetEvent(period, resolution, SnapshotTick, 0, TIME_PERIODIC);
  // Without a timer nothing would ever end the period request.
  if (id == 0) timeEndPeriod(period);
  RefreshTimerId.store(id);
}

void StopRefreshTimer() {
  const UINT id = RefreshTimerId.load();
  if (id == 0) return;
  timeEndPeriod(ActivePeriod);
  timeKillEvent(id);
  RefreshTimerId.store(0);
}
