// The player's window: the four copy-data requests and the short commands.
#include <cstring>
#include <vector>

#include "sim/requests.h"
#include "sim/sim_win32.h"
#include "sim/song_file.h"

namespace {

// The requester's memory, named by its process id and a buffer address.
bool TransferWithRequester(const RequestFrame& f, void* data, bool write) {
  // Writing into another process needs PROCESS_VM_OPERATION as well as PROCESS_VM_WRITE; reading
  // needs only PROCESS_VM_READ. The handle lasts for one transfer, since each request may name
  // another process.
  HANDLE h = OpenProcess(write ? (PROCESS_VM_WRITE | PROCESS_VM_OPERATION) : PROCESS_VM_READ, FALSE,
                         f.processId);
  if (!h) return false;
  SIZE_T done = 0;
  LPVOID address = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(f.bufferAddress));
  BOOL ok = write ? WriteProcessMemory(h, address, data, f.bufferSize, &done)
                  : ReadProcessMemory(h, address, data, f.bufferSize, &done);
  CloseHandle(h);
  // A partial copy counts as failure, so a caller that gets true has the whole buffer.
  return ok && done == f.bufferSize;
}

bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>* bytes, std::string* reason) {
  HANDLE f = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    *reason = "cannot open the file (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(f, &size) != 0;
  // Tested before the buffer is sized: an oversized file costs no memory, and what passes fits the
  // DWORD count ReadFile takes.
  if (ok && (size.QuadPart > MaxSongFileBytes)) {
    CloseHandle(f);
    *reason = "file is too large";
    return false;
  }
  if (ok) {
    bytes->resize(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read; otherwise fewer bytes than the file's size is a
    // failure.
    ok = bytes->empty() || (ReadFile(f, bytes->data(), DWORD(bytes->size()), &got, nullptr) && got == bytes->size());
  }
  CloseHandle(f);
  if (!ok) *reason = "cannot read the file";
  return ok;
}

// Reading and parsing finish before the lock is taken, so it is held only for the switch itself.
// Scenario mode ends under the same lock as the load, so no other holder sees the new song with
// the scenario still on.
void PlayRequestedFile(const std::u16string& path) {
  std::vector<uint8_t> bytes;
  std::string reason;
  Sequence seq;
  if (!ReadWholeFile(path, &bytes, &reason) || !SequenceFromFile(bytes, &seq, &reason)) {
    LogLine(PlayFileFailedLogLine(reason));  // what was playing goes on
    return;
  }
  EnterCriticalSection(&Sim.lock);
  Sim.scenarioMode = false;
  PlayerLoad(&Sim.player, seq, true);
  LeaveCriticalSection(&Sim.lock);
}

// Without a given ack the real result goes out. Ack 0 still lets a nonzero result through, while
// ack 5 replaces success and failure alike with 5.
uint32_t Answer(uint32_t result) {
  if (!Sim.opts.ackGiven) return result;
  // A malformed request is never answered as done.
  return (result != 0 && Sim.opts.ack == 0) ? result : Sim.opts.ack;
}

// --hang-on and --late-reply: misbehave as a hung or slow player would, on
// the window thread itself, so the requester really gets no answer meanwhile.
// True when the request is to be handled late (LateDoneLogLine follows).
bool Misbehave(const RequestPlan& plan) {
  const std::string name = RequestName(plan);
  // Leaves before the comparisons, so a request without a name cannot match an option left empty.
  if (name.empty()) return false;
  if (name == Sim.opts.hangOn) {
    LogLine(HangLogLine(name));
    for (;;) Sleep(INFINITE);
  }
  if (name != Sim.opts.lateOn) return false;
  LogLine(LateLogLine(name, Sim.opts.lateMs));
  Sleep(Sim.opts.lateMs);
  return true;
}

// Takes one request through planning, the optional misbehaviour, the transfer and the answer.
// Masks and song files are applied here before returning, so the sender's SendMessage waits for
// them as well.
LRESULT OnCopyData(const COPYDATASTRUCT* cds) {
  if (!cds) return ResultRefused;
  RequestPlan plan = PlanCopyData(uint32_t(cds->dwData), cds->cbData, static_cast<const uint8_t*>(cds->lpData));
  const bool late = Misbehave(plan);
  if (plan.action == RequestAction::Short) {
    uint32_t result = ResultRefused;
    EnterCriticalSection(&Sim.lock);
    if (Sim.scenarioMode)
      result = (plan.command >= 2 && plan.command <= 5) ? 0 : ResultRefused;  // the scenario fixes the transport
    else
      result = PlayerCommand(&Sim.player, plan.command, plan.argument) ? 0 : ResultRefused;
    LeaveCriticalSection(&Sim.lock);
    if (late) LogLine(LateDoneLogLine(RequestName(plan), true));
    result = Answer(result);
    LogLine(ShortLogLine(plan.command, plan.argument, result));
    return LRESULT(result);
  }
  // Stays refused for a plan that is neither Short, Reply nor Read; such a request is still
  // logged.
  uint32_t result = ResultRefused;
  std::vector<uint8_t> data;
  std::u16string path;
  std::string pathProblem;
  if (plan.action == RequestAction::Reply) {
    uint8_t reply[12] = {};
    bool refuse = plan.code == ReqGetWorkLayout && Sim.opts.refuseLayout;
    if (!refuse) {
      if (plan.code == ReqGetVersion) BuildVersionReply(Sim.opts.version, reply);
      else BuildLayoutReply(Sim.replyOffset, MaxChannels, reply);
      result = TransferWithRequester(plan.frame, reply, true) ? 0 : ResultRefused;
    }
    if (late) LogLine(LateDoneLogLine(RequestName(plan), result == 0));
  } else if (plan.action == RequestAction::Read) {
    data.resize(plan.expectedSize);
    const bool read = TransferWithRequester(plan.frame, data.data(), false);
    if (late) LogLine(LateDoneLogLine(RequestName(plan), read));
    if (read) {
      result = 0;
      if (plan.code == ReqPlayFile && !PlayFilePath(data.data(), &path, &pathProblem)) result = ResultRefused;
    } else {
      // Empty data marks the failed read: below, it is neither logged nor acted on.
      data.clear();
    }
  }
  // Changes only what is answered and logged. What follows depends on the data, so masks that were
  // read take effect even when a nonzero answer is forced.
  result = Answer(result);
  LogLine(RequestLogLine(plan.code, plan.frame.bufferSize, plan.frame.processId, result));
  if (!data.empty()) LogLine(DataLogLine(data.data(), uint32_t(data.size())));
  if (plan.action != RequestAction::Read || data.empty()) return LRESULT(result);
  if (plan.code == ReqSetChannelMasks) {
    EnterCriticalSection(&Sim.lock);
    PlayerSetMasks(&Sim.player, data.data());
    // Any nonzero byte becomes 1. The flag is set under the same lock, so no other holder sees it
    // without its masks.
    for (int i = 0; i < 64; ++i) Sim.masks[i] = data[i] ? 1 : 0;
    Sim.masksGiven = true;
    LeaveCriticalSection(&Sim.lock);
  } else if (path.empty()) {
    LogLine(PlayFileFailedLogLine(pathProblem));
  } else {
    LogLine(PlayFileLogLine(Utf16ToUtf8(path)));
    // The result is already settled: a file that cannot be opened or parsed is logged, yet the
    // answer stays as it was.
    PlayRequestedFile(path);
  }
  return LRESULT(result);
}

LRESULT CALLBACK SimWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool CreateSimWindow(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SimWindowProc;
  wc.hInstance = instance;
  // The wide prefix makes the joined literal wide even if the macro's own is narrow.
  wc.lpszClassName = L"" KELTRA_WINDOW_CLASS;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  if (!RegisterClassW(&wc)) return false;
  // Hidden unless asked: it would only sit over the display in screenshots.
  // Shown, it stays minimised: a taskbar button by which a user closes it.
  Sim.window = CreateWindowExW(0, wc.lpszClassName, L"KELTRA (simulated)", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                               nullptr, nullptr, instance, nullptr);
  if (Sim.window && Sim.opts.showWindow) ShowWindow(Sim.window, SW_SHOWMINNOACTIVE);
  return Sim.window != nullptr;
}
