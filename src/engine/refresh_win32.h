// The refresh engine on Win32: the multimedia timer that takes snapshots and
// the display thread that draws a frame after each one.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

// Set to 1 by the main thread once start-up is complete; never cleared.
// The display thread draws nothing before.
extern std::atomic<int32_t> StartupGate;

// Refresh timer. RefreshTimerId is 0 while none runs.
extern std::atomic<UINT> RefreshTimerId;
extern UINT ActivePeriod;
void ApplySpeedMode(int32_t mode);  // timing values, then StartRefreshTimer
void StartRefreshTimer();
void StopRefreshTimer();

// Display thread.
extern std::atomic<HANDLE> RefreshEvent;  // "ZORVANE_LVMT", auto-reset; read by timer ticks
extern HWND DisplayWindow;
extern std::atomic<int32_t> DisplayRunFlag;
extern std::atomic<int32_t> DisplayThreadActive;
bool StartDisplayThread(HWND window);
void StopDisplayThread();
bool SetDisplayThreadPriority(int level);
DWORD WINAPI DisplayThreadMain(LPVOID parameter);
