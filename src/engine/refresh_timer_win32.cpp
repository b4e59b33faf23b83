#include <windows.h>
#include <mmsystem.h>

#include "base/timing.h"
#include "engine/refresh_win32.h"

void ApplySpeedMode(RefreshEngine* e) {
  SpeedTiming& t = e->Run->Timing;
  ApplySpeedModeValues(&t, t.SpeedMode);
  StartRefreshTimer(e);
}

void StartRefreshTimer(RefreshEngine* e) {
  if (e->RefreshTimerId.load() != 0) StopRefreshTimer(e);
  const SpeedTiming& t = e->Run->Timing;
  const UINT period = static_cast<UINT>(t.TimerPeriod);
  if (timeBeginPeriod(period) != TIMERR_NOERROR) return;
  e->ActivePeriod = period;
  const UINT resolution = static_cast<UINT>(t.TimerResolution);
  const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(e);
  // A synchronous kill waits for a tick in progress, so none outlives the stop
  // (the display thread and the work area go right after); a winmm without
  // the flag refuses it, and then the plain periodic timer is all there is.
  UINT id = timeSetEvent(period, resolution, SnapshotTick, user, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  if (id == 0) id = timeSetEvent(period, resolution, SnapshotTick, user, TIME_PERIODIC);
  // Without a timer nothing would ever end the period request.
  if (id == 0) timeEndPeriod(period);
  e->RefreshTimerId.store(id);
}

void StopRefreshTimer(RefreshEngine* e) {
  const UINT id = e->RefreshTimerId.load();
  if (id == 0) return;
  timeEndPeriod(e->ActivePeriod);
  timeKillEvent(id);
  e->RefreshTimerId.store(0);
}
