#include <windows.h>

#include "base/geometry.h"
#include "base/timing.h"
#include "engine/refresh_win32.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/images_win32.h"
#include "gfx/mirror_surface.h"
#include "gfx/zoom_surface.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/frame.h"
#include "panels/layout.h"

namespace {

// What the frames last put on the window, so that GDI is asked only for
// what changes. Display thread only; each start of the thread begins anew.
MirrorSurface WindowMirror;

// One frame straight onto the window; the memory DC only holds the sheet
// the copies come from.
void DrawOneFrame() {
  HDC window = GetDC(Refresh.DisplayWindow);
  if (window == nullptr) return;
  GdiSurface gdi;
  if (OpenGdiSurface(&gdi, window)) {
    // DrawFrame selects Images.SmallGlyphsImage first thing. A stop ends it between
    // rows; what the mirror holds back, the sheet and both DCs still go below.
    // The mirror works in the frame's own pixels, above the zoom.
    ZoomSurface zoom;
    DrawFrame(MirrorSurfaceOver(&WindowMirror, ZoomedSurface(&zoom, GdiSurfaceOf(&gdi), Refresh.Zoom)),
              &Refresh.DisplayRunFlag);
    FlushMirror(&WindowMirror);
    CloseGdiSurface(&gdi);
  }
  ReleaseDC(Refresh.DisplayWindow, window);
}

}  // namespace

DWORD WINAPI DisplayThreadMain(LPVOID) {
  ApplySpeedMode(Timing.SpeedMode);

  HDC dc = GetDC(Refresh.DisplayWindow);
  ResetDisplayCaches();
  InitMirror(&WindowMirror, WindowWidthFor(Layout.UnitCount.load()), WindowHeight, FrameSheetPixels(),
             &Display.WindowDrawnElsewhere);
  SetMirrorBackground(&WindowMirror, PaintBackground);
  if (dc != nullptr) ReleaseDC(Refresh.DisplayWindow, dc);

  for (;;) {
    // A message-aware wait that takes no messages: on Windows it is the plain
    // wait, and under Wine it is what shows the last frame's pixels on screen
    // (Wine flushes window surfaces when a thread waits this way), so a still
    // display does not stay stale until the main thread handles a message.
    HANDLE event = Refresh.RefreshEvent.load();
    MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, 0);
    if (Refresh.DisplayRunFlag.load() == 0) return 0;
    if (Refresh.StartupGate.load() == 0) continue;
    DrawOneFrame();
  }
}

void SetDisplayZoom(int32_t zoom) { Refresh.Zoom = zoom; }

void OpenStartupGate() { Refresh.StartupGate.store(1); }

bool StartDisplayThread(HWND window) {
  RefreshState& r = Refresh;
  if (r.DisplayThread != nullptr) StopDisplayThread();
  r.DisplayWindow = window;
  r.DisplayRunFlag.store(1);
  r.RefreshEvent.store(CreateEventA(nullptr, FALSE, FALSE, "ZORVANE_LVMT"));
  if (r.RefreshEvent.load() == nullptr) return false;
  r.DisplayThread = CreateThread(nullptr, 0, DisplayThreadMain, nullptr, 0, nullptr);
  if (r.DisplayThread == nullptr) return false;
  SetDisplayThreadPriority(4);
  r.DisplayThreadActive.store(1);
  return true;
}

void StopDisplayThread() {
  RefreshState& r = Refresh;
  if (r.DisplayThread == nullptr) return;
  r.DisplayRunFlag.store(0);
  SetEvent(r.RefreshEvent.load());
  // No time limit, and never a kill: a thread killed mid-frame would keep a
  // sheet selected in its memory DC for good (its glyphs blank from then on)
  // and could hold a heap or GDI lock. The frame looks at the run flag before
  // every row, and nothing on this thread waits for the main thread, so it
  // ends within one row.
  WaitForSingleObject(r.DisplayThread, INFINITE);
  // Cleared before the event is closed, so later ticks no longer signal it.
  r.DisplayThreadActive.store(0);
  CloseHandle(r.RefreshEvent.exchange(nullptr));
  CloseHandle(r.DisplayThread);
  r.DisplayThread = nullptr;
}

bool SetDisplayThreadPriority(int level) {
  if (Refresh.DisplayThread == nullptr) return true;
  int priority;
  switch (level) {
    case 1: priority = THREAD_PRIORITY_LOWEST; break;
    case 2: priority = THREAD_PRIORITY_BELOW_NORMAL; break;
    case 3: priority = THREAD_PRIORITY_NORMAL; break;
    case 4: priority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case 5: priority = THREAD_PRIORITY_HIGHEST; break;
    default: priority = THREAD_PRIORITY_IDLE; break;
  }
  return SetThreadPriority(Refresh.DisplayThread, priority) != 0;
}
