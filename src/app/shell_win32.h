// What zorvane.exe keeps while it runs, and the entry points the platform
// files of the shell share.
#pragma once
#include <windows.h>

#include "app/window_logic.h"
#include "base/run_options.h"
#include "controls/commands.h"
#include "engine/refresh_win32.h"
#include "gfx/images_win32.h"
#include "link/snapshot_win32.h"
#include "panels/display_run.h"
#include "record/record_win32.h"

// Made by WinMain before the window, which holds it as its user data; lives
// until the process ends.
struct Shell {
  RunOptions Options;  // as the command line and the stored settings decided
  MainWindowState WindowState{};
  ChannelMenuState ChannelMenu{};
  bool FirstActivation = true;
  SheetImages Images;
  WorkArea Area;
  Recorder Recording;
  DisplayRun Run;
  RefreshEngine Engine;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT DockMessage = WM_USER + 101;  // 1125
