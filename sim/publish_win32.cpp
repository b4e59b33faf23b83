// The shared work area: the named mapping, its mutex, and the thread that
// moves the song on and publishes it every few milliseconds.
#include <windows.h>
#include <mmsystem.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/requests.h"
#include "sim/sim_win32.h"
#include "sim/work_image.h"

namespace {

constexpr DWORD PublishPeriodMs = 5;
constexpr uint32_t ReserveSize = 64 * 1024;
constexpr uint32_t CommitSize = 4096;

// Milliseconds since 1970 on the system clock, which the tests read too.
uint64_t UnixMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return t / 10000 - 11644473600000ull;
}

// The scenario's own clock: from the sim's start, or held at 0 until the
// --scenario-start file exists and running from then on.
uint32_t ScenarioMs(uint32_t now) {
  static bool waiting = !Sim.opts.scenarioStartPath.empty();
  static uint32_t origin = 0;
  if (waiting) {
    wchar_t path[MAX_PATH];
    if (!MultiByteToWideChar(CP_UTF8, 0, Sim.opts.scenarioStartPath.c_str(), -1, path, MAX_PATH) ||
        GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
      return 0;
    waiting = false;
    origin = now;
  }
  return now - origin;
}

// Logs each step of the scenario as it is about to be published, so the
// time in the line is never later than the state's first appearance.
void LogScenarioStep(uint32_t ms) {
  static int shown = -1;
  const int steps = ScenarioStepsInEffect(Sim.scenario, ms);
  if (steps == shown) return;
  if (shown != -1) LogLine("STEP at=" + std::to_string(ms) + " steps=" + std::to_string(steps) +
                           " unixms=" + std::to_string(UnixMs()));
  shown = steps;
}

void BuildArea(uint32_t now, uint8_t* area, uint32_t size) {
  EnterCriticalSection(&Sim.lock);
  if (Sim.scenarioMode) {
    now = ScenarioMs(now);
    LogScenarioStep(now);
    BuildScenarioArea(Sim.scenario, now, area, size, Sim.publishedOffset);
    for (uint32_t i = 0; Sim.masksGiven && i < 64 && MaskArrayOffset + i < size; ++i)
      area[MaskArrayOffset + i] = Sim.masks[i];
  } else {
    WorkImage img;
    PlayerImage(Sim.player, &img);
    WriteWorkArea(img, area, size, Sim.publishedOffset);
  }
  LeaveCriticalSection(&Sim.lock);
}

// A key-on the sound plays, for its log line once the area shows it.
struct Struck {
  uint8_t slot, kind, no, key;
  uint64_t songUs;
};

// --sound, under the lock after each advance: every change the player made
// goes out at its own moment (song time stands still while paused, so the
// moment is the advance's clock less the song time since), and what no event
// told (masks, fade, pause, stop, a new song) at the advance's clock.
void FeedSound(uint32_t nowMs, std::vector<VoiceChange>* changes, VoiceSound* sent, std::vector<Struck>* struck) {
  const PlayerState& p = Sim.player;
  const int64_t clockUs = int64_t(nowMs) * 1000, songOffsetUs = clockUs - int64_t(p.songMs) * 1000;
  auto send = [&](uint8_t slot, int64_t atUs, uint64_t songUs, const VoiceSound& v) {
    if (v == sent[slot]) return;
    if (v.on && v.keyOnCount != sent[slot].keyOnCount)
      struck->push_back(Struck{slot, p.seq.kind[slot], p.seq.channelNo[slot], v.key, songUs});
    QueueSound(atUs, slot, p.seq.kind[slot], v);
    sent[slot] = v;
  };
  // No later than now: a command's changes carry the song time they came at,
  // which a restart of the song since has taken back to 0.
  for (const VoiceChange& c : *changes)
    send(c.slot, std::min(int64_t(c.songUs) + songOffsetUs, clockUs), c.songUs, c.sound);
  changes->clear();
  for (int i = 0; i < MaxChannels; ++i) send(uint8_t(i), clockUs, p.songMs * 1000, PlayerVoiceSound(p, i));
}

bool Owned(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

// --watch-mutex: the mutex is held between writes too and let go only for a
// moment after each; a mutex released while another thread waits for it goes
// to that thread, so failing to take it straight back means a reader took it.
void LendMutex() {
  ReleaseMutex(Sim.mutex);
  if (Owned(WaitForSingleObject(Sim.mutex, 0))) return;
  if (!Sim.mutexTakenLogged) {
    LogLine(MutexTakenLogLine());
    Sim.mutexTakenLogged = true;
  }
  WaitForSingleObject(Sim.mutex, INFINITE);
}

DWORD WINAPI PublisherThread(LPVOID) {
  if (Sim.mutex && (Sim.opts.holdMutex || Sim.opts.watchMutex))
    WaitForSingleObject(Sim.mutex, INFINITE);  // --hold-mutex never lets go
  timeBeginPeriod(1);
  std::vector<uint8_t> area(Sim.writable);
  std::vector<KeyOnNote> keyOns;
  std::vector<std::string> noteLines;
  std::vector<VoiceChange> changes;
  std::vector<Struck> struck;
  VoiceSound sent[MaxChannels];
  const bool sound = SoundRunning();
  EnterCriticalSection(&Sim.lock);
  if (Sim.opts.logNotes) Sim.player.keyOns = &keyOns;
  if (sound) Sim.player.voiceChanges = &changes;
  LeaveCriticalSection(&Sim.lock);
  uint32_t last = MsSinceStart();
  for (;;) {
    uint32_t now = MsSinceStart();
    if (Sim.opts.exitAfterMs && now >= Sim.opts.exitAfterMs) ExitProcess(0);  // vanish mid-run
    EnterCriticalSection(&Sim.lock);
    PlayerAdvance(&Sim.player, now - last);
    for (const KeyOnNote& k : keyOns)
      noteLines.push_back("NOTE slot=" + std::to_string(k.slot) + " kind=" + std::to_string(Sim.player.seq.kind[k.slot]) +
                          " no=" + std::to_string(Sim.player.seq.channelNo[k.slot]) +
                          " key=" + std::to_string(k.note) + " ms=" + std::to_string(k.songMs));
    keyOns.clear();
    if (sound) FeedSound(now, &changes, sent, &struck);
    LeaveCriticalSection(&Sim.lock);
    for (const std::string& line : noteLines) LogLine(line);  // outside the lock: the log may be slow
    noteLines.clear();
    last = now;
    if (Sim.view) {
      BuildArea(now, area.data(), uint32_t(area.size()));
      if (Sim.mutex && Sim.opts.watchMutex) {
        memcpy(Sim.view, area.data(), area.size());
      } else {
        DWORD w = Sim.mutex ? WaitForSingleObject(Sim.mutex, 100) : WAIT_OBJECT_0;
        if (Owned(w)) {
          memcpy(Sim.view, area.data(), area.size());
          if (Sim.mutex) ReleaseMutex(Sim.mutex);
        }
      }
    }
    if (!struck.empty()) {
      // The moment the area showed them: the sound path's latency is measured from here.
      const std::string clock = " clockus=" + std::to_string(ClockUs());
      for (const Struck& n : struck)
        LogLine("SOUND slot=" + std::to_string(n.slot) + " kind=" + std::to_string(n.kind) +
                " no=" + std::to_string(n.no) + " key=" + std::to_string(n.key) +
                " songus=" + std::to_string(n.songUs) + clock);
      struck.clear();
    }
    if (Sim.mutex && Sim.opts.watchMutex) LendMutex();
    Sleep(PublishPeriodMs);
  }
}

}  // namespace

// --mutex-minimal-rights: others may only wait for the mutex and release it,
// as with a player of another user. The owner is made someone else too, as
// Wine gives an object's owner every right whatever its DACL says; Windows
// refuses a foreign owner without privilege, and there the OWNER RIGHTS entry
// holds the owner to the same two rights.
HANDLE CreateMinimalRightsMutex() {
  const wchar_t* const descriptors[] = {L"O:SYD:(A;;0x100001;;;WD)", L"D:(A;;0x100001;;;WD)(A;;0x100001;;;OW)"};
  static_assert((SYNCHRONIZE | MUTEX_MODIFY_STATE) == 0x100001, "the rights in the descriptors");
  for (const wchar_t* sddl : descriptors) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sa.lpSecurityDescriptor,
                                                              nullptr))
      continue;
    HANDLE m = CreateMutexW(&sa, FALSE, L"" KELTRA_WORK_MUTEX_NAME);
    LocalFree(sa.lpSecurityDescriptor);
    if (m) return m;
  }
  return nullptr;
}

