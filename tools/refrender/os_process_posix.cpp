// The system layer of refrender --video on Linux: posix_spawn, pipes and
// signals.
#include "os_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// The type the language lets a signal handler write; the handler does nothing else, since few
// library calls are allowed inside one.
volatile sig_atomic_t interrupted = 0;

void OnSignal(int) { interrupted = 1; }

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// O_CLOEXEC is set as the pipe is made, so no child started in between can inherit the ends.
bool MakePipe(Pipe* p, bool large, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return *error = Reason("cannot make a pipe"), false;
#ifdef F_SETPIPE_SZ
  // Fewer, larger hand-overs for frames of megabytes; a refusal is harmless.
  if (large) fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
#else
  (void)large;
#endif
  p->read = fds[0];
  p->write = fds[1];
  return true;
}

void ClosePipeEnd(PipeEnd* end) {
  if (*end != NoPipe) close(int(*end));
  *end = NoPipe;
}

// The first call switches the pipe to non-blocking, and it stays so for later reads. A read of 0
// bytes means that every write end is closed, so this process must close its own copy of the write
// end after starting the child, or -1 never comes.
long ReadAvailable(PipeEnd end, char* buffer, size_t size) {
  const int fd = int(end);
  const int flags = fcntl(fd, F_GETFL);
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n > 0) return long(n);
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool StartChild(const ChildSpec& spec, Child* child, std::string* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added, before the program is started, so a relative
  // program path would be looked up from the new folder.
  if (!spec.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());
  const PipeEnd ends[3] = {spec.input, spec.output, spec.errors};
  for (int fd = 0; fd < 3; ++fd) {
    if (ends[fd] == NoPipe)
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, int(ends[fd]), fd);  // dup2 clears close-on-exec
  }
  // The child starts with the default signal handling, whatever this
  // process set for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigemptyset(&none);
  sigemptyset(&all);
  sigaddset(&all, SIGINT);
  sigaddset(&all, SIGTERM);
  sigaddset(&all, SIGHUP);
  // Handlers fall back to the default when a program starts, but ignored signals stay ignored.
  // Without this the child would inherit the SIG_IGN that CatchInterrupt sets for SIGPIPE.
  sigaddset(&all, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The pointers lead into the strings of `spec`, which outlive the call; the null pointer ends
  // the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number instead of setting errno, so Reason would not do here.
  if (rc != 0) return *error = "cannot run " + spec.program + ": " + std::strerror(rc), false;
  child->handle = pid;
  child->running = true;
  child->exitCode = -1;
  return true;
}

// A successful waitpid reaps the child, after which the system may give its id to another process;
// clearing `running` keeps later calls off that id. Death by a signal is told as 128 plus its
// number, so SIGKILL (9) gives 137.
bool ChildEnded(Child* child) {
  if (!child->running) return true;
  int status = 0;
  const pid_t r = waitpid(pid_t(child->handle), &status, WNOHANG);
  if (r == 0) return false;
  child->running = false;
  if (r < 0) child->exitCode = -1;
  else if (WIFEXITED(status)) child->exitCode = WEXITSTATUS(status);
  else child->exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return true;
}

// SIGKILL cannot be caught. The wait reaps the child so that no zombie stays, and is repeated when
// one of this process's own signals breaks it off.
void KillChild(Child* child) {
  if (!child->running) return;
  kill(pid_t(child->handle), SIGKILL);
  int status = 0;
  while (waitpid(pid_t(child->handle), &status, 0) < 0 && errno == EINTR) {
  }
  child->running = false;
  child->exitCode = 128 + SIGKILL;
}

void CatchInterrupt() {
  struct sigaction sa;
  // Leaves sa_flags at 0, so without SA_RESTART a blocking call returns EINTR and its caller gets
  // to see the flag.
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A reader that went away shows as a failed write, not a sudden end.
  signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return interrupted != 0; }

// nanosleep writes the time left back into `t`, so a repeat sleeps only the rest; an interrupt
// ends the sleep early. 1500 ms becomes 1 s and 500000000 ns.
void SleepMs(int ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR && !interrupted) {
  }
}

std::string OwnProgramPath() {
  char path[4096];
  // readlink adds no terminating zero, so one byte is kept free for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  path[n] = 0;
  return path;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::string list = path;
  size_t start = 0;
  // `<=` lets an empty last entry count too. An empty entry means the current folder: with ":/bin"
  // the first candidate is "./" plus the name.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = end > start ? list.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

std::string AbsolutePath(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return path;
  const std::string out = full;
  std::free(full);
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows symbolic links, so a link to a regular file counts as a file.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeWorkFolder(const std::string& parent, const std::string& stem, std::string* made, std::string* error) {
  std::string pattern = parent + "/" + stem + "XXXXXX";
  // mkdtemp writes the chosen letters over the six X in place, so it needs a writable,
  // zero-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) return *error = Reason(("cannot make a folder in " + parent).c_str()), false;
  *made = buffer.data();
  return true;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

// rename replaces the target in one step but cannot cross file systems, so both paths must lie on
// the same one.
bool MoveFileOver(const std::string& from, const std::string& to, std::string* error) {
  if (rename(from.c_str(), to.c_str()) != 0) return *error = Reason(("cannot move the video to " + to).c_str()), false;
  return true;
}

bool ErrorsGoToTerminal() { return isatty(2) != 0; }

int CoresAvailable() {
  // The affinity mask comes first because it may allow fewer processors than are online; the
  // online count is the fallback, and 1 the last resort.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? int(n) : 1;
}

uint64_t PhysicalMemoryBytes() {
  // sysconf gives -1 for what it cannot tell. The product is taken in 64 bits.
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

char PathSeparator() { return '/'; }

const char* ProgramSuffix() { return ""; }
