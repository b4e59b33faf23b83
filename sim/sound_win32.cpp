// --sound: the synth's output through waveOut. The publishing thread hands
// every channel change with its moment on the sim's clock; this thread puts
// each at its sample (sim/synth.h) and writes the stream in small pieces,
// paced by the clock, so the device always holds about the same amount.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/sim_win32.h"
#include "sim/synth.h"

namespace {

// An event's sample is its moment on the clock plus DelayUs: MarginUs for a
// publishing tick that hands it late, the rest what the device holds.
constexpr int64_t DelayUs = 150000;
constexpr int64_t MarginUs = 50000;
constexpr uint32_t ChunkFrames = SynthRate / 100;  // 10 ms a write
constexpr int Buffers = 32;                         // room for a stall of a third of a second
constexpr int64_t CatchUpFrames = SynthRate / 5;   // behind by more: what was missed is dropped
constexpr int Channels = 2;

struct Pending {
  int64_t clockUs;
  uint8_t slot;
  uint8_t kind;
  VoiceSound sound;
};

CRITICAL_SECTION QueueLock;
std::vector<Pending> Queue;  // guarded by QueueLock
volatile LONG Running = 0;   // the thread runs and takes events

HWAVEOUT Device = nullptr;
WAVEHDR Headers[Buffers];
bool InFlight[Buffers] = {};
std::vector<int16_t> Memory;

// timeGetTime's timeline at microsecond resolution: a QPC reading taken at
// an edge of timeGetTime, and QPC from there.
LARGE_INTEGER EdgeQpc = {};
uint64_t EdgeMs = 0;

int64_t QpcToUs(int64_t ticks) {
  const int64_t f = Sim.frequency.QuadPart;
  return ticks / f * 1000000 + ticks % f * 1000000 / f;
}

int64_t UsSinceStart() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return QpcToUs(now.QuadPart - Sim.start.QuadPart);
}

std::string ErrorText(MMRESULT r) {
  wchar_t text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextW(r, text, MAXERRORLENGTH);
  char utf8[MAXERRORLENGTH * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return std::string(utf8) + " (error " + std::to_string(r) + ")";
}

WAVEHDR* FreeHeader() {
  for (int i = 0; i < Buffers; ++i) {
    if (!InFlight[i] || (Headers[i].dwFlags & WHDR_DONE)) {
      InFlight[i] = false;
      return &Headers[i];
    }
  }
  return nullptr;
}

// Samples the device has played, counted on past its 32 bits.
bool Played(int64_t* out) {
  static uint32_t last = 0;
  static int64_t high = 0;
  MMTIME t = {};
  t.wType = TIME_SAMPLES;
  if (waveOutGetPosition(Device, &t, sizeof t) != MMSYSERR_NOERROR) return false;
  uint32_t n;
  if (t.wType == TIME_SAMPLES) n = t.u.sample;
  else if (t.wType == TIME_BYTES) n = t.u.cb / (Channels * 2);
  else return false;
  if (n < last) high += int64_t(1) << 32;
  last = n;
  *out = high + n;
  return true;
}

DWORD WINAPI SoundThread(LPVOID) {
  timeBeginPeriod(1);
  Synth synth;
  SynthTimeline timeline(SynthRate, DelayUs, MarginUs);
  timeline.Start(UsSinceStart());
  std::vector<Pending> local;
  std::vector<int16_t> scratch(size_t(ChunkFrames) * Channels);
  for (;;) {
    EnterCriticalSection(&QueueLock);
    local.swap(Queue);
    LeaveCriticalSection(&QueueLock);
    for (const Pending& p : local) {
      const int64_t sample = timeline.SampleAt(p.clockUs);
      if (sample < synth.Position())
        LogLine("SOUND-LATE slot=" + std::to_string(p.slot) +
                " us=" + std::to_string((synth.Position() - sample) * 1000000 / SynthRate));
      synth.Push(SynthEvent{sample, p.slot, p.kind, p.sound});
    }
    local.clear();

    const int64_t limit = timeline.RenderLimit(UsSinceStart());
    if (limit - synth.Position() > CatchUpFrames) {
      // The device held on to every buffer (a stall): the sound of that
      // time is dropped, so what follows keeps its place.
      const int64_t skip = limit - synth.Position() - ChunkFrames;
      LogLine("SOUND-SKIP ms=" + std::to_string(skip * 1000 / SynthRate));
      while (limit - synth.Position() > ChunkFrames) synth.Render(scratch.data(), ChunkFrames);
    }
    while (limit - synth.Position() >= int64_t(ChunkFrames)) {
      WAVEHDR* h = FreeHeader();
      if (!h) break;
      synth.Render(reinterpret_cast<int16_t*>(h->lpData), ChunkFrames);
      h->dwFlags &= ~DWORD(WHDR_DONE);
      const MMRESULT r = waveOutWrite(Device, h, sizeof *h);
      if (r != MMSYSERR_NOERROR) {
        InterlockedExchange(&Running, 0);
        LogLine("SOUND-FAILED reason=" + ErrorText(r));
        return 0;
      }
      InFlight[h - Headers] = true;
      int64_t played = 0;
      if (Played(&played)) timeline.DeviceLag(synth.Position() - played);
    }
    // Until the next piece is due (a stall is retried a piece later).
    const int64_t due = synth.Position() + ChunkFrames - timeline.RenderLimit(UsSinceStart());
    Sleep(DWORD(std::clamp<int64_t>(due * 1000 / SynthRate + 1, 1, 10)));
  }
}

}  // namespace

