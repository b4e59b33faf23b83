// zorvane-floor.exe: the least a running display must cost, to measure
// zorvane.exe against. It does what the design makes unavoidable and draws
// nothing: the same multimedia timer; on each tick the player's mutex opened
// by name and waited for at most 10 ms, a read-only view of the player's
// work area mapped, its header, arrays and 64 records copied, the view
// unmapped, the mutex released and closed, a thread woken; that thread gets
// the DC of a window the size of zorvane.exe /4, creates a memory DC, selects
// two bitmaps into it and lets both go.
//
//   zorvane-floor.exe [/h] [/zN]   /h: the high-speed period (16 ms instead of 32)
//                                  /zN: a window the size of zorvane.exe /4 /zN
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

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
uint8_t Copy[WorkHeaderSize + 3 * ChannelArraySize + MaxChannels * ChannelRecordSize];

void CALLBACK Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, KELTRA_WORK_MUTEX_NAME);
  DWORD wait = WAIT_FAILED;
  if (mutex != nullptr) wait = WaitForSingleObject(mutex, 10);
  const uint8_t* view = static_cast<const uint8_t*>(MapViewOfFile(Mapping, FILE_MAP_READ, 0, 0, 0));
  if (view != nullptr) {
    std::memcpy(Copy, view, WorkHeaderSize + 3 * ChannelArraySize);
    std::memcpy(Copy + WorkHeaderSize + 3 * ChannelArraySize, view + RecordsOffset, MaxChannels * ChannelRecordSize);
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
  int zoom = 1;
  if (const char* z = std::strstr(commandLine, "/z")) zoom = z[2] >= '2' && z[2] <= '4' ? z[2] - '0' : 1;

  // The same player objects zorvane.exe reads: its layout answer and its
  // named mapping.
  if (!QueryWorkLayout()) return 1;
  Mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, KELTRA_WORK_NAME);
  if (Mapping == nullptr) return 1;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = FloorProc;
  wc.hInstance = instance;
  wc.lpszClassName = "ZORVANE-FLOOR";
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  if (!RegisterClassA(&wc)) return 1;
  // Below the display's default place, so neither window covers the other.
  Window = CreateWindowExA(0, wc.lpszClassName, "ZORVANE floor", WS_POPUP, 16, FloorHeight * zoom + Gap,
                           FloorWidth * zoom, FloorHeight * zoom, nullptr, nullptr, instance, nullptr);
  if (Window == nullptr) return 1;
  ShowWindow(Window, SW_SHOWNOACTIVATE);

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
