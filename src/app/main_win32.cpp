// Start-up and shutdown of zorvane.exe, in their fixed order.
#include <windows.h>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/help.h"
#include "app/placement.h"
#include "app/settings.h"
#include "app/shell_win32.h"
#include "app/text_win32.h"
#include "app/theme_win32.h"
#include "base/geometry.h"
#include "controls/about_win32.h"

namespace {

const char ClassName[] = "ZORVANE";
constexpr int IconResource = 114;

// Shown as UTF-16 so the Japanese text reads right on every system code page.
// The program's end is a failure: the code says which.
int BootError(Language language, TextId text, ExitCode code) {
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

// Asked for help: the box in the stored language, and nothing else. No
// player is asked, no setting written, a running display is left alone.
int ShowHelp() {
  RunOptions stored;
  LoadSettings(&stored);  // only reads, for the language
  MessageBoxW(nullptr, HelpText(stored.TextLanguage, ReadmeBesideProgram()).c_str(),
              UiText(stored.TextLanguage, TextHelpTitle), MB_OK | MB_ICONINFORMATION);
  return ExitNormal;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // As UTF-8, so a theme's path reads right on every code page.
  const std::string commandLine = Utf8FromWide(GetCommandLineW());
  if (ReadStartOptions(commandLine.c_str()).Help) return ShowHelp();
  // Large, and never freed: a tick of a timer that could not be killed
  // synchronously may still run while the process ends.
  Shell& shell = *new Shell;
  RunOptions& options = shell.Options;
  ParseCommandLine(commandLine.c_str(), &options);
  if (FindWindowA(ClassName, nullptr) != nullptr) return 0;
  if (!RegisterMainClass(instance)) return ExitNoWindowClass;
  LoadSettings(&options);
  if (options.Zoom > 1) DeclareDpiAware();
  const Palette colours = ThemeForRun(&options);
  LoadButtonImage(&shell.Images, options.Zoom, colours);
  PlayerInfo player{};
  if (!QueryVersion(&player)) return BootError(options.TextLanguage, TextPlayerMissing, ExitPlayerMissing);
  if (!QueryWorkLayout(&player)) return BootError(options.TextLanguage, TextPlayerInfo, ExitPlayerInfo);
  if (!OpenWorkArea(&shell.Area, player.RecordsOffset))
    return BootError(options.TextLanguage, TextSharedMemory, ExitSharedMemory);

  // The run, and with it the delay ring: the timer's thread records into the
  // ring from the first tick.
  DisplayRun& run = shell.Run;
  StartDisplayRun(&run, DisplayRunStart{options.Units, options.HighSpeed, options.Alternate, options.Zoom,
                                        options.DelayMs, player, &colours});
  RefreshEngine& engine = shell.Engine;
  engine.Run = &run;
  engine.Area = &shell.Area;
  engine.Recording = &shell.Recording;
  engine.Sheets = &shell.Images;

  HWND window = CreateWindowExA(WS_EX_ACCEPTFILES, ClassName, ClassName, WS_POPUP, 0, 0,
                                ZoomedWindowWidth(options.Units, run.Zoom), ZoomedWindowHeight(run.Zoom), nullptr,
                                nullptr, instance, &shell);
  if (window == nullptr) return ExitNoWindow;  // nothing to show without the window
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_SYSMENU);
  LoadAllImages(&shell.Images, window, run.Zoom, run.Colours);
  // As stored while the strip can still be grabbed; a window that would open
  // out of reach (a position kept from a larger screen) comes the least way back.
  const Point32 origin = ReachableOriginOnMonitors(options.Position, ScaledRect(run.Layout.DragStrip, run.Zoom));
  SetWindowPos(window, HWND_TOP, origin.x, origin.y, 0, 0, SWP_NOSIZE);
  ShowWindow(window, showCommand);
  if (options.RecordAtStart) {  // before the first tick
    const RecordingStart start{&options, options.Units, &run.Player, SnapshotRingBytes(run.Ring) != 0,
                               &run.Colours, LoadRecordSound()};
    StartRecording(&shell.Recording, window, start);
  }
  if (!StartDisplayThread(&engine, window)) return ExitNoDisplayThread;
  OpenStartupGate(&engine);

  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    if (IsDialogMessageA(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Only the quit message carries an exit code; a failed fetch ends with 0.
  const int exitCode = got == 0 ? static_cast<int>(message.wParam) : 0;

  // Timer before thread, both before the mapping: no tick may touch a closed handle.
  StopRefreshTimer(&engine);
  EndRecordingAtExit(&shell.Recording);
  StopDisplayThread(&engine);
  SaveSettings(options, run.Layout.UnitCount.load());
  CloseWorkArea(&shell.Area);
  return exitCode;
}
