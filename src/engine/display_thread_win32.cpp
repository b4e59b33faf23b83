#include <windows.h>

#include "engine/frame.h"
#include "engine/refresh_win32.h"
#include "engine/timing.h"
#include "app/shell_state.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/images_win32.h"
#include "gfx/mirror_surface.h"
#include "gfx/zoom_surface.h"
#include "panels/layout.h"

std::atomic<int32_t> StartupGate{0};
std::atomic<HANDLE> RefreshEvent{nullptr};
HWND DisplayWindow = nullptr;
std::atomic<int32_t> DisplayRunFlag{1};
std::atomic<int32_t> DisplayThreadActive{0};

namespace {

HANDLE DisplayThread = nullptr;

// What the frames last put on the window, so that GDI is asked only for
// what changes. Display thread only; each start of the thread begins anew.
MirrorSurface WindowMirror;

// One frame straight onto the window; the memory DC only holds the sheet
// the copies come from.
void DrawOneFrame() {
  HDC window = GetDC(DisplayWindow);
  if (window == nullptr) return;
  GdiSurface gdi;
  if (OpenGdiSurface(&gdi, window)) {
    // DrawFrame selects SmallGlyphsImage first thing. A stop ends it between
    // rows; what the mirror holds back, the sheet and both DCs still go below.
    // The mirror works in the frame's own pixels, above the zoom.
    ZoomSurface zoom;
    DrawFrame(MirrorSurfaceOver(&WindowMirror, ZoomedSurface(&zoom, GdiSurfaceOf(&gdi), DisplayZoom)), &DisplayRunFlag);
    FlushMirror(&WindowMirror);
    CloseGdiSurface(&gdi);
  }
  ReleaseDC(DisplayWindow, window);
}

}  // namespace

DWORD WINAPI DisplayThreadMain(LPVOID) {
  ApplySpeedMode(SpeedMode);

  HDC dc = GetDC(DisplayWindow);
  ResetDisplayCaches();
  InitMirror(&WindowMirror, WindowWidthFor(UnitCount.load()), WindowHeight, FrameSheetPixels(), &WindowDrawnElsewhere);
  SetMirrorBackground(&WindowMirror, PaintBackground);
  if (dc != nullptr) ReleaseDC(DisplayWindow, dc);

  for (;;) {
    // A message-aware wait that takes no messages: on Windows it is the plain
    // wait, and under Wine it is what shows the last frame's pixels on screen
    // (Wine flushes window surfaces when a thread waits this way), so a still
    // display does not stay stale until the main thread handles a message.
    HANDLE event = RefreshEvent.load();
    MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, 0);
    if (DisplayRunFlag.load() == 0) return 0;
    if (StartupGate.load() == 0) continue;
    DrawOneFrame();
  }
}

bool StartDisplayThread(HWND window) {
  if (DisplayThread != nullptr) StopDisplayThread();
  DisplayWindow = window;
  DisplayRunFlag.store(1);
  RefreshEvent.store(CreateEventA(nullptr, FALSE, FALSE, "ZORVANE_LVMT"));
  if (RefreshEvent.load() == nullptr) return false;
  DisplayThread = CreateThread(nullptr, 0, DisplayThreadMain, nullptr, 0, nullptr);
  if (DisplayThread == nullptr) return false;
  SetDisplayThreadPriority(4);
  DisplayThreadActive.store(1);
  return true;
}

void StopDisplayThread() {
  if (DisplayThread == nullptr) return;
  DisplayRunFlag.store(0);
  SetEvent(RefreshEvent.load());
  // No time limit, and never a kill: a thread killed mid-frame would keep a
  // sheet selected in its memory DC for good (its glyphs blank from then on)
  // and could hold a heap or GDI lock. The frame looks at the run flag before
  // every row, and nothing on this thread waits for the main thread, so it
  // ends within one row.
  WaitForSingleObject(DisplayThread, INFINITE);
  // Cleared before the event is closed, so later ticks no longer signal it.
  DisplayThreadActive.store(0);
  CloseHandle(RefreshEvent.exchange(nullptr));
  CloseHandle(DisplayThread);
  DisplayThread = nullptr;
}

bool SetDisplayThreadPriority(int level) {
  if (DisplayThread == nullptr) return true;
  int priority;
  switch (level) {
    case 1: priority = THREAD_PRIORITY_LOWEST; break;
    case 2: priority = THREAD_PRIORITY_BELOW_NORMAL; break;
    case 3: priority = THREAD_PRIORITY_NORMAL; break;
    case 4: priority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case 5: priority = THREAD_PRIORITY_HIGHEST; break;
    default: priority = THREAD_PRIORITY_IDLE; break;
  }
  return SetThreadPriority(DisplayThread, priority) != 0;
}
