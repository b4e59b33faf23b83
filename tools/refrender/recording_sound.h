// The sound a recording was made with: the .wav beside the .zrec (same
// name), laid on the video's timeline by the recording's sound entries.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "recording_survey.h"
#include "sound_align.h"
#include "wav_read.h"

struct RecordingSound {
  bool entries = false;  // the recording holds sound entries
  std::string path;      // the .wav it goes with
  std::unique_ptr<WavInput> wav;  // open when read
  CapturedSound timeline;
  FrameClock frames;
  // Why there is none to lay, for the user; empty when there is.
  std::string missing;
  bool Usable() const { return missing.empty(); }
};

// The .wav beside a recording: its name with .zrec (or whatever follows its
// last dot) replaced by .wav.
std::string SoundPathFor(const std::string& recording);
// What the survey found of the sound, and the .wav opened. False only when
// the .wav is there but cannot be read as sound (`error` says why); a
// recording without sound, or whose .wav is gone, is true with `missing` set.
bool LoadRecordingSound(const std::string& recording, const Survey& survey, const RecordHeader& header,
                        RecordingSound* out, std::string* error);
// --info's lines on the sound.
void PrintSoundFacts(const RecordingSound& s);

// The sound of the survey's range, frames firstInRange on (inRange of them),
// as the video lays it: its length in samples, and the samples of it that
// have sound.
struct RangeSound {
  int64_t frames = 0;  // the range's samples
  int64_t heard = 0;   // those that have sound
};
// Writes it to `out` as float WAV; `stop` is asked between blocks (an
// interrupt). False with `error` (and no file left) when it fails.
bool WriteRangeSound(const RecordingSound& s, const Survey& survey, uint32_t periodMs, const std::string& out,
                     bool (*stop)(), RangeSound* written, std::string* error);
// The video's line on it: "sound: the recording's own, ...".
std::string OwnSoundLine(const RecordingSound& s, const RangeSound& r);

// refrender --replay FILE --wav OUT: the aligned sound of the range alone;
// the exit code.
int RunSoundExport(const std::string& recording, const std::string& out, const Survey& survey,
                   const RecordReadResult& read);
