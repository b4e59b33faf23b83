// Recording on Win32: the files, the writer thread, the window title, and
// the hooks the tick, the paint handling and the window procedure call.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/palette.h"
#include "base/run_options.h"
#include "link/command_channel.h"
#include "link/work_area.h"
#include "record/sound_capture_win32.h"  // RecordSoundMessage
#include "record/sound_source.h"

struct LiveRecording;

// The recordings of the process, one running at a time. The tick reads
// Live; the main thread alone starts and ends recordings and owns Current.
// TickBusy tells the main thread when no tick still holds the recording it
// has just taken away.
struct Recorder {
  std::atomic<LiveRecording*> Live{nullptr};
  std::atomic<int> TickBusy{0};
  LiveRecording* Current = nullptr;
  UINT Recordings = 0;  // started so far, to tell their failure messages apart
};

// What a new recording's header takes from the run.
struct RecordingStart {
  const RunOptions* Options;  // speed mode, colouring, display delay
  int32_t Units;              // shown now
  const PlayerInfo* Player;   // the player's version
  bool Delayed;               // the window draws through the delay ring
  const Palette* Colours;     // the window is drawn in
  SoundSource Sound;          // the stored "RecordSound"
};

// Posted to the window by a writer thread whose recording failed; wParam
// names the recording.
constexpr UINT RecordFailedMessage = WM_APP + 61;

// The refresh tick, right after its snapshot: hands it to the running
// recording, if any. Never waits.
void RecordTick(Recorder* recorder, uint32_t tickNumber, const WorkSnapshot& snapshot, int units);
// Paint handling: the window is being repainted.
void RecordRepaint(Recorder* recorder);

// Main thread. F9: starts a recording, or stops the running one.
void ToggleRecording(Recorder* recorder, HWND window, const RecordingStart& start);
bool StartRecording(Recorder* recorder, HWND window, const RecordingStart& start);
// RecordFailedMessage: ends that recording and says so in the title.
void OnRecordFailed(Recorder* recorder, HWND window, WPARAM which);
// RecordSoundMessage: the title says whether the running recording has sound.
void OnRecordSound(Recorder* recorder, HWND window, WPARAM which, LPARAM capturing);
// Shutdown, after the refresh timer stopped: the last block reaches the file.
void EndRecordingAtExit(Recorder* recorder);
