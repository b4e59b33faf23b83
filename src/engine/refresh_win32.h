// The refresh engine on Win32: the multimedia timer whose ticks take the
// snapshots, and the display thread that draws a frame after each one.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

// The engine's running state, shared by the main, timer and display threads.
// The main thread starts and stops the timer and the thread; a tick reads the
// timer id, the event and whether the thread runs.
struct RefreshState {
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
  int32_t Zoom = 1;  // the frames are drawn at; fixed for the run
};
extern RefreshState Refresh;

// Refresh timer.
void ApplySpeedMode(int32_t mode);  // timing values, then StartRefreshTimer
void StartRefreshTimer();
void StopRefreshTimer();

// The refresh timer's periodic callback: everything one tick does, in order.
void CALLBACK SnapshotTick(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

// Display thread. It starts the timer at the speed mode StartDisplayRun set;
// the zoom is the run's, given once before the first start.
void SetDisplayZoom(int32_t zoom);
bool StartDisplayThread(HWND window);
void StopDisplayThread();
bool SetDisplayThreadPriority(int level);
DWORD WINAPI DisplayThreadMain(LPVOID parameter);
// Start-up is complete: the display thread may draw.
void OpenStartupGate();
