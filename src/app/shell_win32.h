// Win32 handles and entry points shared by the platform files.
#pragma once
#include <windows.h>
#include <cstdint>

extern HINSTANCE Instance;
extern HWND MainWindow;
extern int32_t WindowWidth;
extern HANDLE WorkMapping;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT DockMessage = WM_USER + 101;  // 1125
