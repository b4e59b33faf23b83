// keltra-sim.exe: a stand-in for the KELTRA player. It opens a hidden window
// of class "KELTRA" answering the four copy-data requests and the short
// commands, publishes the named work area "KELTRA_PUBLIC_WORK" under the mutex
// "KELTRA_PUBLIC_WORK_MUTEX", and plays a built-in demo song or a MIDI file.
//
// Switches (for tests; all optional):
//   --log FILE               log every request and short command, one flushed line each:
//                              REQUEST code=<n> size=<BufferSize> pid=<ProcessId> result=<r>
//                              DATA <hex of the bytes read, PlayFile and SetChannelMasks>
//                              PLAYFILE path=<UTF-8 path>
//                              PLAYFILE-FAILED reason=<text>
//                              SHORT cmd=<command> arg=<argument> result=<r>
//                              HANG, LATE, LATE-DONE, MUTEX-TAKEN (see below)
//   --version MAJ.MIN.REV    version reply (default 7.9.a; REV a letter or a number)
//   --refuse-layout          answer GetWorkLayout with 1 and write nothing
//   --ack N                  answer every copy-data message with N (a malformed
//                            request still gets a non-zero answer when N is 0)
//   --no-mapping             create no work area
//   --no-mutex               create no mutex (the area is written without one)
//   --hold-mutex             take the mutex at start and never release it
//   --short-mapping BYTES    a work area of only BYTES bytes; what does not fit is left out
//   --records-offset N       answer GetWorkLayout with N; the records are placed there
//                            when 352 <= N <= 1 MiB, else they stay at 512
//   --exit-after MS          ExitProcess MS ms after start
//   --no-window              create no window
//   --show-window            show the window minimised (a taskbar button that closes the sim)
//   --scenario FILE          publish the scenario (sim/scenario.h) instead of a song
//   --scenario-start FILE    the scenario's clock stands at 0 until FILE exists
//   --play FILE              start with this MIDI file instead of the demo song
//   --stopped / --paused     initial transport of the song (default: playing; paused
//                            one second into it)
//   --reserve-only           a 64 KiB area made with SEC_RESERVE, only its first page committed
//   --ready-file FILE        write one line once the window, area and mutex exist:
//                              ready pid=<n> window=<0|1> mapping=<0|1> mutex=<0|1>
//   --hang-on NAME           the window thread stops answering for good at that request
//                            (version, layout, playfile, masks, play, stop, pause, fade);
//                            logs HANG request=<name> first
//   --late-reply NAME MS     handle that request MS ms late, inside the send: logs
//                            LATE request=<name> ms=<MS>, waits, writes the reply (reads
//                            the buffer, does the command), logs LATE-DONE request=<name>
//                            ok=<0|1>, then the usual lines, and answers
//   --mutex-minimal-rights   the mutex lets others only wait for it and release it
//   --watch-mutex            hold the mutex between writes, let go for a moment after
//                            each and log MUTEX-TAKEN the first time another process
//                            takes it in such a moment
//   --sound                  play the notes aloud (waveOut), each at its own sample;
//                            with --log, a SOUND line for every note (see README.md)
//   --join                   a launcher's start (try-it.cmd), with --ready-file: when a
//                            player already runs, start none and write
//                              running pid=<n> same=<0|1>
//                            (same=1: it is this very program file), say so in a box
//                            when it is another player, and end with 0; a failed
//                            start writes "failed <text>" there, so the launcher
//                            need not wait for a line that never comes
// With a window of class "KELTRA" already open (the player, or another sim) it
// says so in a box titled "keltra-sim", then ends as a failed start does: two
// players would fight over one work area and one mutex.
// A bad switch or a failed start ends the program with exit code 2 and a line
// "ERROR <text>" on stderr (and in the log when one was opened); with no stderr
// to write to (started from Explorer or by a script's start) it shows the text
// in a box instead.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/work_area.h"
#include "sim/demo_song.h"
#include "sim/requests.h"
#include "sim/sim_win32.h"
#include "sim/song_file.h"

SimProcess Sim;

namespace {

FILE* LogFile = nullptr;
constexpr uint32_t MaxPlacedOffset = 1u << 20;

std::string Utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  return w;
}

