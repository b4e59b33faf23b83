// The recording's sound on its video's timeline: lines through jittered
// pairs; an hour with 100 ppm of drift between the sound device's clock and
// the ticks' stays within a millisecond of its place everywhere, a range
// cut by --from too; gaps and a device lost and found again leave silence
// at their place; and the samples themselves, interpolated block by block,
// are the sound captured at each frame's moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sound_align.h"

namespace {

TEST(SoundAlign, ALineThroughJitteredPointsFindsTheirSlope) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-1, 1);
  std::vector<double> x, y;
  for (int i = 0; i < 2000; ++i) x.push_back(1e8 + i * 48000.0), y.push_back(5e9 + 20.83 * x.back() + jitter(random) * 50);
  const LineFit f = FitLine(x, y, 1);
  EXPECT_TRUE(f.measured);
  EXPECT_NEAR(f.slope, 20.83, 1e-6);
  EXPECT_NEAR(f.At(1e8), 5e9 + 20.83 * 1e8, 10);
  // One point, or all at one x: the slope given.
  const LineFit one = FitLine({3}, {7}, 2.5);
  EXPECT_FALSE(one.measured);
  EXPECT_DOUBLE_EQ(one.At(5), 12);
  EXPECT_FALSE(FitLine({3, 3}, {7, 9}, 2.5).measured);
}

// Stamps as Wine gives them: a first one a packet late, and a step of a
// packet a minute in that stays. The sound's line keeps the slope of the
// samples (no drift here) and the level most stamps agree on; least squares
// would tilt it by hundreds of ppm.
TEST(SoundAlign, AStepInTheStampsDoesNotTiltTheSoundsLine) {
  const double usPerSample = 1e6 / 48000;
  for (const int steps : {0, 1}) {
    SCOPED_TRACE(steps);
    std::vector<double> x, y;
    for (int i = 0; i < 90; ++i) {
      x.push_back(i * 48000.0);
      double late = i == 0 ? 11000 : 0;
      if (steps && i >= 60) late += 10000;
      y.push_back(1215656 + x.back() * usPerSample + late + (i % 3 - 1) * 40.0);
    }
    const LineFit f = RobustFitLine(x, y, usPerSample);
    EXPECT_TRUE(f.measured);
    // Within a few ppm, a few tenths of a millisecond at either end.
    EXPECT_NEAR((f.slope / usPerSample - 1) * 1e6, 0, 5);  // ppm
    EXPECT_NEAR(f.At(0), 1215656, 300);
    EXPECT_NEAR(f.At(89 * 48000.0), 1215656 + 89 * 1e6, 300);
    if (steps) EXPECT_GT(std::fabs(FitLine(x, y, usPerSample).slope / usPerSample - 1) * 1e6, 100);
  }
  // Too few points for a median: the plain line.
  EXPECT_DOUBLE_EQ(RobustFitLine({0, 2}, {1, 5}, 9).slope, 2);
  EXPECT_FALSE(RobustFitLine({4}, {1}, 9).measured);
}

TEST(SoundAlign, TickClocksAreUnwrappedAcrossTheClocksWrap) {
  const std::vector<uint32_t> clocks = {0xFFFFFF00u, 0xFFFFFF20u, 0x10u, 0x30u};
  const std::vector<int64_t> ms = UnwrapClocks(clocks, 0xFFFFFE00u);
  EXPECT_EQ(ms, (std::vector<int64_t>{256, 288, 528, 560}));
}

// A synthetic capture: the ticks' clock and a device's sample clock, as the
// recording states them.
struct Capture {
  double tickStartS = 0.25;  // frame 0 on screen, seconds after the start clock
  double periodS = 0.032;
  double tickJitterMs = 2;   // each tick's clock is read up to this much late or early
  std::vector<uint32_t> frames;
  std::vector<int64_t> clocksMs;
  std::vector<SoundEntry> entries;

  double FrameAt(double seconds) const { return (seconds - tickStartS) / periodS; }

  void Ticks(uint32_t count, std::mt19937* random) {
    std::uniform_real_distribution<double> jitter(-tickJitterMs, tickJitterMs);
    for (uint32_t k = 0; k < count; ++k) {
      frames.push_back(k);
      // timeGetTime reads the whole milliseconds gone by.
      clocksMs.push_back(int64_t(std::floor((tickStartS + k * periodS) * 1000 + jitter(*random))));
    }
  }
};

// A device whose clock runs `ppm` fast: sample n of the file (from `first`)
// is captured at startS + (n - first) / (rate (1 + ppm 1e-6)).
struct Device {
  uint64_t first = 0;
  double startS = 0;
  double rate = 48000;
  double ppm = 0;
  double TimeOf(double sample) const { return startS + (sample - double(first)) / (rate * (1 + ppm * 1e-6)); }
};

