// The refresh engine on Win32: the multimedia timer whose ticks take the
// snapshots, and the display thread that draws a frame after each one.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "gfx/images_win32.h"
#include "gfx/mirror_surface.h"
#include "link/snapshot_win32.h"
#include "panels/display_run.h"
#include "record/record_win32.h"

// The engine of one display run, made by the shell with the run and handed
// along: the timer reaches it through its user word, the display thread
// through its parameter. The main thread starts and stops the timer and the
// thread; a tick reads the timer id, the event and whether the thread runs.
struct RefreshEngine {
  DisplayRun* Run = nullptr;
  const WorkArea* Area = nullptr;       // mapped by every tick
  Recorder* Recording = nullptr;        // handed every tick
  const SheetImages* Sheets = nullptr;  // the frames copy from them
  // Set to 1 by the main thread once start-up is complete; never cleared.
  // The display thread draws nothing before.
  std::atomic<int32_t> StartupGate{0};
  std::atomic<UINT> RefreshTimerId{0};  // 0 while no timer runs
  UINT ActivePeriod = 0;
  std::atomic<HANDLE> RefreshEvent{nullptr};  // "ZORVANE_LVMT", auto-reset
  HWND DisplayWindow = nullptr;
  HANDLE DisplayThread = nullptr;
  std::atomic<int32_t> DisplayRunFlag{1};
  std::atomic<int32_t> DisplayThreadActive{0};
  // The timer thread's own: one timer thread runs every tick.
  uint32_t TickNumber = 0;            // ticks since start
  bool FirstSnapshotPending = true;   // until the first tick that maps the area
  // The display thread's own: what the frames last put on the window, so
  // that GDI is asked only for what changes. Each start of the thread begins
  // it anew.
  MirrorSurface WindowMirror;
};

// Refresh timer: the run's speed mode applied, then StartRefreshTimer.
void ApplySpeedMode(RefreshEngine* e);
void StartRefreshTimer(RefreshEngine* e);
void StopRefreshTimer(RefreshEngine* e);

// The refresh timer's periodic callback: everything one tick does, in order.
// `user` is the RefreshEngine.
void CALLBACK SnapshotTick(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

// Display thread. It starts the timer at the run's speed mode and draws at
// the run's zoom.
bool StartDisplayThread(RefreshEngine* e, HWND window);
void StopDisplayThread(RefreshEngine* e);
bool SetDisplayThreadPriority(RefreshEngine* e, int level);
DWORD WINAPI DisplayThreadMain(LPVOID parameter);
// Start-up is complete: the display thread may draw.
void OpenStartupGate(RefreshEngine* e);
