// What refrender --video needs from the system, the same on Windows and
// Linux: child processes started without a shell and joined by pipes, the
// interrupt key, and the few file operations around the output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One end of a pipe: a file descriptor, or a HANDLE on Windows. -1: none.
typedef intptr_t PipeEnd;
constexpr PipeEnd NoPipe = -1;

struct Pipe {
  PipeEnd read = NoPipe, write = NoPipe;
};

// A pipe whose ends no child inherits unless it is handed one.
// `large`: room for a frame's worth of bytes where the system allows it.
bool MakePipe(Pipe* p, bool large, std::string* error);
void ClosePipeEnd(PipeEnd* end);
// What is waiting in the pipe, without blocking: the count read, 0 when
// nothing is there yet, -1 once the other end is closed and all was read.
long ReadAvailable(PipeEnd end, char* buffer, size_t size);

struct ChildSpec {
  std::string program;            // a full path: nothing is looked up
  std::vector<std::string> args;  // after the program's own name
  PipeEnd input = NoPipe;         // NoPipe: the null device
  PipeEnd output = NoPipe;
  PipeEnd errors = NoPipe;
  std::string folder;             // where it runs; empty: where this process does
};

struct Child {
  intptr_t handle = -1;  // the process id, or its HANDLE on Windows
  bool running = false;
  int exitCode = -1;
};

bool StartChild(const ChildSpec& spec, Child* child, std::string* error);
// True once the child has ended (its exit code kept); never blocks.
bool ChildEnded(Child* child);
// Ends the child at once, and waits for it.
void KillChild(Child* child);

// Ctrl-C (and a request to end) only sets a flag from then on.
void CatchInterrupt();
bool Interrupted();

void SleepMs(int ms);
std::string OwnProgramPath();
// `name` in the folders of PATH ("ffmpeg" finds ffmpeg.exe on Windows);
// empty when none is there.
std::string FindOnPath(const std::string& name);
// The path from the root (the folder must exist); the path itself when it
// cannot be had.
std::string AbsolutePath(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
// A new folder in `parent` whose name starts with `stem`.
bool MakeWorkFolder(const std::string& parent, const std::string& stem, std::string* made, std::string* error);
bool RemoveFile(const std::string& path);
bool RemoveFolder(const std::string& path);  // an empty one
// Moves a whole file into place; an existing target is replaced.
bool MoveFileOver(const std::string& from, const std::string& to, std::string* error);
bool ErrorsGoToTerminal();
// Processors this process may run on.
int CoresAvailable();
// The machine's memory; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();
// The folder separator of the system, and what a program's file name ends in.
char PathSeparator();
const char* ProgramSuffix();
