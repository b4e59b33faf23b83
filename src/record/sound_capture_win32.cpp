#include "record/sound_capture_win32.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "record/sound_timeline.h"
#include "record/wav_write.h"

namespace {

// Defined here, so nothing beyond ole32 is linked for them.
const GUID ClsidDeviceEnumerator = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
const GUID IidDeviceEnumerator = {0xa95664d2, 0x9614, 0x4f35, {0xa7, 0x46, 0xde, 0x8d, 0xb6, 0x36, 0x17, 0xe6}};
const GUID IidAudioClient = {0x1cb9ad4c, 0xdbfa, 0x4c32, {0xb1, 0x78, 0xc2, 0xf5, 0x68, 0xa7, 0x03, 0xb2}};
const GUID IidCaptureClient = {0xc8adbd64, 0xe71e, 0x48a0, {0xa4, 0xde, 0x18, 0x5c, 0x39, 0x5c, 0xd3, 0x17}};

// A second of buffer: the thread may be held up that long without a loss.
constexpr REFERENCE_TIME BufferHns = 10000000;
// Packets come every 10 ms; reading ten at a time keeps the thread cheap
// (each call reaches into the sound driver), and the buffer holds ten times
// this.
constexpr DWORD PollMs = 100;
// How often the default device is checked (it may have changed), a lost
// one sought again, and the disk's free space looked at.
constexpr DWORD CheckMs = 1000;
constexpr DWORD StopWaitMs = 5000;
// The .wav stops while this much of its disk is still free, so the
// recording itself can go on (it takes a few kB a second).
constexpr ULONGLONG DiskReserveBytes = 64ull << 20;
// Samples gathered before a write: a few packets' worth.
constexpr size_t WriteChunkBytes = 256 << 10;

struct WavFile {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> Pending;
  bool Failed = false;
};

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, DWORD(size), &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool FlushWav(WavFile* f) {
  if (!f->Failed && !f->Pending.empty()) f->Failed = !WriteAll(f->Handle, f->Pending.data(), f->Pending.size());
  f->Pending.clear();
  return !f->Failed;
}

bool WavAppend(void* context, const uint8_t* data, size_t size) {
  WavFile* f = static_cast<WavFile*>(context);
  f->Pending.insert(f->Pending.end(), data, data + size);
  return f->Pending.size() < WriteChunkBytes || FlushWav(f);
}

bool WavPatch(void* context, uint64_t offset, const uint8_t* data, size_t size) {
  WavFile* f = static_cast<WavFile*>(context);
  if (!FlushWav(f)) return false;
  LARGE_INTEGER at, end;
  at.QuadPart = LONGLONG(offset);
  end.QuadPart = 0;
  f->Failed = !SetFilePointerEx(f->Handle, at, nullptr, FILE_BEGIN) || !WriteAll(f->Handle, data, size) ||
              !SetFilePointerEx(f->Handle, end, nullptr, FILE_END);
  return !f->Failed;
}

template <typename T>
void Release(T** p) {
  if (*p) (*p)->Release();
  *p = nullptr;
}

}  // namespace

struct SoundCapture {
  SoundCaptureStart Start;
  HANDLE Thread = nullptr;
  HANDLE Stop = nullptr;
  std::wstring Folder;  // the .wav's, for its free space

  IMMDeviceEnumerator* Devices = nullptr;
  IAudioClient* Client = nullptr;
  IAudioCaptureClient* Capture = nullptr;
  std::wstring DeviceId;  // of the open device
  std::wstring RefusedId; // a default device that cannot capture this way; tried again when the default changes

  TickClockMap Clock;
  SoundTimeline Timeline;
  WavFile File;
  WavWriter Wav;
  std::vector<std::vector<uint8_t>> HeldData =
      std::vector<std::vector<uint8_t>>(SoundLookahead + 1);  // the held packets' samples, oldest first
  bool WavOpen = false;
  bool WavDone = false;   // the .wav failed: no more sound this recording
  bool StopWritten = false;  // the stop entry for the present silence is in
  int Told = -1;          // what the window was last told
  DWORD LastCheck = 0;
};

