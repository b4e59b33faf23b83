// The sound a recording captured, laid on its video's timeline.
//
// Two clocks meet here. The ticks carry the millisecond clock: frame k of
// the video (k from the recording's first tick) is on screen from the clock
// of tick k on. The sound entries pair samples of the .wav with the same
// clock in microseconds, and the sound device's own clock drifts against it
// by tens of ppm. A line through each set of pairs (least squares for the
// ticks, so jitter and rounding average out; a robust one for the sound's
// pairs, whose stamps may step) takes an output sample at video time t
// to the frame shown at t, that frame's clock, and the source sample
// captured then.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/record_format.h"

// y = y0 + slope * (x - x0): a least-squares line.
struct LineFit {
  size_t points = 0;
  double x0 = 0, y0 = 0, slope = 0;
  bool measured = false;  // the slope is the points', not the fallback
  double At(double x) const { return y0 + slope * (x - x0); }
};
// The line through the points (x0, y0 their means); with fewer than two
// distinct x the slope is `fallbackSlope`.
LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y, double fallbackSlope);
// A line that the points' outliers and steps do not pull: a capture's time
// stamps can jump by a packet and stay there (Wine's do, by 10 ms), which
// would tilt a least-squares line by hundreds of ppm over a minute. The
// repeated median's slope, and the median of the points about it; below
// three points, FitLine's.
LineFit RobustFitLine(const std::vector<double>& x, const std::vector<double>& y, double fallbackSlope);

// When the frames were on screen: microseconds on the tick clock (since the
// header's start clock) at frame f, as a line.
struct FrameClock {
  LineFit line;  // x frame number, y microseconds
  double UsAt(double frame) const { return line.At(frame); }
};
// `frames` and `clocksMs` side by side: each tick's frame number and its
// millisecond clock (since the start clock, unwrapped). A clock read in
// whole milliseconds lies on average half a millisecond behind the moment,
// which is put back.
FrameClock FitFrameClock(const std::vector<uint32_t>& frames, const std::vector<int64_t>& clocksMs, uint32_t periodMs);
// Tick clocks (timeGetTime, which wraps) as milliseconds since the start
// clock, each from the one before.
std::vector<int64_t> UnwrapClocks(const std::vector<uint32_t>& clocks, uint32_t startClock);

// A stretch of the .wav captured from one device: samples [first, end).
struct SoundSegment {
  uint64_t first = 0, end = 0;
  std::vector<double> syncSamples, syncUs;  // its pairs
  LineFit fit;          // x sample, y microseconds
  bool placed = false;  // it has a pair to place it by
  bool measured = false;  // two or more pairs: its drift is known
  double driftPpm = 0;  // + : the device's clock runs fast against the ticks'
};

struct CapturedSound {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint64_t fileFrames = 0;
  std::vector<SoundSegment> segments;
  // Stretches of silence the capture put in, and of time between one
  // device's end and the next one's start that the file holds nothing for.
  uint32_t gaps = 0;
  double gapSeconds = 0;
  bool stopped = false;      // the capture ended early, for this reason:
  uint8_t stopReason = 0;
  // The sound's drift: the mean of the measured segments', by their length.
  bool measured = false;
  double driftPpm = 0;
  bool Placed() const;  // any segment can be laid on the timeline
};
// From the sound entries in file order and the .wav's length and rate.
CapturedSound BuildCapturedSound(const std::vector<SoundEntry>& entries, uint64_t fileFrames, uint32_t rate,
                                 uint16_t channels);
const char* SoundStopText(uint8_t reason);

// Output samples [outFirst, outEnd) take source sample alpha + beta * j of
// the segment's [srcFirst, srcEnd).
struct AlignPiece {
  int64_t outFirst = 0, outEnd = 0;
  double alpha = 0, beta = 0;
  uint64_t srcFirst = 0, srcEnd = 0;
  double SourceAt(int64_t j) const { return alpha + beta * double(j); }
};
// The video's sound: `outFrames` samples at the timeline's rate from the
// moment frame `firstFrame` is on screen, which the video shows at time 0,
// a frame every periodMs. Where no segment is, silence.
std::vector<AlignPiece> PlanAlignment(const CapturedSound& t, const FrameClock& frames, uint32_t firstFrame,
                                      uint32_t periodMs, int64_t outFrames);

// Source frames [first, first + count) as interleaved floats; false on a
// read error.
typedef bool (*SoundReader)(void* context, uint64_t first, size_t count, float* out);
// Takes each block of output frames; false to stop (a write failed).
typedef bool (*SoundSink)(void* context, const float* samples, size_t frames);

struct AlignRun {
  SoundReader read = nullptr;
  void* readContext = nullptr;
  SoundSink write = nullptr;
  void* writeContext = nullptr;
  bool (*stop)() = nullptr;  // asked between blocks; true ends the run
};
enum AlignResult { AlignDone, AlignReadFailed, AlignWriteFailed, AlignStopped };
// Writes the `outFrames` frames, block by block, each sample interpolated
// (cubic) from the source within its segment; never holds more than a
// block of either.
AlignResult RenderAligned(const std::vector<AlignPiece>& pieces, int64_t outFrames, uint16_t channels,
                          const AlignRun& run);
