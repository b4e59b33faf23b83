// Entry points the platform files of the shell share.
#pragma once
#include <windows.h>

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT DockMessage = WM_USER + 101;  // 1125