bool CreateSharedArea(std::string* error) {
  if (!Sim.opts.noMutex) {
    Sim.mutex = Sim.opts.mutexMinimalRights ? CreateMinimalRightsMutex()
                                            : CreateMutexW(nullptr, FALSE, L"" KELTRA_WORK_MUTEX_NAME);
    if (!Sim.mutex) {
      *error = "cannot create the mutex";
      return false;
    }
  }
  if (Sim.opts.noMapping) return true;
  uint32_t size = SimAreaSize(Sim.publishedOffset);
  DWORD protect = PAGE_READWRITE;
  if (Sim.opts.shortMapping) size = Sim.opts.shortMapping;
  if (Sim.opts.reserveOnly) {
    size = ReserveSize;
    protect |= SEC_RESERVE;
  }
  Sim.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, L"" KELTRA_WORK_NAME);
  if (!Sim.mapping) {
    *error = "cannot create the mapping (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    *error = "another player already publishes " KELTRA_WORK_NAME;
    return false;
  }
  Sim.view = static_cast<uint8_t*>(MapViewOfFile(Sim.mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!Sim.view) {
    *error = "cannot map the work area";
    return false;
  }
  Sim.writable = size;
  if (Sim.opts.reserveOnly) {
    // Only the first page gets memory; readers must not touch the rest.
    if (!VirtualAlloc(Sim.view, CommitSize, MEM_COMMIT, PAGE_READWRITE)) {
      *error = "cannot commit the first page";
      return false;
    }
    Sim.writable = CommitSize;
  }
  return true;
}

bool StartPublisher() {
  HANDLE t = CreateThread(nullptr, 0, PublisherThread, nullptr, 0, nullptr);
  if (!t) return false;
  SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL);
  CloseHandle(t);
  return true;
}
