// The system layer of refrender --video on Windows: CreateProcess with
// anonymous pipes, a console control handler for Ctrl-C.
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "os_process.h"
#include "video_plan.h"

namespace {

// The system calls the handler on a thread of its own, so the flag is written and read with
// interlocked calls.
volatile LONG interrupted = 0;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
    InterlockedExchange(&interrupted, 1);
    return TRUE;  // the main loop ends the children and cleans up
  }
  return FALSE;
}

std::string LastError(const std::string& what) {
  char text[256] = "";
  const DWORD code = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  // System messages end in a full stop and a line break; these are cut so that the text fits
  // inside a longer line. A code without a message shows as its number.
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '.')) t.pop_back();
  if (t.empty()) t = "error " + std::to_string(code);
  return what + ": " + t;
}

HANDLE H(PipeEnd end) { return reinterpret_cast<HANDLE>(end); }

HANDLE NullDevice(bool write) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileA("NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

// The size is only a suggestion to the system; 0 asks for its default.
bool MakePipe(Pipe* p, bool large, std::string* error) {
  HANDLE r = nullptr, w = nullptr;
  // Not inheritable: a child gets only the ends handed to it (StartChild).
  if (!CreatePipe(&r, &w, nullptr, large ? 1u << 20 : 0)) return *error = LastError("cannot make a pipe"), false;
  p->read = reinterpret_cast<PipeEnd>(r);
  p->write = reinterpret_cast<PipeEnd>(w);
  return true;
}

void ClosePipeEnd(PipeEnd* end) {
  if (*end != NoPipe) CloseHandle(H(*end));
  *end = NoPipe;
}

// ReadFile would block on an empty pipe, so the pipe is peeked at first and no more than what
// waits is asked for. With 5000 bytes waiting and room for 4096, this call takes 4096 and the next
// one the other 904.
long ReadAvailable(PipeEnd end, char* buffer, size_t size) {
  DWORD waiting = 0;
  if (!PeekNamedPipe(H(end), nullptr, 0, nullptr, &waiting, nullptr)) return -1;  // closed and empty
  if (waiting == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(H(end), buffer, DWORD(size < waiting ? size : waiting), &got, nullptr)) return -1;
  return long(got);
}

bool StartChild(const ChildSpec& spec, Child* child, std::string* error) {
  HANDLE ends[3] = {spec.input == NoPipe ? nullptr : H(spec.input), spec.output == NoPipe ? nullptr : H(spec.output),
                    spec.errors == NoPipe ? nullptr : H(spec.errors)};
  // Holds just the null devices opened here, so that the clean-up closes those and leaves the
  // caller's pipe ends open. The caller closes its own copies.
  HANDLE nulls[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i)
    if (!ends[i]) ends[i] = nulls[i] = NullDevice(i != 0);
  // Only these ends are inheritable, and only while this child is made (the
  // program makes its children one at a time, from one thread), so no child
  // holds another's pipe open.
  for (HANDLE h : ends) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  // Without this flag the three handles set below are ignored.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ends[0];
  si.hStdOutput = ends[1];
  si.hStdError = ends[2];
  // Windows passes a program one command line, not a list, so the arguments are joined first.
  // CreateProcess takes it as a writable buffer; the program's path is also given separately, so
  // it is not picked out of that line.
  std::string line = WindowsCommandLine(spec.program, spec.args);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  const BOOL ok = CreateProcessA(spec.program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 spec.folder.empty() ? nullptr : spec.folder.c_str(), &si, &pi);
  // Taken before the clean-up below, whose calls could replace the error code.
  if (!ok) *error = LastError("cannot run " + spec.program);
  for (HANDLE h : ends) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  for (HANDLE h : nulls)
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) return false;
  // The thread handle is not needed. The process handle stays open and belongs to `child` until
  // ChildEnded or KillChild closes it.
  CloseHandle(pi.hThread);
  child->handle = reinterpret_cast<intptr_t>(pi.hProcess);
  child->running = true;
  child->exitCode = -1;
  return true;
}

// A wait of 0 ms only asks. The exit code alone would not tell, as a running process reports 259,
// which a program may also return. The handle is closed once; `running` keeps later calls away
// from it.
bool ChildEnded(Child* child) {
  if (!child->running) return true;
  if (WaitForSingleObject(H(child->handle), 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(H(child->handle), &code);
  CloseHandle(H(child->handle));
  child->running = false;
  child->exitCode = int(code);
  return true;
}

// TerminateProcess returns before the process is gone, hence the wait; after it the child no
// longer holds its files open.
void KillChild(Child* child) {
  if (!child->running) return;
  TerminateProcess(H(child->handle), 1);
  WaitForSingleObject(H(child->handle), INFINITE);
  CloseHandle(H(child->handle));
  child->running = false;
  child->exitCode = 1;
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

// Exchanging 0 for 0 changes nothing and returns the current value.
bool Interrupted() { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }

void SleepMs(int ms) { Sleep(DWORD(ms)); }

std::string OwnProgramPath() {
  char path[MAX_PATH * 2];
  // A path that does not fit is cut and reported with the full buffer size, so `n` must be smaller
  // than the buffer to count.
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

std::string FindOnPath(const std::string& name) {
  char found[MAX_PATH * 2];
  char* file = nullptr;
  // Only the folders of PATH: not the current folder, as a plain search would.
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  // ".exe" is added only to a name without an extension. When the buffer is too small the result
  // is the size needed, which the next line turns away.
  const DWORD n = SearchPathA(path, name.c_str(), ".exe", sizeof found, found, &file);
  return n > 0 && n < sizeof found && IsFile(found) ? std::string(found, n) : std::string();
}

// Works on the text of the path alone: it neither needs the file to exist nor resolves links.
std::string AbsolutePath(const std::string& path) {
  char full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

bool IsDirectory(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The failure value has all bits set, the directory bit among them, so it has to be ruled out
// first.
bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The process id keeps programs running side by side apart, and the counter steps past folders
// left behind: for process 1234 the stem is followed by "1234-0", then "1234-1". Another error
// than an existing name ends the search at once.
bool MakeWorkFolder(const std::string& parent, const std::string& stem, std::string* made, std::string* error) {
  const DWORD pid = GetCurrentProcessId();
  for (unsigned i = 0; i < 1000; ++i) {
    const std::string path = parent + "\\" + stem + std::to_string(pid) + "-" + std::to_string(i);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      *made = path;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return *error = LastError("cannot make a folder in " + parent), false;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

bool MoveFileOver(const std::string& from, const std::string& to, std::string* error) {
  // Copying is not allowed for, so a move to another volume fails. Write-through makes the call
  // return only once the move has reached the disk.
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return *error = LastError("cannot move the video to " + to), false;
  return true;
}

bool ErrorsGoToTerminal() {
  DWORD mode = 0;
  // Succeeds only for a console handle; with errors sent to a file or a pipe it fails.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int CoresAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    int n = 0;
    // Each round clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3
    // processors.
    for (; process; process &= process - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

uint64_t PhysicalMemoryBytes() {
  // The Ex form: the plain one tells 4 GB at most.
  MEMORYSTATUSEX status;
  // Has to be set before the call, which fails without it.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullTotalPhys) : 0;
}

char PathSeparator() { return '\\'; }

const char* ProgramSuffix() { return ".exe"; }