namespace {

void Push(SoundCapture* c, const SoundEntry& e) { PushSoundEntry(c->Start.Rec, e); }

void Tell(SoundCapture* c, bool capturing) {
  if (c->Told == int(capturing)) return;
  c->Told = capturing;
  PostMessageA(c->Start.Window, RecordSoundMessage, c->Start.Number, capturing ? 1 : 0);
}

// The counter read right after the tick clock moved on a millisecond, so
// the pair is as close as the clocks allow.
TickClockMap PairClocks(uint32_t startClock) {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  const DWORD before = timeGetTime();
  DWORD now;
  do now = timeGetTime(); while (now == before);
  QueryPerformanceCounter(&counter);
  TickClockMap m;
  m.AnchorHns = HnsFromCounter(counter.QuadPart, frequency.QuadPart);
  m.AnchorUs = int64_t(int32_t(now - startClock)) * 1000;
  return m;
}

bool PlaceHeld(SoundCapture* c, bool flush);

void CloseDevice(SoundCapture* c) {
  // What it gave is placed before its segment ends.
  if (c->WavOpen && !c->Wav.Failed) PlaceHeld(c, true);
  if (c->Client) c->Client->Stop();
  Release(&c->Capture);
  Release(&c->Client);
  c->DeviceId.clear();
}

// No sound from here on for now, for `reason`.
void GoSilent(SoundCapture* c, uint8_t reason) {
  CloseDevice(c);
  if (!c->StopWritten) Push(c, StopSound(&c->Timeline, reason));
  c->StopWritten = true;
  Tell(c, false);
}

void StopWav(SoundCapture* c) {
  if (c->WavOpen) {
    UpdateWavSizes(&c->Wav, true);
    FlushWav(&c->File);
    CloseHandle(c->File.Handle);
    c->File.Handle = INVALID_HANDLE_VALUE;
  }
  c->WavOpen = false;
}

void WavFailed(SoundCapture* c) {
  GoSilent(c, SoundStoppedWriteFailed);
  StopWav(c);
  c->WavDone = true;
}

std::wstring DefaultId(SoundCapture* c) {
  IMMDevice* device = nullptr;
  const EDataFlow flow = c->Start.Source == SoundSource::Loopback ? eRender : eCapture;
  if (c->Devices->GetDefaultAudioEndpoint(flow, eConsole, &device) != S_OK) return std::wstring();
  LPWSTR id = nullptr;
  std::wstring result;
  if (device->GetId(&id) == S_OK && id) result = id;
  CoTaskMemFree(id);
  device->Release();
  return result;
}

bool SameFormat(const WAVEFORMATEX* f, const WavWriter& wav) {
  const size_t bytes = sizeof(WAVEFORMATEX) + f->cbSize;
  return bytes == wav.FormatBytes && std::memcmp(f, wav.Format, bytes) == 0;
}

// Opens the default device and starts it; on failure, the stop reason.
bool OpenDevice(SoundCapture* c, uint8_t* reason) {
  *reason = SoundStoppedNoDevice;
  const bool loopback = c->Start.Source == SoundSource::Loopback;
  IMMDevice* device = nullptr;
  if (c->Devices->GetDefaultAudioEndpoint(loopback ? eRender : eCapture, eConsole, &device) != S_OK) return false;
  LPWSTR id = nullptr;
  if (device->GetId(&id) == S_OK && id) c->DeviceId = id;
  CoTaskMemFree(id);
  HRESULT hr = device->Activate(IidAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&c->Client));
  device->Release();
  WAVEFORMATEX* mix = nullptr;
  if (hr != S_OK || c->Client->GetMixFormat(&mix) != S_OK) return CloseDevice(c), false;
  DWORD flags = loopback ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0;
  const WAVEFORMATEX* format = mix;
  const size_t mixBytes = sizeof(WAVEFORMATEX) + mix->cbSize;
  WavFormatInfo info;
  // The file keeps one format: a later device is asked to convert into it.
  const bool converting = c->WavOpen && !SameFormat(mix, c->Wav);
  if (converting) {
    format = reinterpret_cast<const WAVEFORMATEX*>(c->Wav.Format);
    flags |= AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
  }
  bool ok = c->WavOpen || ReadWavFormat(reinterpret_cast<const uint8_t*>(mix), mixBytes, &info);
  if (!ok) *reason = SoundStoppedFormat;  // not one a .wav of whole frames holds
  if (ok) {
    hr = c->Client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, BufferHns, 0, format, nullptr);
    if (hr != S_OK && converting) *reason = SoundStoppedFormat;
    if (hr == S_OK) hr = c->Client->GetService(IidCaptureClient, reinterpret_cast<void**>(&c->Capture));
    if (hr == AUDCLNT_E_WRONG_ENDPOINT_TYPE) *reason = SoundStoppedUnsupported;
    if (hr == S_OK) {
      if (!c->WavOpen) {
        c->File.Handle = CreateFileW(c->Start.WavPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        c->WavOpen = c->File.Handle != INVALID_HANDLE_VALUE;
        const WavSink sink{&c->File, WavAppend, WavPatch};
        if (!c->WavOpen || !BeginWav(&c->Wav, sink, reinterpret_cast<const uint8_t*>(mix), mixBytes)) {
          CoTaskMemFree(mix);
          CloseDevice(c);
          WavFailed(c);
          *reason = SoundStoppedWriteFailed;
          return false;
        }
      }
      hr = c->Client->Start();
    }
    ok = hr == S_OK;
  }
  CoTaskMemFree(mix);
  if (!ok) {
    CloseDevice(c);
    return false;
  }
  ReadWavFormat(c->Wav.Format, c->Wav.FormatBytes, &info);
  BeginSoundSegment(&c->Timeline, info.Rate, info.Channels, info.Bits, info.Tag);
  c->StopWritten = false;
  c->RefusedId.clear();
  Tell(c, true);
  return true;
}