void AddSegment(Capture* c, const Device& d, uint64_t samples, uint32_t rate, std::mt19937* random) {
  std::uniform_real_distribution<double> jitter(-30, 30);  // microseconds
  SoundEntry start;
  start.Kind = SoundStart, start.Sample = d.first, start.Rate = rate, start.Channels = 2, start.Bits = 32,
  start.FormatTag = 3;
  c->entries.push_back(start);
  for (uint64_t n = d.first; n < d.first + samples; n += rate) {
    SoundEntry sync;
    sync.Kind = SoundSync, sync.Sample = n, sync.TimeUs = int64_t(std::llround(d.TimeOf(double(n)) * 1e6 + jitter(*random)));
    c->entries.push_back(sync);
  }
}

// Where the video lays source sample n: output sample j / rate seconds.
double LaidAt(const std::vector<AlignPiece>& pieces, double n, uint32_t rate) {
  for (const AlignPiece& p : pieces)
    if (n >= double(p.srcFirst) && n < double(p.srcEnd)) return (n - p.alpha) / p.beta / rate;
  return -1;
}

// An hour at 48 kHz, the device 100 ppm fast: left alone it would be 0.36 s
// early by the end. The sound captured at each moment must land at the
// video time of the frame on screen then, within a millisecond, for the
// whole recording and for a range that starts half an hour in.
TEST(SoundAlign, AnHourWithAHundredPpmOfDriftStaysWithinAMillisecond) {
  std::mt19937 random(11);
  Capture c;
  const uint32_t ticks = 112500;  // an hour at 32 ms
  c.Ticks(ticks, &random);
  Device d;
  d.startS = 0.7, d.ppm = 100;
  const uint64_t samples = 3600ull * 48000;
  AddSegment(&c, d, samples, 48000, &random);
  const CapturedSound t = BuildCapturedSound(c.entries, samples, 48000, 2);
  ASSERT_TRUE(t.Placed());
  ASSERT_TRUE(t.measured);
  EXPECT_NEAR(t.driftPpm, 100, 0.1);
  const FrameClock frames = FitFrameClock(c.frames, c.clocksMs, 32);

  for (const uint32_t firstFrame : {0u, 56250u}) {
    const int64_t outFrames = int64_t(ticks - firstFrame) * 32 * 48;
    const std::vector<AlignPiece> pieces = PlanAlignment(t, frames, firstFrame, 32, outFrames);
    ASSERT_EQ(pieces.size(), 1u);
    double worst = 0;
    for (double n = double(d.first); n < double(samples); n += 48000 * 3.7) {
      const double captured = d.TimeOf(n);
      if (captured < c.tickStartS + firstFrame * c.periodS) continue;  // before the range
      const double expected = (c.FrameAt(captured) - firstFrame) * c.periodS;
      const double laid = LaidAt(pieces, n, 48000);
      ASSERT_GE(laid, 0) << "sample " << n << " is not laid";
      worst = std::max(worst, std::fabs(laid - expected));
    }
    std::printf("from frame %u: the sound lies at most %.3f ms from its place\n", firstFrame, worst * 1e3);
    EXPECT_LT(worst, 0.001) << "from frame " << firstFrame;
    // Much less, in fact: a clock read in whole milliseconds is half a
    // millisecond behind on average, and that is put back.
    EXPECT_LT(worst, 0.0002) << "from frame " << firstFrame;
    // The first output sample with sound is what was captured at its moment:
    // the capture's start, or when the range's first frame came on screen.
    const double firstHeard = d.TimeOf(pieces[0].SourceAt(pieces[0].outFirst));
    EXPECT_NEAR(firstHeard, c.tickStartS + firstFrame * c.periodS + pieces[0].outFirst / 48000.0, 0.001);
    EXPECT_EQ(pieces[0].outFirst == 0, firstFrame > 0);
  }

  // The same pairs taken at the nominal rate (no drift measured) miss by
  // far more: the test sees the correction.
  CapturedSound nominal = t;
  nominal.segments[0].fit.slope = 1e6 / 48000;
  const std::vector<AlignPiece> naive = PlanAlignment(nominal, frames, 0, 32, int64_t(ticks) * 32 * 48);
  const double n = double(samples - 48000);
  EXPECT_GT(std::fabs(LaidAt(naive, n, 48000) - c.FrameAt(d.TimeOf(n)) * c.periodS), 0.1);
}