bool StartSound(std::string* error) {
  timeBeginPeriod(1);
  const DWORD first = timeGetTime();
  DWORD now;
  do {
    QueryPerformanceCounter(&EdgeQpc);
    now = timeGetTime();
  } while (now == first);
  EdgeMs = now;

  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = Channels;
  f.nSamplesPerSec = SynthRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = WORD(Channels * 2);
  f.nAvgBytesPerSec = SynthRate * f.nBlockAlign;
  MMRESULT r = waveOutOpen(&Device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    *error = "cannot open a sound device: " + ErrorText(r);
    Device = nullptr;
    return false;
  }
  Memory.assign(size_t(Buffers) * ChunkFrames * Channels, 0);
  for (int i = 0; i < Buffers; ++i) {
    Headers[i] = WAVEHDR();
    Headers[i].lpData = reinterpret_cast<LPSTR>(&Memory[size_t(i) * ChunkFrames * Channels]);
    Headers[i].dwBufferLength = ChunkFrames * Channels * 2;
    r = waveOutPrepareHeader(Device, &Headers[i], sizeof Headers[i]);
    if (r != MMSYSERR_NOERROR) {
      *error = "cannot prepare the sound buffers: " + ErrorText(r);
      waveOutClose(Device);
      Device = nullptr;
      return false;
    }
  }
  InitializeCriticalSection(&QueueLock);
  InterlockedExchange(&Running, 1);
  HANDLE t = CreateThread(nullptr, 0, SoundThread, nullptr, 0, nullptr);
  if (!t) {
    InterlockedExchange(&Running, 0);
    *error = "cannot start the sound thread";
    return false;
  }
  SetThreadPriority(t, THREAD_PRIORITY_HIGHEST);
  CloseHandle(t);
  LogLine("SOUND-START rate=" + std::to_string(SynthRate) + " delayus=" + std::to_string(DelayUs));
  return true;
}

bool SoundRunning() { return Running != 0; }

void QueueSound(int64_t clockUs, uint8_t slot, uint8_t kind, const VoiceSound& sound) {
  if (!Running) return;
  EnterCriticalSection(&QueueLock);
  Queue.push_back(Pending{clockUs, slot, kind, sound});
  LeaveCriticalSection(&QueueLock);
}

uint64_t ClockUs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return EdgeMs * 1000 + uint64_t(QpcToUs(now.QuadPart - EdgeQpc.QuadPart));
}