// `lost`: the device before it has just gone.
void TryOpen(SoundCapture* c, bool lost = false) {
  if (c->WavDone) return;
  // A device that cannot capture this way is tried again only once the
  // default is another one.
  if (!c->RefusedId.empty() && DefaultId(c) == c->RefusedId) return;
  uint8_t reason;
  if (OpenDevice(c, &reason)) return;
  if (reason == SoundStoppedWriteFailed) return;
  if (reason == SoundStoppedUnsupported || reason == SoundStoppedFormat) c->RefusedId = DefaultId(c);
  GoSilent(c, lost && reason == SoundStoppedNoDevice ? uint8_t(SoundStoppedDeviceLost) : reason);
}

// Writes the held packets that can be placed (all of them with `flush`);
// false when the file failed.
bool PlaceHeld(SoundCapture* c, bool flush) {
  PacketPlacement p;
  while (PlaceNextPacket(&c->Timeline, flush, &p)) {
    bool ok = AppendWavSilence(&c->Wav, p.Silence);
    if (p.Flags & PacketSilent) ok = ok && AppendWavSilence(&c->Wav, p.Frames);
    else ok = ok && AppendWavFrames(&c->Wav, c->HeldData.front().data(), p.Frames);
    // The buffer goes to the back, for the next packet to fill.
    std::rotate(c->HeldData.begin(), c->HeldData.begin() + 1, c->HeldData.end());
    for (int i = 0; i < p.EntryCount; ++i) Push(c, p.Entries[i]);
    if (!ok) return false;
  }
  return true;
}

// Every packet waiting is taken and placed; false when the device is gone.
bool ReadPackets(SoundCapture* c) {
  bool any = false;
  for (;;) {
    UINT32 frames = 0;
    HRESULT hr = c->Capture->GetNextPacketSize(&frames);
    if (hr != S_OK) return false;
    if (frames == 0) break;
    BYTE* data = nullptr;
    DWORD flags = 0;
    UINT64 position = 0, stamp = 0;
    hr = c->Capture->GetBuffer(&data, &frames, &flags, &position, &stamp);
    if (hr == AUDCLNT_S_BUFFER_EMPTY) break;
    if (hr != S_OK) return false;
    any = true;
    if (stamp == 0) flags |= PacketTimestampError;
    std::vector<uint8_t>& held = c->HeldData[c->Timeline.HeldCount];
    if (!(flags & PacketSilent)) held.assign(data, data + size_t(frames) * c->Wav.FrameBytes);
    OfferPacket(&c->Timeline, TickUsFromHns(c->Clock, int64_t(stamp)), frames, flags);
    c->Capture->ReleaseBuffer(frames);
    if (!PlaceHeld(c, false)) {
      WavFailed(c);
      return true;
    }
  }
  // Idle (loopback while nothing plays): what is held is placed now.
  if (!any && !PlaceHeld(c, true)) WavFailed(c);
  return true;
}