// Silence the capture put in is counted; a device lost and another found
// later leaves silence between them, and before the capture began. The
// time away is in the file as silence (a gap entry, the new device's start
// after it) or not at all (its start at the old one's stop): the same
// stretch either way, counted once.
TEST(SoundAlign, GapsAndALostDeviceLeaveSilenceAtTheirPlace) {
  for (const bool filled : {false, true}) {
    std::mt19937 random(3);
    Capture c;
    c.Ticks(1000, &random);  // 32 s
    Device a, b;
    a.startS = 2.0, a.ppm = 80, a.rate = 1000;
    AddSegment(&c, a, 10000, 1000, &random);
    SoundEntry gap;
    gap.Kind = SoundGap, gap.Sample = 4000, gap.Length = 250;
    c.entries.push_back(gap);
    SoundEntry stop;
    stop.Kind = SoundStop, stop.Sample = 10000, stop.Reason = SoundStoppedDeviceLost;
    c.entries.push_back(stop);
    b.startS = 15.5, b.ppm = -40, b.rate = 1000;
    const uint64_t away = uint64_t(std::llround((b.startS - a.TimeOf(10000)) * 1000));
    b.first = filled ? 10000 + away : 10000;
    if (filled) {
      SoundEntry silence;
      silence.Kind = SoundGap, silence.Sample = 10000, silence.Length = away;
      c.entries.push_back(silence);
    }
    AddSegment(&c, b, 12000, 1000, &random);
    const uint64_t fileEnd = b.first + 12000;
    const CapturedSound t = BuildCapturedSound(c.entries, fileEnd, 1000, 2);
    ASSERT_EQ(t.segments.size(), 2u);
    EXPECT_EQ(t.segments[0].end, 10000u);
    EXPECT_EQ(t.segments[1].first, b.first);
    EXPECT_EQ(t.segments[1].end, fileEnd);
    EXPECT_NEAR(t.segments[0].driftPpm, 80, 10);
    EXPECT_NEAR(t.segments[1].driftPpm, -40, 10);
    EXPECT_FALSE(t.stopped) << "the capture went on with another device";
    EXPECT_EQ(t.gaps, 2u) << (filled ? "the time away as silence" : "the time away not in the file");
    EXPECT_NEAR(t.gapSeconds, 0.25 + (b.startS - a.TimeOf(10000)), 0.002);

    const FrameClock frames = FitFrameClock(c.frames, c.clocksMs, 32);
    const std::vector<AlignPiece> pieces = PlanAlignment(t, frames, 0, 32, 32000);
    ASSERT_EQ(pieces.size(), 2u);
    const double video0 = c.tickStartS;
    EXPECT_NEAR(pieces[0].outFirst / 1000.0, a.startS - video0, 0.002);
    EXPECT_NEAR(pieces[0].outEnd / 1000.0, a.TimeOf(10000) - video0, 0.002);
    EXPECT_NEAR(pieces[1].outFirst / 1000.0, b.startS - video0, 0.002);
    EXPECT_NEAR(pieces[1].outEnd / 1000.0, b.TimeOf(double(fileEnd)) - video0, 0.002);

    // A stop with nothing after it: that is where the sound ends.
    const auto afterStop = std::find_if(c.entries.begin(), c.entries.end(),
                                        [](const SoundEntry& x) { return x.Kind == SoundStop; }) + 1;
    std::vector<SoundEntry> ended(c.entries.begin(), afterStop);
    const CapturedSound e = BuildCapturedSound(ended, fileEnd, 1000, 2);
    EXPECT_TRUE(e.stopped);
    EXPECT_EQ(e.stopReason, SoundStoppedDeviceLost);
    EXPECT_EQ(e.segments.size(), 1u);
    // No start at all: nothing to place.
    EXPECT_FALSE(BuildCapturedSound({stop}, 0, 48000, 2).Placed());
  }
}

// The samples: a file at a low rate whose two channels are a sine and a
// cosine of the moment each sample was captured. The output at video time
// v must be that of the moment the frame at v is on screen.
struct MemorySound {
  std::vector<float> samples;  // interleaved, 2 channels
  size_t largestRead = 0;
  std::vector<float> out;
  size_t largestWrite = 0;
};

bool ReadMemory(void* context, uint64_t first, size_t count, float* out) {
  MemorySound* m = static_cast<MemorySound*>(context);
  m->largestRead = std::max(m->largestRead, count);
  for (size_t i = 0; i < 2 * count; ++i) {
    const size_t at = size_t(2 * first) + i;
    out[i] = at < m->samples.size() ? m->samples[at] : 0;
  }
  return true;
}

