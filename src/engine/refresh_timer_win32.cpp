#include <windows.h>
#include <mmsystem.h>

#include "base/timing.h"
#include "engine/refresh_win32.h"

RefreshState Refresh;

void ApplySpeedMode(int32_t mode) {
  ApplySpeedModeValues(mode);
  StartRefreshTimer();
}

void StartRefreshTimer() {
  if (Refresh.RefreshTimerId.load() != 0) StopRefreshTimer();
  const UINT period = static_cast<UINT>(Timing.TimerPeriod);
  if (timeBeginPeriod(period) != TIMERR_NOERROR) return;
  Refresh.ActivePeriod = period;
  const UINT resolution = static_cast<UINT>(Timing.TimerResolution);
  // A synchronous kill waits for a tick in progress, so none outlives the stop
  // (the display thread and the work area go right after); a winmm without
  // the flag refuses it, and then the plain periodic timer is all there is.
  UINT id = timeSetEvent(period, resolution, SnapshotTick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  if (id == 0) id = timeSetEvent(period, resolution, SnapshotTick, 0, TIME_PERIODIC);
  // Without a timer nothing would ever end the period request.
  if (id == 0) timeEndPeriod(period);
  Refresh.RefreshTimerId.store(id);
}

void StopRefreshTimer() {
  const UINT id = Refresh.RefreshTimerId.load();
  if (id == 0) return;
  timeEndPeriod(Refresh.ActivePeriod);
  timeKillEvent(id);
  Refresh.RefreshTimerId.store(0);
}
