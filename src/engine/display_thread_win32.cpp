#include <windows.h>

#include "base/geometry.h"
#include "engine/refresh_win32.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/zoom_surface.h"
#include "panels/background.h"
#include "panels/frame.h"

namespace {

// One frame straight onto the window; the memory DC only holds the sheet
// the copies come from.
void DrawOneFrame(RefreshEngine* e) {
  DisplayRun& run = *e->Run;
  HDC window = GetDC(e->DisplayWindow);
  if (window == nullptr) return;
  GdiSurface gdi;
  if (OpenGdiSurface(&gdi, window, e->Sheets)) {
    // DrawFrame selects the small glyphs first thing. A stop ends it between
    // rows; what the mirror holds back, the sheet and both DCs still go below.
    // The mirror works in the frame's own pixels, above the zoom.
    ZoomSurface zoom;
    const Surface s = MirrorSurfaceOver(&e->WindowMirror, ZoomedSurface(&zoom, GdiSurfaceOf(&gdi), run.Zoom));
    DrawFrame(run, s, DelayedSnapshot(&run.Ring, run.Snapshot), &e->DisplayRunFlag);
    FlushMirror(&e->WindowMirror);
    CloseGdiSurface(&gdi);
  }
  ReleaseDC(e->DisplayWindow, window);
}

}  // namespace

DWORD WINAPI DisplayThreadMain(LPVOID parameter) {
  RefreshEngine* e = static_cast<RefreshEngine*>(parameter);
  DisplayRun& run = *e->Run;
  ApplySpeedMode(e);

  HDC dc = GetDC(e->DisplayWindow);
  const int32_t units = run.Layout.UnitCount.load();
  ResetDisplayCaches(&run.Display, units);
  InitMirror(&e->WindowMirror, WindowWidthFor(units), WindowHeight, FrameSheetPixels(*e->Sheets),
             &run.Display.WindowDrawnElsewhere);
  SetMirrorBackground(&e->WindowMirror, PaintBackground, units);
  if (dc != nullptr) ReleaseDC(e->DisplayWindow, dc);

  for (;;) {
    // A message-aware wait that takes no messages: on Windows it is the plain
    // wait, and under Wine it is what shows the last frame's pixels on screen
    // (Wine flushes window surfaces when a thread waits this way), so a still
    // display does not stay stale until the main thread handles a message.
    HANDLE event = e->RefreshEvent.load();
    MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, 0);
    if (e->DisplayRunFlag.load() == 0) return 0;
    if (e->StartupGate.load() == 0) continue;
    DrawOneFrame(e);
  }
}

void OpenStartupGate(RefreshEngine* e) { e->StartupGate.store(1); }

bool StartDisplayThread(RefreshEngine* e, HWND window) {
  RefreshEngine& r = *e;
  if (r.DisplayThread != nullptr) StopDisplayThread(e);
  r.DisplayWindow = window;
  r.DisplayRunFlag.store(1);
  r.RefreshEvent.store(CreateEventA(nullptr, FALSE, FALSE, "ZORVANE_LVMT"));
  if (r.RefreshEvent.load() == nullptr) return false;
  r.DisplayThread = CreateThread(nullptr, 0, DisplayThreadMain, e, 0, nullptr);
  if (r.DisplayThread == nullptr) return false;
  SetDisplayThreadPriority(e, 4);
  r.DisplayThreadActive.store(1);
  return true;
}

void StopDisplayThread(RefreshEngine* e) {
  RefreshEngine& r = *e;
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

bool SetDisplayThreadPriority(RefreshEngine* e, int level) {
  if (e->DisplayThread == nullptr) return true;
  int priority;
  switch (level) {
    case 1: priority = THREAD_PRIORITY_LOWEST; break;
    case 2: priority = THREAD_PRIORITY_BELOW_NORMAL; break;
    case 3: priority = THREAD_PRIORITY_NORMAL; break;
    case 4: priority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case 5: priority = THREAD_PRIORITY_HIGHEST; break;
    default: priority = THREAD_PRIORITY_IDLE; break;
  }
  return SetThreadPriority(e->DisplayThread, priority) != 0;
}
