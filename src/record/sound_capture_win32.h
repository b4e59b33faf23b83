// The sound of a running recording: a thread of its own captures the
// default device (or what it plays), writes the .wav beside the recording
// and hands the sound entries to the recording's writer. Whatever happens
// to the sound, the recording of the state goes on.
#pragma once
#include <windows.h>

#include <string>

#include "record/recorder.h"
#include "record/sound_source.h"

struct SoundCapture;

// Posted to the window by a recording's sound capture: wParam names the
// recording, lParam is 1 while sound is captured and 0 while none is.
constexpr UINT RecordSoundMessage = WM_APP + 62;

struct SoundCaptureStart {
  SoundSource Source;
  Recording* Rec;         // takes the sound entries; outlives the capture
  std::wstring WavPath;   // created when a device first opens
  uint32_t StartClock;    // the recording header's
  HWND Window;            // told whether sound is being captured
  UINT Number;            // the recording's, in those messages
};

// Null only when the thread could not be had (then no sound is captured).
SoundCapture* StartSoundCapture(const SoundCaptureStart& start);
// Ends the thread, brings the .wav's sizes up to date and closes it; its
// last entries are in the recording's queue when this returns.
void StopSoundCapture(SoundCapture* capture);
