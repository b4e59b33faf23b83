// zorvane-floor.exe: the least a running display must cost, to measure
// zorvane.exe against. It does what the design makes unavoidable and draws
// nothing: the same multimedia timer; on each tick the player's mutex opened
// by name and waited for at most 10 ms, a read-only view of the player's
// work area mapped, its header, arrays and 64 records copied, the view
// unmapped, the mutex released and closed, a thread woken; that thread gets
// the DC of a window the size of zorvane.exe /4, creates a memory DC, selects
// two bitmaps into it and lets both go.
//
// With /replay it draws as well: at start-up it runs the simulated player's
// demo song on 4 units through the frame code and the mirror on a pixel
// surface and keeps, frame by frame, the calls that reach the window; each
// frame then passes one frame's calls to the same GDI surface zorvane.exe
// draws with, on its own window. That is what the picture itself costs
// under GDI, without the frame code and the mirror that find the calls.
//
//   zorvane-floor.exe [/h] [/zN] [/replay]
//     /h: the high-speed period (16 ms instead of 32)
//     /zN: a window the size of zorvane.exe /4 /zN (not with /replay)
//     /replay: draw the demo song's window calls, as described above
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

#include "scripted_run.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/images_win32.h"
#include "gfx/mirror_surface.h"
#include "link/command_channel.h"
#include "link/work_area.h"

namespace {

constexpr int Units = 4;
constexpr int FloorWidth = Units * 342 + 232;
constexpr int FloorHeight = 700;
constexpr int Gap = 30;  // between the display's window and this one

HWND Window = nullptr;
HANDLE Mapping = nullptr;
HANDLE Wake = nullptr;
HBITMAP Bitmaps[2] = {};
PlayerInfo Player{};
SheetImages Images;
uint8_t Copy[WorkHeaderSize + 3 * ChannelArraySize + MaxChannels * ChannelRecordSize];

// One drawing call as it reached the window.
struct Call {
  enum Kind : uint8_t { Select, CopyBlock, Fill, Pixel, Stripes } kind;
  int x, y, w, h, a, b;  // a, b: the source corner of a copy; else colours
  uint32_t colour, other;
  int vertical;
};
std::vector<std::vector<Call>> Frames;  // empty without /replay
constexpr long ReplayFrames = 2000, ReplayFrom = 100;  // past the first full redraw
size_t NextFrame = 0;

std::vector<Call>* Recording = nullptr;
std::vector<Call>& Rec(void*) { return *Recording; }
int RecSelect(void* c, int sheet) {
  Rec(c).push_back(Call{Call::Select, sheet, 0, 0, 0, 0, 0, 0, 0, 0});
  return 1;
}
void RecCopy(void* c, int x, int y, int w, int h, int sx, int sy) {
  Rec(c).push_back(Call{Call::CopyBlock, x, y, w, h, sx, sy, 0, 0, 0});
}
void RecFill(void* c, int x, int y, int w, int h, uint32_t colour) {
  Rec(c).push_back(Call{Call::Fill, x, y, w, h, 0, 0, colour, 0, 0});
}
void RecPixel(void* c, int x, int y, uint32_t colour) {
  Rec(c).push_back(Call{Call::Pixel, x, y, 1, 1, 0, 0, colour, 0, 0});
}
void RecStripes(void* c, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  Rec(c).push_back(Call{Call::Stripes, x, y, w, h, width, 0, colour, other, vertical});
}
const SurfaceOps RecordingOps = {RecSelect, RecCopy, RecFill, RecPixel, RecStripes, nullptr, nullptr};

// The calls of the demo song's frames through the mirror, as zorvane.exe's
// display thread would pass them to the window.
bool RecordDemoFrames(bool highSpeed) {
  static PixelSheet sheets[SheetCount];
  if (!LoadPixelSheets(sheets)) return false;
  static MirrorSurface mirror;
  Frames.assign(1, {});
  Recording = &Frames.back();
  RunHooks hooks;
  hooks.frameSurface = [&](DisplayRun& run, const Surface&, int width, int height) {
    return StartFrameMirror(&mirror, sheets, Surface{&RecordingOps, nullptr}, width, height, run);
  };
  hooks.frameDone = [&] { FlushMirror(&mirror); };
  hooks.afterFrame = [&](long k, const PixelCanvas&, uint64_t) {
    if (k < ReplayFrom) Frames.back().clear();
    else Frames.emplace_back();
    Recording = &Frames.back();
  };
  ScriptedRun run{"demo", "", highSpeed, false, {{4, ReplayFrames, -1}}};
  std::string error;
  if (!RunDisplay(run, sheets, hooks, &error)) return false;
  Frames.pop_back();
  return !Frames.empty();
}

void Replay(const std::vector<Call>& calls, const Surface& s) {
  for (const Call& c : calls) switch (c.kind) {
      case Call::Select: SurfaceSelect(s, c.x); break;
      case Call::CopyBlock: SurfaceCopy(s, c.x, c.y, c.w, c.h, c.a, c.b); break;
      case Call::Fill: SurfaceFill(s, c.x, c.y, c.w, c.h, c.colour); break;
      case Call::Pixel: SurfacePixel(s, c.x, c.y, c.colour); break;
      case Call::Stripes: SurfaceFillStripes(s, c.x, c.y, c.w, c.h, c.colour, c.other, c.vertical, c.a); break;
    }
}

void CALLBACK Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, KELTRA_WORK_MUTEX_NAME);
  DWORD wait = WAIT_FAILED;
  if (mutex != nullptr) wait = WaitForSingleObject(mutex, 10);
  const uint8_t* view = static_cast<const uint8_t*>(MapViewOfFile(Mapping, FILE_MAP_READ, 0, 0, 0));
  if (view != nullptr) {
    std::memcpy(Copy, view, WorkHeaderSize + 3 * ChannelArraySize);
    std::memcpy(Copy + WorkHeaderSize + 3 * ChannelArraySize, view + Player.RecordsOffset, MaxChannels * ChannelRecordSize);
    UnmapViewOfFile(view);
  }
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
  if (mutex != nullptr) CloseHandle(mutex);
  SetEvent(Wake);
}