void Check(SoundCapture* c) {
  if (c->WavOpen) {
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(c->Folder.c_str(), &free, nullptr, nullptr) && free.QuadPart < DiskReserveBytes) {
      WavFailed(c);
      return;
    }
    if (!UpdateWavSizes(&c->Wav) && c->Wav.Failed) {
      WavFailed(c);
      return;
    }
  }
  if (c->Client == nullptr) {
    TryOpen(c);
    return;
  }
  // Another default device: its sound goes on after a gap of the time the
  // change took. With none, the open one goes on until it fails itself.
  const std::wstring id = DefaultId(c);
  if (!id.empty() && id != c->DeviceId) {
    CloseDevice(c);
    TryOpen(c, true);
  }
}

DWORD WINAPI CaptureMain(LPVOID parameter) {
  SoundCapture* c = static_cast<SoundCapture*>(parameter);
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  c->Clock = PairClocks(c->Start.StartClock);
  if (CoCreateInstance(ClsidDeviceEnumerator, nullptr, CLSCTX_ALL, IidDeviceEnumerator,
                       reinterpret_cast<void**>(&c->Devices)) != S_OK) {
    c->Devices = nullptr;
    GoSilent(c, SoundStoppedNoDevice);
  } else {
    TryOpen(c);
  }
  c->LastCheck = GetTickCount();
  while (WaitForSingleObject(c->Stop, c->Client ? PollMs : CheckMs) == WAIT_TIMEOUT) {
    if (c->Devices == nullptr) continue;
    if (c->Client && !ReadPackets(c)) {
      // AUDCLNT_E_DEVICE_INVALIDATED and the like: the default device, if
      // there is one, takes over.
      CloseDevice(c);
      TryOpen(c, true);
    }
    if (c->WavOpen && !FlushWav(&c->File)) WavFailed(c);
    if (GetTickCount() - c->LastCheck >= CheckMs) {
      c->LastCheck = GetTickCount();
      Check(c);
    }
  }
  if (c->Client) ReadPackets(c);
  CloseDevice(c);
  StopWav(c);
  Release(&c->Devices);
  if (com) CoUninitialize();
  return 0;
}

}  // namespace

SoundCapture* StartSoundCapture(const SoundCaptureStart& start) {
  SoundCapture* c = new SoundCapture;
  c->Start = start;
  const size_t slash = start.WavPath.find_last_of(L'\\');
  c->Folder = slash == std::wstring::npos ? std::wstring(L".") : start.WavPath.substr(0, slash + 1);
  c->Stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  c->Thread = c->Stop ? CreateThread(nullptr, 0, CaptureMain, c, 0, nullptr) : nullptr;
  if (c->Thread == nullptr) {
    if (c->Stop) CloseHandle(c->Stop);
    delete c;
    return nullptr;
  }
  // Above the writer: a packet left too long is lost, a block is not.
  SetThreadPriority(c->Thread, THREAD_PRIORITY_ABOVE_NORMAL);
  return c;
}

void StopSoundCapture(SoundCapture* c) {
  if (c == nullptr) return;
  SetEvent(c->Stop);
  if (WaitForSingleObject(c->Thread, StopWaitMs) != WAIT_OBJECT_0) {
    // A driver that hangs: the recording ends all the same; the file keeps
    // the sizes of its last update.
    TerminateThread(c->Thread, 0);
  }
  CloseHandle(c->Thread);
  CloseHandle(c->Stop);
  if (c->File.Handle != INVALID_HANDLE_VALUE) CloseHandle(c->File.Handle);
  delete c;
}