bool WriteMemory(void* context, const float* samples, size_t frames) {
  MemorySound* m = static_cast<MemorySound*>(context);
  m->largestWrite = std::max(m->largestWrite, frames);
  m->out.insert(m->out.end(), samples, samples + 2 * frames);
  return true;
}

TEST(SoundAlign, TheSamplesAreThoseCapturedWhenEachFrameWasOnScreen) {
  std::mt19937 random(5);
  Capture c;
  c.Ticks(1000, &random);
  Device a, b;
  a.startS = 1.1, a.ppm = 100, a.rate = 1000;
  b.first = 12000, b.startS = 16.0, b.ppm = -100, b.rate = 1000;
  AddSegment(&c, a, 12000, 1000, &random);
  SoundEntry stop;
  stop.Kind = SoundStop, stop.Sample = 12000;
  c.entries.push_back(stop);
  AddSegment(&c, b, 14000, 1000, &random);
  MemorySound m;
  const double hz = 10;
  for (uint64_t n = 0; n < 26000; ++n) {
    const double at = (n < 12000 ? a : b).TimeOf(double(n));
    m.samples.push_back(float(std::sin(2 * M_PI * hz * at)));
    m.samples.push_back(float(std::cos(2 * M_PI * hz * at)));
  }
  const CapturedSound t = BuildCapturedSound(c.entries, 26000, 1000, 2);
  const FrameClock frames = FitFrameClock(c.frames, c.clocksMs, 32);
  // The whole recording, and a range from frame 100 to frame 900.
  for (const auto& range : {std::make_pair(0u, 1000u), std::make_pair(100u, 900u)}) {
    const int64_t outFrames = int64_t(range.second - range.first) * 32;
    m.out.clear();
    AlignRun run;
    run.read = ReadMemory, run.readContext = &m, run.write = WriteMemory, run.writeContext = &m;
    ASSERT_EQ(RenderAligned(PlanAlignment(t, frames, range.first, 32, outFrames), outFrames, 2, run), AlignDone);
    ASSERT_EQ(m.out.size(), size_t(2 * outFrames));
    double worst = 0;
    int silent = 0, sounding = 0;
    for (int64_t j = 0; j < outFrames; ++j) {
      const double moment = c.tickStartS + range.first * c.periodS + j / 1000.0;
      const bool inA = moment >= a.startS && moment < a.TimeOf(12000);
      const bool inB = moment >= b.startS && moment < b.TimeOf(26000);
      // A sample or two at each edge is between sound and silence.
      const double edge = 0.003;
      const bool nearEdge = std::fabs(moment - a.startS) < edge || std::fabs(moment - a.TimeOf(12000)) < edge ||
                            std::fabs(moment - b.startS) < edge || std::fabs(moment - b.TimeOf(26000)) < edge;
      if (nearEdge) continue;
      const float l = m.out[size_t(2 * j)], r = m.out[size_t(2 * j + 1)];
      if (!inA && !inB) {
        EXPECT_EQ(l, 0) << "sound at " << moment << " s, where none was captured";
        EXPECT_EQ(r, 0);
        ++silent;
        continue;
      }
      ++sounding;
      worst = std::max(worst, std::max(std::fabs(l - std::sin(2 * M_PI * hz * moment)),
                                       std::fabs(r - std::cos(2 * M_PI * hz * moment))));
    }
    // 0.02 of a 10 Hz sine is a third of a millisecond; the 100 ppm left
    // uncorrected would be a whole sample and more by the end.
    EXPECT_LT(worst, 0.02) << "range from frame " << range.first;
    EXPECT_GT(silent, 1000);
    EXPECT_GT(sounding, 20000);
    EXPECT_LE(m.largestRead, size_t(4096 * 1.01 + 8)) << "a read of more than a block";
    EXPECT_LE(m.largestWrite, 4096u);
  }
}

TEST(SoundAlign, AStopAskedForEndsTheRunBetweenBlocks) {
  std::mt19937 random(1);
  Capture c;
  c.Ticks(100, &random);
  Device d;
  d.rate = 1000;
  AddSegment(&c, d, 4000, 1000, &random);
  MemorySound m;
  m.samples.assign(8000, 0.5f);
  AlignRun run;
  run.read = ReadMemory, run.readContext = &m, run.write = WriteMemory, run.writeContext = &m;
  run.stop = []() { return true; };
  const CapturedSound t = BuildCapturedSound(c.entries, 4000, 1000, 2);
  EXPECT_EQ(RenderAligned(PlanAlignment(t, FitFrameClock(c.frames, c.clocksMs, 32), 0, 32, 3200), 3200, 2, run),
            AlignStopped);
  EXPECT_TRUE(m.out.empty());
}

}  // namespace
