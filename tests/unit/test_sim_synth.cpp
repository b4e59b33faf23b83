#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/mml.h"
#include "sim/player.h"
#include "sim/synth.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Rate = int(SynthRate);

VoiceSound Note(int key, uint8_t count, uint8_t volume = 100) {
  VoiceSound s;
  s.on = true;
  s.keyOnCount = count;
  s.key = uint8_t(key);
  s.pitch = key * 64;
  s.volume = volume;
  return s;
}

VoiceSound Off(VoiceSound s) {
  s.on = false;
  return s;
}

// Renders `frames` in uneven pieces, as an output thread would.
std::vector<int16_t> RenderAll(Synth* synth, int frames, int piece = 97) {
  std::vector<int16_t> out(size_t(frames) * 2);
  for (int done = 0; done < frames;) {
    const int n = std::min(piece, frames - done);
    synth->Render(&out[size_t(done) * 2], uint32_t(n));
    done += n;
  }
  return out;
}

std::vector<double> Left(const std::vector<int16_t>& stereo, int from, int to) {
  std::vector<double> out;
  for (int i = from; i < to; ++i) out.push_back(stereo[size_t(i) * 2]);
  return out;
}

double Goertzel(const std::vector<double>& x, double hz) {
  const double w = 2 * Pi * hz / Rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest of the frequencies within a semitone of `hz`, 5 cents apart, in cents from it.
int StrongestCents(const std::vector<double>& x, double hz) {
  int best = 0;
  double power = -1;
  for (int c = -100; c <= 100; c += 5) {
    const double p = Goertzel(x, hz * std::pow(2.0, c / 1200.0));
    if (p > power) {
      power = p;
      best = c;
    }
  }
  return best;
}

bool Silent(const std::vector<int16_t>& out, int from, int to) {
  for (int i = from * 2; i < to * 2; ++i)
    if (out[size_t(i)] != 0) return false;
  return true;
}

TEST(SimSynth, ANoteStartsAtItsOwnSampleWhateverThePieces) {
  for (int kind = 1; kind <= 3; ++kind) {
    Synth ref;
    ref.Push({0, 3, uint8_t(kind), Note(45, 1)});
    const std::vector<int16_t> at0 = RenderAll(&ref, 4000, 4000);
    for (int start : {1, 31, 1234, 4099}) {
      Synth s;
      s.Push({start, 3, uint8_t(kind), Note(45, 1)});
      const std::vector<int16_t> out = RenderAll(&s, start + 4000);
      EXPECT_TRUE(Silent(out, 0, start)) << "kind " << kind << " at " << start;
      const std::vector<int16_t> moved(out.begin() + start * 2, out.end());
      EXPECT_EQ(moved, at0) << "kind " << kind << " at " << start;
    }
    EXPECT_FALSE(Silent(at0, 0, 96)) << "kind " << kind << ": heard within 2 ms";
  }
}

TEST(SimSynth, PitchIsTheKeyWithItsBendAndDetune) {
  struct Case {
    int kind, key, bend, detune;
    double hz;
  } cases[] = {
      {1, 45, 0, 0, 440.0},                               // the A above middle C
      {2, 45, 0, 0, 440.0},
      {1, 33, 0, 0, 220.0},
      {2, 64, 0, 0, 440.0 * std::pow(2.0, 19 / 12.0)},    // an E two octaves up
      {1, 45, 32, 0, 440.0 * std::pow(2.0, 0.5 / 12.0)},  // bent half a semitone up
      {1, 45, -64, 0, 440.0 * std::pow(2.0, -1 / 12.0)},
      {2, 45, 0, 50, 440.0 * std::pow(2.0, 0.5 / 12.0)},  // detune in cents
  };
  for (const Case& c : cases) {
    Synth s;
    VoiceSound v = Note(c.key, 1);
    v.pitch += c.bend;
    v.detune = int16_t(c.detune);
    s.Push({0, 0, uint8_t(c.kind), v});
    const std::vector<int16_t> out = RenderAll(&s, Rate / 2);
    EXPECT_EQ(StrongestCents(Left(out, Rate / 10, Rate / 2), c.hz), 0)
        << "kind " << c.kind << " key " << c.key << " bend " << c.bend << " detune " << c.detune;
  }
}

TEST(SimSynth, VolumeZeroIsSilentAndVolumeScalesTheLevel) {
  auto peak = [](uint8_t volume) {
    Synth s;
    s.Push({0, 0, 1, Note(45, 1, volume)});
    int m = 0;
    for (int16_t v : RenderAll(&s, Rate / 4)) m = std::max(m, std::abs(int(v)));
    return m;
  };
  EXPECT_EQ(peak(0), 0);
  EXPECT_GT(peak(127), 1000);
  EXPECT_NEAR(double(peak(64)) / peak(127), 64.0 / 127, 0.02);
}

TEST(SimSynth, ReleaseEndsTheNoteAndARetriggerStrikesAgain) {
  Synth s;
  const int off = Rate / 5;
  s.Push({0, 0, 1, Note(45, 1)});
  s.Push({off, 0, 1, Off(Note(45, 1))});
  std::vector<int16_t> out = RenderAll(&s, Rate / 2);
  const int end = off + Rate * 60 / 1000 + 1;
  EXPECT_FALSE(Silent(out, off, off + 48));
  EXPECT_TRUE(Silent(out, end, Rate / 2));
  EXPECT_FALSE(s.Busy());

  // The same count again is no new note (a volume or mask change); a new count is.
  s.Push({s.Position(), 0, 1, Note(45, 1)});
  out = RenderAll(&s, 480);
  EXPECT_TRUE(Silent(out, 0, 480));
  s.Push({s.Position() + 100, 0, 1, Note(45, 2)});
  out = RenderAll(&s, 480);
  EXPECT_TRUE(Silent(out, 0, 100));
  EXPECT_FALSE(Silent(out, 100, 200));
}

TEST(SimSynth, ALateEventIsCountedAndSoundsAtOnce) {
  Synth s;
  RenderAll(&s, 1000);
  s.Push({500, 0, 1, Note(45, 1)});
  EXPECT_EQ(s.LateEvents(), 1u);
  const std::vector<int16_t> out = RenderAll(&s, 100);
  EXPECT_FALSE(Silent(out, 0, 48));
}

// One slot, c d e f a beat each at 120 BPM, through the player as the sim runs it.
Sequence FourNotes() {
  Sequence seq;
  seq.ticksPerBeat = 48;
  seq.tempo = {{0, 500000}};
  uint32_t end = 0;
  std::string error;
  EXPECT_TRUE(ParseMml("o4 l4 q4 v100 c d e f", 0, 0, &seq.events, &end, &error)) << error;
  seq.lengthTicks = end;
  seq.kind[0] = 1;
  seq.channelNo[0] = 1;
  seq.inUse[0] = true;
  EXPECT_TRUE(NormalizeSequence(&seq));
  return seq;
}

// The player moved on in uneven steps; its changes go to the synth at their
// own song time, as the sim's output thread places them.
struct Played {
  std::vector<VoiceChange> changes;
  std::vector<int16_t> out;
};

Played Play(const uint8_t* masks, uint32_t stepMs, bool pauseMidway) {
  PlayerState p;
  Played r;
  p.voiceChanges = &r.changes;
  PlayerLoad(&p, FourNotes(), true);
  if (masks) PlayerSetMasks(&p, masks);
  Synth s;
  VoiceSound last[MaxChannels];
  for (uint32_t ms = 0; ms < 2000; ms += stepMs) {
    if (pauseMidway && ms >= 1100 && ms < 1100 + stepMs) PlayerCommand(&p, 4, 0);
    size_t from = r.changes.size();
    PlayerAdvance(&p, stepMs);
    // On the clock, song time stands still while paused.
    const int64_t clockUs = int64_t(ms + stepMs) * 1000, songOffset = clockUs - int64_t(p.songMs) * 1000;
    for (size_t i = from; i < r.changes.size(); ++i) {
      const VoiceChange& c = r.changes[i];
      s.Push({(int64_t(c.songUs) + songOffset) * Rate / 1000000, c.slot, 1, c.sound});
      last[c.slot] = c.sound;
    }
    const VoiceSound now = PlayerVoiceSound(p, 0);  // what no event told: masks, pause, fade
    if (now != last[0]) {
      s.Push({clockUs * Rate / 1000000, 0, 1, now});
      last[0] = now;
    }
    std::vector<int16_t> piece(size_t(stepMs) * Rate / 1000 * 2);
    s.Render(piece.data(), uint32_t(piece.size() / 2));
    r.out.insert(r.out.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(s.LateEvents(), 0u);
  return r;
}

TEST(SimSynth, ThePlayerHandsEachNoteWithItsExactSongTime) {
  const Played r = Play(nullptr, 7, false);
  std::vector<uint64_t> ons;
  for (const VoiceChange& c : r.changes)
    if (c.sound.on && (ons.empty() || c.songUs != ons.back())) ons.push_back(c.songUs);
  EXPECT_EQ(ons, (std::vector<uint64_t>{0, 500000, 1000000, 1500000, 2000000}));  // the last: it loops
  for (uint64_t us : {500000u, 1000000u, 1500000u}) {
    const int at = int(us * Rate / 1000000);
    // The note before was let go half a beat before (q4), so each starts from silence.
    EXPECT_TRUE(Silent(r.out, at - 48, at)) << us;
    EXPECT_FALSE(Silent(r.out, at, at + 48)) << us;
  }
}

TEST(SimSynth, AMaskedChannelAndAPausedSongAreSilent) {
  uint8_t masks[128] = {};
  masks[0] = 1;
  EXPECT_TRUE(Silent(Play(masks, 5, false).out, 0, 2 * Rate));

  const Played paused = Play(nullptr, 5, true);
  // The third note sounds from 1 s; the pause at 1.1 s glides it out within a few ms.
  EXPECT_FALSE(Silent(paused.out, Rate, Rate * 105 / 100));
  int loud = 0;
  for (int i = Rate * 115 / 100 * 2; i < 2 * Rate * 2; ++i) loud = std::max(loud, std::abs(int(paused.out[size_t(i)])));
  EXPECT_LE(loud, 1);
}

TEST(SimSynth, TheVoiceFollowsPauseFadeAndStop) {
  PlayerState p;
  PlayerLoad(&p, FourNotes(), true);
  PlayerAdvance(&p, 100);
  const VoiceSound playing = PlayerVoiceSound(p, 0);
  EXPECT_TRUE(playing.on);
  EXPECT_EQ(playing.volume, 100 * 100 / 127);  // velocity x the channel's level
  EXPECT_EQ(playing.pitch, 3 * 12 * 64);       // o4 c: key 36
  PlayerCommand(&p, 4, 0);                     // pause: held, silent
  EXPECT_TRUE(PlayerVoiceSound(p, 0).on);
  EXPECT_EQ(PlayerVoiceSound(p, 0).volume, 0);
  PlayerCommand(&p, 4, 0);
  EXPECT_EQ(PlayerVoiceSound(p, 0), playing);
  PlayerCommand(&p, 5, 1);  // fade over 250 ms
  PlayerAdvance(&p, 125);
  EXPECT_NEAR(PlayerVoiceSound(p, 0).volume, playing.volume / 2, 1);
  PlayerAdvance(&p, 200);
  EXPECT_FALSE(PlayerVoiceSound(p, 0).on);  // the fade ended in a stop
  PlayerCommand(&p, 2, 0);
  PlayerAdvance(&p, 10);
  EXPECT_TRUE(PlayerVoiceSound(p, 0).on);
  PlayerCommand(&p, 3, 0);
  EXPECT_FALSE(PlayerVoiceSound(p, 0).on);
}

TEST(SimSynth, TheTimelinePlacesTimesAfterTheDelay) {
  SynthTimeline t(Rate, 80000, 30000);
  t.Start(1000000);
  EXPECT_EQ(t.DelaySamples(), Rate * 80 / 1000);
  EXPECT_EQ(t.SampleAt(1000000), t.DelaySamples());
  EXPECT_EQ(t.SampleAt(1500000), Rate / 2 + t.DelaySamples());
  EXPECT_EQ(t.SampleAt(1000010), t.DelaySamples());  // 0.48 of a sample
  EXPECT_EQ(t.SampleAt(1000011), t.DelaySamples() + 1);
  EXPECT_EQ(t.RenderLimit(1030000), t.DelaySamples());
}

// An hour of writes every 10 ms to a device whose clock runs `ppm` off the
// sim's, with a reading jitter of a few ms: the lag stays where it settled.
struct DriftRun {
  double worstMs;
  int64_t shift;
};

DriftRun Drift(double ppm) {
  SynthTimeline t(Rate, 80000, 30000);
  t.Start(0);
  int64_t written = 0;
  double worst = 0, settled = 0;
  uint32_t jitter = 12345;
  for (int64_t us = 0; us < int64_t(3600) * 1000000; us += 10000) {
    written = std::max(written, t.RenderLimit(us));
    const double played = double(us) * Rate / 1e6 * (1 + ppm * 1e-6);
    jitter = jitter * 1103515245u + 12345u;
    const double noise = double(jitter >> 16 & 0x3FF) / 1024.0 * Rate * 0.010;  // 0..10 ms
    const double lag = double(written) - (played - noise);
    t.DeviceLag(int64_t(std::lround(lag)));
    const double real = double(written) - played;
    if (us == 10 * 1000000) settled = real;
    if (us > 10 * 1000000) worst = std::max(worst, std::fabs(real - settled));
  }
  return {worst / Rate * 1000, t.Shift()};
}

TEST(SimSynth, TheTimelineFollowsADriftingDevice) {
  for (double ppm : {-100.0, -30.0, 0.0, 30.0, 100.0}) {
    const DriftRun r = Drift(ppm);
    EXPECT_LT(r.worstMs, 3.0) << ppm << " ppm";
    // What drifted in the hour, less what drifted while it settled and what the dead band leaves.
    EXPECT_NEAR(double(r.shift), ppm * 1e-6 * 3600 * Rate, 0.005 * Rate) << ppm << " ppm";
    if (ppm == 0) EXPECT_EQ(r.shift, 0);
  }
}

}  // namespace
