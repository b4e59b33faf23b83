/*
 * Finds the sound captured with a recording, ties it to the recorded ticks, and writes the part
 * under the surveyed range as a WAV of its own. LoadRecordingSound comes first: it fills the
 * RecordingSound, and an empty `missing` tells the other functions that the open file and the
 * timeline can be used. WriteRangeSound plans pieces from these and streams them from reader to
 * writer through two small callbacks. RunSoundExport runs the whole path for the command line and
 * turns each outcome into an exit code.
 */
#include "recording_sound.h"

#include <cctype>
#include <cstdio>

#include "os_process.h"
#include "video_plan.h"
#include "wav_float.h"

namespace {

// The survey adds a play point and a clock on every tick, so this list matches survey.clocks index
// by index.
std::vector<uint32_t> FramesOf(const Survey& s) {
  std::vector<uint32_t> frames;
  frames.reserve(s.plays.size());
  for (const PlayPoint& p : s.plays) frames.push_back(p.frame);
  return frames;
}

// Two names of one file, as far as the names tell: on Windows, where case
// and the kind of slash do not count, too.
bool SamePath(const std::string& a, const std::string& b) {
  // Made absolute first, so that a relative and a full name of one file compare equal. With
  // backslashes as separator, "C:/Rec/A.wav" and "c:\rec\a.wav" are equal too.
  std::string x = AbsolutePath(a), y = AbsolutePath(b);
  if (PathSeparator() == '\\') {
    for (std::string* s : {&x, &y})
      for (char& c : *s) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
  }
  return x == y;
}

}  // namespace

std::string SoundPathFor(const std::string& recording) {
  const size_t slash = recording.find_last_of("/\\");
  // Only a dot inside the file name, and not at its start, begins an extension. "a.b.zrec" gives
  // "a.b.wav", but "runs.1/take" gives "runs.1/take.wav" and "d/.zrec" gives "d/.zrec.wav".
  // Without a slash, slash + 1 wraps to 0, so the last test also covers a bare ".zrec".
  const size_t dot = recording.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return recording + ".wav";
  return recording.substr(0, dot) + ".wav";
}

bool LoadRecordingSound(const std::string& recording, const Survey& survey, const RecordHeader& header,
                        RecordingSound* out, std::string* error) {
  out->entries = !survey.sound.empty();
  out->path = SoundPathFor(recording);
  if (!out->entries) {
    out->missing = "it was recorded without sound";
    return true;
  }
  bool started = false;
  // The first stop entry is kept, as the reason to show when sound never started; without one, the
  // missing device is named.
  const SoundEntry* stop = nullptr;
  for (const SoundEntry& e : survey.sound) {
    if (e.Kind == SoundStart) started = true;
    if (e.Kind == SoundStop && !stop) stop = &e;
  }
  if (!started) {
    out->missing = std::string("no sound was captured while it was recorded (") +
                   SoundStopText(stop ? stop->Reason : uint8_t(SoundStoppedNoDevice)) + ")";
    return true;
  }
  if (!IsFile(out->path)) {
    out->missing = "its sound, " + out->path + ", is not there";
    return true;
  }
  // On failure the reader is dropped again, so `wav` is set only while a file is open.
  out->wav.reset(new WavInput);
  if (!out->wav->Open(out->path, error)) {
    out->wav.reset();
    return false;
  }
  // From here the file is open even if `missing` is set below, so callers must ask Usable() and
  // not whether `wav` is set.
  const WavFormat& f = out->wav->Layout().format;
  out->timeline = BuildCapturedSound(survey.sound, out->wav->Layout().frames, f.rate, f.channels);
  out->frames = FitFrameClock(FramesOf(survey), UnwrapClocks(survey.clocks, header.StartClock), header.TimerPeriod);
  if (out->wav->Layout().frames == 0) out->missing = out->path + " holds no sound";
  else if (!out->timeline.Placed()) out->missing = "its sound entries do not place " + out->path + " in time";
  return true;
}

void PrintSoundFacts(const RecordingSound& s) {
  if (!s.Usable()) {
    std::printf("sound no\n");
    // A recording made without sound entries gets the plain "no" and no reason line.
    if (s.entries) std::printf("sound_missing %s\n", s.missing.c_str());
    return;
  }
  const CapturedSound& t = s.timeline;
  std::printf("sound yes\nsound_file %s\nsound_rate %lu\nsound_channels %u\nsound_seconds %.3f\nsound_gaps %lu\n"
              "sound_gap_seconds %.3f\n",
              s.path.c_str(), static_cast<unsigned long>(t.rate), unsigned(t.channels), double(t.fileFrames) / t.rate,
              static_cast<unsigned long>(t.gaps), t.gapSeconds);
  if (t.measured) std::printf("sound_drift_ppm %.1f\n", t.driftPpm);
  else std::printf("sound_drift_ppm unknown\n");
  if (t.stopped) std::printf("sound_stop %s\n", SoundStopText(t.stopReason));
}