DWORD WINAPI FrameThread(LPVOID) {
  for (;;) {
    MsgWaitForMultipleObjects(1, &Wake, FALSE, INFINITE, 0);
    HDC dc = GetDC(Window);
    if (dc == nullptr) continue;
    if (!Frames.empty()) {
      // Drawing as zorvane.exe's display thread does, from one memory DC.
      GdiSurface gdi;
      if (OpenGdiSurface(&gdi, dc, &Images)) {
        Replay(Frames[NextFrame], GdiSurfaceOf(&gdi));
        NextFrame = (NextFrame + 1) % Frames.size();
        CloseGdiSurface(&gdi);
      }
      ReleaseDC(Window, dc);
      continue;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (memory != nullptr) {
      HGDIOBJ first = SelectObject(memory, Bitmaps[0]);
      SelectObject(memory, Bitmaps[1]);
      SelectObject(memory, first);
      DeleteDC(memory);
    }
    ReleaseDC(Window, dc);
  }
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  const bool highSpeed = std::strstr(commandLine, "/h") || std::strstr(commandLine, "/H");
  const UINT period = highSpeed ? 16 : 32;
  const bool replay = std::strstr(commandLine, "/replay") != nullptr;
  int zoom = 1;
  if (const char* z = std::strstr(commandLine, "/z")) zoom = z[2] >= '2' && z[2] <= '4' ? z[2] - '0' : 1;
  if (replay) zoom = 1;

  // The same player objects zorvane.exe reads: its layout answer and its
  // named mapping.
  if (!QueryWorkLayout(&Player)) return 1;
  Mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, KELTRA_WORK_NAME);
  if (Mapping == nullptr) return 1;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = FloorProc;
  wc.hInstance = instance;
  wc.lpszClassName = replay ? "ZORVANE-REPLAY" : "ZORVANE-FLOOR";
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  if (!RegisterClassA(&wc)) return 1;
  // Below the display's default place, so neither window covers the other;
  // the replaying one below the plain floor's.
  const int y = (replay ? 2 : 1) * (FloorHeight * zoom + Gap);
  Window = CreateWindowExA(0, wc.lpszClassName, replay ? "ZORVANE replay" : "ZORVANE floor", WS_POPUP, 16, y,
                           FloorWidth * zoom, FloorHeight * zoom, nullptr, nullptr, instance, nullptr);
  if (Window == nullptr) return 1;
  ShowWindow(Window, SW_SHOWNOACTIVATE);
  if (replay) {
    LoadAllImages(&Images, Window, 1, ClassicPalette());
    if (!RecordDemoFrames(highSpeed)) return 1;
  }

  HDC dc = GetDC(Window);
  Bitmaps[0] = CreateCompatibleBitmap(dc, 320, 94);
  Bitmaps[1] = CreateCompatibleBitmap(dc, 192, 17);
  ReleaseDC(Window, dc);

  Wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, FrameThread, nullptr, 0, nullptr);
  if (Wake == nullptr || thread == nullptr) return 1;
  SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
  if (timeBeginPeriod(period) != TIMERR_NOERROR) return 1;
  const UINT timer = timeSetEvent(period, 4, Tick, 0, TIME_PERIODIC);
  if (timer == 0) return 1;

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  timeKillEvent(timer);
  timeEndPeriod(period);
  return 0;
}
