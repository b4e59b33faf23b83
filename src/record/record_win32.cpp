#include "record/record_win32.h"

#include <mmsystem.h>
#include <shlobj.h>

#include <string>

#include "base/settings_key.h"
#include "base/timing.h"
#include "link/snapshot_ring.h"
#include "record/recorder.h"
#include "record/sound_capture_win32.h"

struct LiveRecording {
  Recording Rec;
  HANDLE File = INVALID_HANDLE_VALUE;
  HANDLE Wake = nullptr;
  HANDLE Thread = nullptr;
  HWND Window = nullptr;
  UINT Number = 0;
  SoundCapture* Sound = nullptr;
  std::atomic<int> Result{DrainIdle};
};

namespace {

const char TitleIdle[] = "ZORVANE";
const char TitleRecording[] = "ZORVANE - REC";
const char TitleFailed[] = "ZORVANE - REC failed";
const char TitleNoSound[] = "ZORVANE - REC (no sound)";
const wchar_t RecordFolderName[] = L"RecordFolder";

constexpr DWORD WriterPollMs = 50;
constexpr DWORD WriterStopWaitMs = 10000;
constexpr int NameAttempts = 100;

bool WriteToFile(void* context, const uint8_t* data, size_t size) {
  HANDLE file = static_cast<HANDLE>(context);
  while (size > 0) {
    const DWORD chunk = size > (1u << 20) ? (1u << 20) : DWORD(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

DWORD WINAPI WriterMain(LPVOID parameter) {
  LiveRecording* r = static_cast<LiveRecording*>(parameter);
  DrainResult result;
  while ((result = DrainRecording(&r->Rec)) == DrainIdle) WaitForSingleObject(r->Wake, WriterPollMs);
  r->Result.store(result);
  if (result != DrainFinished) PostMessageA(r->Window, RecordFailedMessage, r->Number, 0);
  return 0;
}

std::wstring DefaultFolder() {
  wchar_t documents[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK)
    return std::wstring();
  return std::wstring(documents) + L"\\ZORVANE";
}

// "RecordFolder" beside the other settings, when it holds a text.
std::wstring StoredFolder() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::wstring();
  wchar_t value[MAX_PATH] = {};
  DWORD type = 0, size = sizeof value - sizeof(wchar_t);
  const LONG status =
      RegQueryValueExW(key, RecordFolderName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  value[size / sizeof(wchar_t)] = 0;
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[MAX_PATH];
    const DWORD n = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
    if (n == 0 || n > MAX_PATH) return std::wstring();
    return expanded;
  }
  return value;
}

// The folder, created with its parents if missing; empty when it cannot be had.
std::wstring RecordFolder() {
  std::wstring folder = StoredFolder();
  if (folder.empty()) folder = DefaultFolder();
  if (folder.empty()) return folder;
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  const int made = SHCreateDirectoryExW(nullptr, full, nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return std::wstring();
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::wstring();
  return full;
}

RecordHeader HeaderNow(const RecordingStart& start) {
  const RunOptions& options = *start.Options;
  RecordHeader h;
  h.Units = uint8_t(start.Units);
  h.SpeedMode = options.HighSpeed ? 1 : 0;
  // From the option: the display thread may not have applied it yet.
  h.TimerPeriod = uint32_t(TimerPeriodFor(h.SpeedMode));
  h.Flags = options.Alternate ? RecordFlagAlternate : 0;
  for (int i = 0; i < 3; ++i) h.PlayerVersion[i] = start.Player->VersionWords[i];
  // The ticks record the newest snapshot; the window draws the one this many
  // ticks older (none when the ring could not be had). Set once at start-up.
  if (start.Delayed) {
    h.DelayMs = uint16_t(options.DelayMs);
    h.DelayTicks = uint16_t(DelayTicks(options.DelayMs, TimerPeriodFor(h.SpeedMode)));
  }
  SYSTEMTIME t;
  GetLocalTime(&t);
  h.StartClock = timeGetTime();
  h.Year = t.wYear, h.Month = t.wMonth, h.Day = t.wDay;
  h.Hour = t.wHour, h.Minute = t.wMinute, h.Second = t.wSecond, h.Millisecond = t.wMilliseconds;
  TIME_ZONE_INFORMATION zone;
  const DWORD kind = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  h.UtcOffsetMinutes = kind == TIME_ZONE_ID_INVALID ? 0 : int16_t(-bias);
  return h;
}

// The sound's .wav beside the recording: the same name.
std::wstring WavPathFor(const std::wstring& path) { return path.substr(0, path.size() - 5) + L".wav"; }

// `wavPath`, when given, gets the .wav's name, which no file holds yet.
HANDLE CreateRecordFile(const std::wstring& folder, const RecordHeader& h, std::wstring* wavPath) {
  for (int attempt = 1; attempt <= NameAttempts; ++attempt) {
    const std::string name = RecordFileName(h, attempt);
    const std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end());
    if (wavPath != nullptr) {
      *wavPath = WavPathFor(path);
      if (GetFileAttributesW(wavPath->c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    }
    // CREATE_NEW: an earlier recording is never overwritten.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Takes the recording away from the tick, lets the writer drain it and
// closes the file. True when it ended cleanly.
bool FinishCurrent(Recorder* recorder) {
  LiveRecording* r = recorder->Current;
  if (r == nullptr) return true;
  recorder->Current = nullptr;
  recorder->Live.store(nullptr);
  while (recorder->TickBusy.load() != 0) Sleep(0);  // a tick is a few microseconds
  // Before the queue closes, so the sound's last entries reach the file.
  StopSoundCapture(r->Sound);
  CloseQueue(&r->Rec.Queue);
  SetEvent(r->Wake);
  if (WaitForSingleObject(r->Thread, WriterStopWaitMs) != WAIT_OBJECT_0) {
    // A writer stuck in the file system: the file keeps its whole blocks.
    TerminateThread(r->Thread, 0);
    r->Result.store(DrainWriteFailed);
  }
  const bool ok = r->Result.load() == DrainFinished;
  CloseHandle(r->Thread);
  CloseHandle(r->Wake);
  CloseHandle(r->File);
  FreeRecording(&r->Rec);
  delete r;
  return ok;
}

}  // namespace

void RecordTick(Recorder* recorder, uint32_t tickNumber, const WorkSnapshot& snapshot, int units) {
  // One multimedia-timer thread runs every tick, so the queue has one producer.
  recorder->TickBusy.store(1);
  LiveRecording* r = recorder->Live.load();
  if (r != nullptr) RecordingTick(&r->Rec, tickNumber, timeGetTime(), units, snapshot);
  recorder->TickBusy.store(0);
}

void RecordRepaint(Recorder* recorder) {
  if (recorder->Current != nullptr) NoteRepaint(&recorder->Current->Rec);
}

bool StartRecording(Recorder* recorder, HWND window, const RecordingStart& start) {
  if (recorder->Current != nullptr) return true;
  const RecordHeader header = HeaderNow(start);
  const std::wstring folder = RecordFolder();
  const bool withSound = start.Sound != SoundSource::Off;
  std::wstring wavPath;
  HANDLE file = folder.empty() ? INVALID_HANDLE_VALUE : CreateRecordFile(folder, header, withSound ? &wavPath : nullptr);
  LiveRecording* r = file == INVALID_HANDLE_VALUE ? nullptr : new LiveRecording;
  bool ok = r != nullptr && StartRecordingTo(&r->Rec, WriteToFile, file, header, start.Colours, withSound);
  if (ok) {
    r->File = file;
    r->Window = window;
    r->Number = ++recorder->Recordings;
    r->Wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    r->Thread = r->Wake ? CreateThread(nullptr, 0, WriterMain, r, 0, nullptr) : nullptr;
    ok = r->Thread != nullptr;
  }
  if (!ok) {
    if (r != nullptr) {
      if (r->Wake) CloseHandle(r->Wake);
      FreeRecording(&r->Rec);
      delete r;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    SetWindowTextA(window, TitleFailed);
    return false;
  }
  // Compressing is the writer's work; it must never take time from a frame.
  SetThreadPriority(r->Thread, THREAD_PRIORITY_BELOW_NORMAL);
  recorder->Current = r;
  recorder->Live.store(r);
  SetWindowTextA(window, TitleRecording);
  if (withSound) {
    r->Sound = StartSoundCapture(SoundCaptureStart{start.Sound, &r->Rec, wavPath, header.StartClock, window, r->Number});
    if (r->Sound == nullptr) SetWindowTextA(window, TitleNoSound);
  }
  return true;
}

void ToggleRecording(Recorder* recorder, HWND window, const RecordingStart& start) {
  if (recorder->Current == nullptr) {
    StartRecording(recorder, window, start);
    return;
  }
  SetWindowTextA(window, FinishCurrent(recorder) ? TitleIdle : TitleFailed);
}

void OnRecordFailed(Recorder* recorder, HWND window, WPARAM which) {
  if (recorder->Current == nullptr || recorder->Current->Number != UINT(which)) return;  // already stopped
  FinishCurrent(recorder);
  SetWindowTextA(window, TitleFailed);
}

void OnRecordSound(Recorder* recorder, HWND window, WPARAM which, LPARAM capturing) {
  if (recorder->Current == nullptr || recorder->Current->Number != UINT(which)) return;  // a message from before
  SetWindowTextA(window, capturing ? TitleRecording : TitleNoSound);
}

void EndRecordingAtExit(Recorder* recorder) { FinishCurrent(recorder); }