namespace {

// The aligner takes plain function pointers, so the objects travel as void*. The casts hold only
// while WriteRangeSound sets each context to the matching type.
bool ReadSource(void* context, uint64_t first, size_t count, float* out) {
  return static_cast<WavInput*>(context)->ReadFrames(first, count, out);
}

bool WriteOut(void* context, const float* samples, size_t frames) {
  return static_cast<FloatWavWriter*>(context)->Write(samples, frames);
}

}  // namespace

bool WriteRangeSound(const RecordingSound& s, const Survey& survey, uint32_t periodMs, const std::string& out,
                     bool (*stop)(), RangeSound* written, std::string* error) {
  const CapturedSound& t = s.timeline;
  RangeSound r;
  r.frames = VideoSamples(survey.inRange, periodMs, int(t.rate));
  const std::vector<AlignPiece> pieces = PlanAlignment(t, s.frames, survey.firstInRange, periodMs, r.frames);
  // outEnd is one past the piece's last sample, so a piece from 0 to 480 adds 480. What no piece
  // covers is silence.
  for (const AlignPiece& p : pieces) r.heard += p.outEnd - p.outFirst;
  FloatWavWriter writer;
  if (!writer.Open(out, t.rate, t.channels, s.wav->Layout().format.channelMask, uint64_t(r.frames), error))
    return false;
  AlignRun run;
  run.read = ReadSource;
  run.readContext = s.wav.get();
  run.write = WriteOut;
  run.writeContext = &writer;
  run.stop = stop;
  // Reads and writes go through the callbacks block by block, so `writer` and the open .wav must
  // outlive this call.
  const AlignResult result = RenderAligned(pieces, r.frames, t.channels, run);
  if (result == AlignReadFailed) {
    *error = "cannot read " + s.path;
    return false;  // the writer removes what it wrote
  }
  if (result == AlignStopped) {
    *error = "interrupted";
    return false;
  }
  // `written` is set only after the file was closed without error; on failure the caller's value
  // stays as it was.
  if (!writer.Close(error)) return false;
  *written = r;
  return true;
}

std::string OwnSoundLine(const RecordingSound& s, const RangeSound& r) {
  const CapturedSound& t = s.timeline;
  char text[512];
  char drift[96] = "its drift against the ticks' clock unknown";
  if (t.measured) std::snprintf(drift, sizeof drift, "its drift of %+.1f ppm against the ticks' clock corrected", t.driftPpm);
  std::snprintf(text, sizeof text, "sound: the recording's own, %s (%lu Hz, %u channel%s), %s", s.path.c_str(),
                static_cast<unsigned long>(t.rate), unsigned(t.channels), t.channels == 1 ? "" : "s", drift);
  std::string line = text;
  // At 48000 Hz, with 72000 of 96000 samples heard, this adds "1.500 s of the 2.000 s have sound".
  if (r.heard < r.frames) {
    std::snprintf(text, sizeof text, "; %.3f s of the %.3f s have sound, the rest is silence",
                  double(r.heard) / t.rate, double(r.frames) / t.rate);
    line += text;
  }
  return line;
}

int RunSoundExport(const std::string& recording, const std::string& out, const Survey& survey,
                   const RecordReadResult& read) {
  RecordingSound sound;
  std::string error;
  if (!LoadRecordingSound(recording, survey, read.Header, &sound, &error)) {
    std::fprintf(stderr, "refrender: %s\n", error.c_str());
    return 1;
  }
  if (!sound.Usable()) {
    std::fprintf(stderr, "refrender: %s has no sound to write: %s\n", recording.c_str(), sound.missing.c_str());
    return 1;
  }
  // Has to come before WriteRangeSound opens `out` for writing, since the samples are still to be
  // read from that very file. Exit code 2 marks a bad argument, 1 the other failures.
  if (SamePath(out, sound.path)) {
    std::fprintf(stderr, "refrender: --wav %s would write over the recording's own sound\n", out.c_str());
    return 2;
  }
  if (survey.inRange == 0) {
    std::fprintf(stderr, "refrender: no recorded frames in the range asked for\n");
    return 1;
  }
  RangeSound r;
  if (!WriteRangeSound(sound, survey, read.Header.TimerPeriod, out, nullptr, &r, &error)) {
    std::fprintf(stderr, "refrender: %s\n", error.c_str());
    return 1;
  }
  std::printf("wav: %s, %.3f s at %lu Hz from the range's first frame on\n%s\n", out.c_str(),
              double(r.frames) / sound.timeline.rate, static_cast<unsigned long>(sound.timeline.rate),
              OwnSoundLine(sound, r).c_str());
  // The sound up to the damage has been written by now, yet the exit code is 1 so that scripts
  // notice. A missing end mark only gets a message and still ends with 0.
  if (read.Damaged) {
    std::fprintf(stderr, "refrender: %s: %s; the sound of the %lu frames before it was written\n", recording.c_str(),
                 read.Error.c_str(), static_cast<unsigned long>(survey.inRange));
    return 1;
  }
  if (!read.Ended)
    std::fprintf(stderr, "refrender: %s has no end mark (cut off by a crash or a kill); the sound of its %lu frames was written\n",
                 recording.c_str(), static_cast<unsigned long>(survey.inRange));
  return 0;
}
