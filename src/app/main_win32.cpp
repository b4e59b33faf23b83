// Start-up and shutdown of zorvane.exe, in their fixed order.
#include <windows.h>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/placement.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/shell_win32.h"
#include "engine/refresh_win32.h"
#include "engine/timing.h"
#include "gfx/images_win32.h"
#include "link/command_channel.h"
#include "link/snapshot_ring.h"
#include "link/snapshot_win32.h"
#include "panels/layout.h"
#include "record/record_win32.h"
#include "record/recorder.h"

HINSTANCE Instance = nullptr;
HWND MainWindow = nullptr;
int32_t WindowWidth = WindowWidthFor(2);

namespace {

const char ClassName[] = "ZORVANE";
constexpr int IconResource = 114;

// Shown as UTF-16 so the Japanese text reads right on every system code page.
// The program's end is a failure: the code says which.
int BootError(TextId text, ExitCode code) {
  const Language language = StoredLanguage();
  MessageBoxW(nullptr, UiText(language, text), UiText(language, TextBootErrorTitle), MB_OK | MB_ICONWARNING);
  return code;
}

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IconResource));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = CreateSolidBrush(0);
  wc.lpszClassName = ClassName;
  return RegisterClassA(&wc) != 0;
}

// A zoomed picture is already large: keep the system from stretching it a
// second time. Looked up at run time, since older systems lack the call.
void DeclareDpiAware() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return;
  typedef BOOL(WINAPI * SetAware)();
  SetAware set = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (set) set();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  ParseCommandLine(GetCommandLineA());
  if (FindWindowA(ClassName, nullptr) != nullptr) return 0;
  if (!RegisterMainClass(instance)) return ExitNoWindowClass;
  Instance = instance;
  LoadSettings();
  if (DisplayZoom > 1) DeclareDpiAware();
  LoadButtonImage();
  LayoutUnits();
  if (!QueryVersion()) return BootError(TextPlayerMissing, ExitPlayerMissing);
  if (!QueryWorkLayout()) return BootError(TextPlayerInfo, ExitPlayerInfo);
  if (!OpenWorkArea()) return BootError(TextSharedMemory, ExitSharedMemory);

  WindowWidth = ZoomedWindowWidth(UnitCount.load());
  MainWindow = CreateWindowExA(WS_EX_ACCEPTFILES, ClassName, ClassName, WS_POPUP, 0, 0, WindowWidth,
                               ZoomedWindowHeight(), nullptr, nullptr, instance, nullptr);
  if (MainWindow == nullptr) return ExitNoWindow;  // nothing to show without the window
  SetWindowLongA(MainWindow, GWL_STYLE, GetWindowLongA(MainWindow, GWL_STYLE) | WS_SYSMENU);
  LoadAllImages(MainWindow);
  // Before the timer: its thread records into the ring from the first tick.
  InitSnapshotRing(DelayTicks(DisplayDelayMs, TimerPeriodFor(SpeedMode)), static_cast<uint32_t>(DisplayDelayMs));
  // As stored while the strip can still be grabbed; a window that would open
  // out of reach (a position kept from a larger screen) comes the least way back.
  const Point32 origin = ReachableOriginOnMonitors(DisplayPosition, ScaledRect(DragStrip, DisplayZoom));
  SetWindowPos(MainWindow, HWND_TOP, origin.x, origin.y, 0, 0, SWP_NOSIZE);
  ShowWindow(MainWindow, showCommand);
  if (RecordAtStart) StartRecording(MainWindow);  // before the first tick
  if (!StartDisplayThread(MainWindow)) return ExitNoDisplayThread;
  StartupGate.store(1);

  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    if (IsDialogMessageA(MainWindow, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Only the quit message carries an exit code; a failed fetch ends with 0.
  const int exitCode = got == 0 ? static_cast<int>(message.wParam) : 0;

  // Timer before thread, both before the mapping: no tick may touch a closed handle.
  StopRefreshTimer();
  EndRecordingAtExit();
  StopDisplayThread();
  SaveSettings();
  CloseWorkArea();
  return exitCode;
}