// Written whole or not at all: renamed into place, so a waiting launcher or
// test never reads half a line.
void WriteReadyLine(const std::string& line) {
  std::wstring path = Wide(Sim.opts.readyPath), tmp = path + L".tmp";
  FILE* f = _wfopen(tmp.c_str(), L"wb");
  if (!f) return;
  fputs((line + "\n").c_str(), f);
  fclose(f);
  MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// False when nobody can read it: a program started from Explorer, or by a
// script's start, has no standard error at all.
bool WriteStandardError(const std::string& line) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return WriteFile(err, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
}

// `shown`: the user was already told in a box of its own.
int Fail(const std::string& text, bool shown = false) {
  std::string line = "ERROR " + text + "\n";
  const bool written = WriteStandardError(line);
  if (LogFile) {
    fputs(line.c_str(), LogFile);
    fflush(LogFile);
  }
  if (Sim.opts.join) WriteReadyLine("failed " + text);
  if (!written && !shown)
    MessageBoxW(nullptr, Wide("The simulated player did not start:\n\n" + text).c_str(), L"keltra-sim",
                MB_OK | MB_ICONERROR);
  return 2;
}

// Whether process `pid` runs this very program file (a player started from
// the same folder), not another player.
bool RunsThisProgram(DWORD pid) {
  wchar_t own[MAX_PATH * 4], theirs[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, own, DWORD(sizeof own / sizeof own[0]));
  if (n == 0 || n >= sizeof own / sizeof own[0]) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  DWORD size = DWORD(sizeof theirs / sizeof theirs[0]);
  const BOOL ok = QueryFullProcessImageNameW(process, 0, theirs, &size);
  CloseHandle(process);
  return ok && lstrcmpiW(own, theirs) == 0;
}

// --join with a player already running: the launcher goes on with that one.
int JoinRunningPlayer(HWND player) {
  DWORD pid = 0;
  GetWindowThreadProcessId(player, &pid);
  const bool same = RunsThisProgram(pid);
  char line[64];
  snprintf(line, sizeof line, "running pid=%lu same=%d", static_cast<unsigned long>(pid), same ? 1 : 0);
  WriteReadyLine(line);
  if (!same)
    MessageBoxW(nullptr, L"Another KELTRA player is already running, so the simulated player does not start. "
                         L"ZORVANE shows that player.",
                L"keltra-sim", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);  // above the ZORVANE that starts now
  return 0;
}

bool ReadTextFile(const std::string& path, std::string* text) {
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  fclose(f);
  return true;
}

bool LoadStartSong(Sequence* seq, std::string* error) {
  if (Sim.opts.playPath.empty()) {
    *seq = BuildDemoSong();
    return true;
  }
  std::string bytes;
  if (!ReadTextFile(Sim.opts.playPath, &bytes)) {
    *error = "cannot read " + Sim.opts.playPath;
    return false;
  }
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  if (!SequenceFromFile(data, seq, error)) {
    *error = Sim.opts.playPath + ": " + *error;
    return false;
  }
  return true;
}

void WriteReadyFile() {
  char line[96];
  snprintf(line, sizeof line, "ready pid=%lu window=%d mapping=%d mutex=%d", GetCurrentProcessId(),
           Sim.window ? 1 : 0, Sim.mapping ? 1 : 0, Sim.mutex ? 1 : 0);
  WriteReadyLine(line);
}

}  // namespace

void LogLine(const std::string& line) {
  if (!LogFile) return;
  fputs(line.c_str(), LogFile);
  fputc('\n', LogFile);
  fflush(LogFile);
}

uint32_t MsSinceStart() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return uint32_t((now.QuadPart - Sim.start.QuadPart) * 1000 / Sim.frequency.QuadPart);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  QueryPerformanceFrequency(&Sim.frequency);
  QueryPerformanceCounter(&Sim.start);
  InitializeCriticalSection(&Sim.lock);

  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(Utf8(argv[i]));
  if (argv) LocalFree(argv);
  std::string error;
  if (!ParseSimOptions(args, &Sim.opts, &error)) {
    Sim.opts.readyPath = JoinReadyPath(args);
    Sim.opts.join = !Sim.opts.readyPath.empty();
    return Fail(error);
  }

  if (!Sim.opts.logPath.empty()) {
    LogFile = _wfopen(Wide(Sim.opts.logPath).c_str(), L"wb");
    if (!LogFile) return Fail("cannot open the log " + Sim.opts.logPath);
  }

  uint32_t scenarioOffset = 0;
  if (!Sim.opts.scenarioPath.empty()) {
    std::string text;
    if (!ReadTextFile(Sim.opts.scenarioPath, &text)) return Fail("cannot read " + Sim.opts.scenarioPath);
    if (!ParseScenario(text, &Sim.scenario, &error)) return Fail(Sim.opts.scenarioPath + ": " + error);
    Sim.scenarioMode = true;
    scenarioOffset = Sim.scenario.recordsOffset;
  } else {
    Sequence seq;
    if (!LoadStartSong(&seq, &error)) return Fail(error);
    PlayerLoad(&Sim.player, seq, !Sim.opts.stopped);
    if (Sim.opts.paused) {
      PlayerAdvance(&Sim.player, 1000);  // paused a moment in, so notes show
      PlayerCommand(&Sim.player, 4, 0);
    }
  }

  auto placeable = [](uint32_t n) { return n >= SimArraysEnd && n <= MaxPlacedOffset; };
  uint32_t asked = Sim.opts.recordsOffsetGiven ? Sim.opts.recordsOffset : scenarioOffset;
  Sim.publishedOffset = placeable(asked) ? asked : SimRecordsOffset;
  Sim.replyOffset = (Sim.opts.recordsOffsetGiven || scenarioOffset) ? asked : Sim.publishedOffset;

  if (HWND running = FindWindowW(L"" KELTRA_WINDOW_CLASS, nullptr)) {
    if (Sim.opts.join) return JoinRunningPlayer(running);
    MessageBoxW(nullptr, L"A KELTRA player is already running. Close it before starting keltra-sim.",
                L"keltra-sim", MB_OK | MB_ICONWARNING);
    return Fail("a window of class " KELTRA_WINDOW_CLASS " already exists", true);
  }
  if (!CreateSharedArea(&error)) return Fail(error);
  if (!Sim.opts.noWindow && !CreateSimWindow(instance)) return Fail("cannot create the window");
  if (Sim.opts.sound && !StartSound(&error)) {
    // The display needs no sound: the sim goes on silent and says why.
    LogLine("SOUND-FAILED reason=" + error);
    WriteStandardError("keltra-sim: no sound: " + error + "\n");
  }
  if (!StartPublisher()) return Fail("cannot start publishing");
  if (!Sim.opts.readyPath.empty()) WriteReadyFile();

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
