// Entry points the platform files of the shell share.
#pragma once
#include <windows.h>

#include "record/record_win32.h"

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT DockMessage = WM_USER + 101;  // 1125

// What a recording started now records of the run.
RecordRun RecordRunNow();
