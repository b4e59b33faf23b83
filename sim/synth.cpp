#include "sim/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int TableBits = 12;  // fine enough to need no interpolation (spurs below -70 dB)
constexpr int TableSize = 1 << TableBits;
constexpr int FractionBits = 32 - TableBits;
constexpr uint32_t BlockFrames = 32;     // pitch, gain and pan are worked out a block at a time
constexpr double AttackS = 0.004;        // short enough to mark the onset, long enough not to click
constexpr double ReleaseS = 0.060;
constexpr double GainSmoothS = 0.003;    // volume changes (masks, fade, pause) glide, without clicks
constexpr float VoiceGain = 0.11f;       // a full-volume voice; the demo song sounds 20 and more at once
constexpr double VibratoGrowS = 0.2;     // vibrato grows in, as the record shows it

// The sustain each kind decays to after the attack, and how fast.
struct Decay {
  float floor;
  double tauS;
};
constexpr Decay DecayOf[4] = {{0.55f, 0.4}, {0.55f, 0.4}, {0.7f, 0.2}, {0.0f, 0.05}};

float Table(int kind, int i) {
  const double x = 2 * Pi * i / TableSize;
  if (kind == 2) {  // a soft square: odd harmonics, tapered
    return float(0.8 * (std::sin(x) + 0.6 * std::sin(3 * x) / 3 + 0.35 * std::sin(5 * x) / 5 +
                        0.15 * std::sin(7 * x) / 7));
  }
  if (kind == 0) return float(std::sin(x));
  return float(0.85 * std::sin(x) + 0.2 * std::sin(2 * x) + 0.08 * std::sin(3 * x));
}

struct Tables {
  float wave[3][TableSize];  // 0 sine (high notes), 1 FM, 2 SSG
  Tables() {
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < TableSize; ++i) wave[k][i] = Table(k, i);
  }
};

const Tables& Waves() {
  static const Tables tables;
  return tables;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Cycles per sample as a step of the 32-bit phase; kept below the Nyquist rate.
uint32_t PhaseStep(double hz, uint32_t rate) { return uint32_t(std::min(hz / rate, 0.45) * 4294967296.0); }

// Round to the nearest integer without a library call or a change of the
// FPU's rounding mode (both slow on 32-bit x86): adding 1.5 x 2^23 leaves the
// rounded value in a float's low mantissa bits. For |x| < 2^22.
int32_t RoundToInt(float x) {
  volatile float y = x + 12582912.0f;  // stored, so it is rounded to a float
  const float stored = y;
  int32_t bits;
  std::memcpy(&bits, &stored, sizeof bits);
  return (bits & 0x7FFFFF) - 0x400000;
}

float SoftClip(float x) {
  const float knee = 0.75f, room = 0.25f;
  const float m = std::fabs(x);
  if (m <= knee) return x;
  const float y = knee + room * std::tanh((m - knee) / room);
  return x < 0 ? -y : y;
}

}  // namespace

Synth::Synth(uint32_t rate) : rate_(rate ? rate : SynthRate) {
  Waves();
  smooth_ = float(1 - std::exp(-1.0 / (GainSmoothS * rate_)));
  for (int k = 0; k < 4; ++k) keep_[k] = float(std::exp(-1.0 / (DecayOf[k].tauS * rate_)));
}

void Synth::Push(const SynthEvent& in) {
  SynthEvent e = in;
  if (e.slot >= MaxChannels) return;
  if (e.sample < position_) {
    ++late_;
    e.sample = position_;
  }
  if (queue_.empty() || queue_.back().sample <= e.sample) {
    queue_.push_back(e);
    return;
  }
  auto at = std::upper_bound(queue_.begin(), queue_.end(), e.sample,
                             [](int64_t s, const SynthEvent& q) { return s < q.sample; });
  queue_.insert(at, e);
}

bool Synth::Busy() const {
  if (!queue_.empty()) return true;
  for (const Voice& v : voice_)
    if (v.stage != Stage::Idle) return true;
  return false;
}

double Synth::Hz(const Voice& v) const {
  const VoiceSound& s = v.sound;
  double semis = s.pitch / 64.0 + s.detune / 100.0;
  if (s.vibDepth && s.vibRate) {
    const double t = double(v.age) / rate_;
    semis += s.vibDepth / 64.0 * std::min(1.0, t / VibratoGrowS) * std::sin(2 * Pi * (s.vibRate / 100.0) * t);
  }
  // Key 0 is the C three octaves below middle C.
  return 440.0 * std::pow(2.0, (semis + 24 - 69) / 12.0);
}

void Synth::Update(Voice* v) {
  const VoiceSound& s = v->sound;
  const double hz = Hz(*v);
  v->step = PhaseStep(hz, rate_);
  v->gainTarget = VoiceGain * float(s.volume) / 127.0f;
  // Equal power across the field; the middle (or no position) as loud as before.
  const double angle = s.pan ? (double(s.pan) - 1) / 254.0 * (Pi / 2) : Pi / 4;
  v->left = float(std::cos(angle) * std::sqrt(2.0));
  v->right = float(std::sin(angle) * std::sqrt(2.0));
  const double cutoff = std::clamp(hz * 6, 300.0, 14000.0);
  v->lowCoef = float(1 - std::exp(-2 * Pi * cutoff / rate_));
}

void Synth::Apply(const SynthEvent& e) {
  Voice& v = voice_[e.slot];
  const bool struck = e.sound.on && e.sound.keyOnCount != v.sound.keyOnCount;
  v.kind = e.kind >= 1 && e.kind <= 3 ? e.kind : 1;
  v.sound = e.sound;
  if (struck) {
    const bool fresh = v.stage == Stage::Idle;
    v.age = 0;
    Update(&v);
    if (fresh) {
      v.phase = 0;
      v.env = 0;
      v.gain = v.gainTarget;
      v.low = 0;
      v.noise = 0x9E3779B9u ^ e.slot;
    }
    v.stage = Stage::Attack;
    v.envStep = float(1.0 / (AttackS * rate_));
    return;
  }
  Update(&v);
  if (!e.sound.on && (v.stage == Stage::Attack || v.stage == Stage::Hold)) {
    v.stage = Stage::Release;
    v.envStep = std::max(v.env, 1e-6f) / float(ReleaseS * rate_);
  }
}

void Synth::Mix(float* acc, uint32_t frames) {
  const Tables& waves = Waves();
  const float smooth = smooth_;
  for (Voice& v : voice_) {
    if (v.stage == Stage::Idle) continue;
    if (v.sound.vibDepth && v.sound.vibRate) v.step = PhaseStep(Hz(v), rate_);
    const Decay d = DecayOf[v.kind];
    const float keep = keep_[v.kind];
    const float* table = waves.wave[v.kind == 2 ? 2 : (v.step > PhaseStep(2500, rate_) ? 0 : 1)];
    const bool noise = v.kind == 3;
    // The state in locals: the stores to acc could alias the voice's floats.
    Stage stage = v.stage;
    float env = v.env, gain = v.gain, low = v.low;
    uint32_t phase = v.phase, state = v.noise;
    const float envStep = v.envStep, target = v.gainTarget, left = v.left, right = v.right, lowCoef = v.lowCoef;
    const float floor = d.floor;
    const uint32_t step = v.step;
    for (uint32_t i = 0; i < frames; ++i) {
      switch (stage) {
        case Stage::Attack:
          env += envStep;
          if (env >= 1) {
            env = 1;
            stage = Stage::Hold;
          }
          break;
        case Stage::Hold:
          env = floor + (env - floor) * keep;
          if (noise && env < 1e-3f) stage = Stage::Release;
          break;
        case Stage::Release:
          env -= envStep;
          if (env <= 0) {
            env = 0;
            stage = Stage::Idle;
          }
          break;
        case Stage::Idle: break;
      }
      if (stage == Stage::Idle) break;
      if (gain != target) {
        gain += (target - gain) * smooth;
        if (std::fabs(gain - target) < 1e-6f) gain = target;
      }
      float s;
      if (noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float w = float(int32_t(state)) * (1.0f / 2147483648.0f);
        low += lowCoef * (w - low);
        s = low * 1.5f;
      } else {
        phase += step;
        s = table[phase >> FractionBits];
      }
      s *= env * gain;
      acc[2 * i] += s * left;
      acc[2 * i + 1] += s * right;
    }
    v.stage = stage;
    v.env = env;
    v.gain = gain;
    v.low = low;
    v.phase = phase;
    v.noise = state;
    v.age += frames;
  }
}

void Synth::Render(int16_t* out, uint32_t frames) {
  acc_.assign(size_t(frames) * 2, 0.0f);
  uint32_t done = 0;
  size_t head = 0;
  while (done < frames) {
    while (head < queue_.size() && queue_[head].sample <= position_) Apply(queue_[head++]);
    uint32_t n = std::min(frames - done, BlockFrames);
    if (head < queue_.size()) n = uint32_t(std::min<int64_t>(n, queue_[head].sample - position_));
    Mix(&acc_[size_t(done) * 2], n);
    position_ += n;
    done += n;
  }
  queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t(head));
  for (size_t i = 0; i < acc_.size(); ++i) out[i] = int16_t(RoundToInt(SoftClip(acc_[i]) * 32767.0f));
}

SynthTimeline::SynthTimeline(uint32_t rate, int64_t delayUs, int64_t marginUs)
    : rate_(rate), delay_(FloorDiv(delayUs * rate + 500000, 1000000)), margin_(marginUs) {}

int64_t SynthTimeline::SampleAt(int64_t clockUs) const {
  return FloorDiv((clockUs - origin_) * int64_t(rate_) + 500000, 1000000) + delay_ + shift_;
}

void SynthTimeline::DeviceLag(int64_t lagSamples) {
  // Readings while the device starts up are left out; where the lag settles
  // is the mean of the next few seconds' (at a write every 10 ms).
  constexpr uint64_t Warm = 400, Settle = 1200, TurnEvery = 4;
  constexpr double Smooth = 1.0 / 512;
  ++readings_;
  if (readings_ <= Warm) return;
  if (readings_ <= Settle) {
    average_ += (double(lagSamples) - average_) / double(readings_ - Warm);
    if (readings_ == Settle) settled_ = average_;
    return;
  }
  average_ += (double(lagSamples) - average_) * Smooth;
  const double off = average_ - settled_;
  if (!correcting_ && std::fabs(off) > rate_ * 0.002) correcting_ = true;
  if (correcting_ && std::fabs(off) < rate_ * 0.0005) correcting_ = false;
  if (correcting_ && readings_ % TurnEvery == 0) {
    // A device that plays slower than the clock piles up samples: render
    // one fewer; a faster one drains them: one more.
    const int turn = off > 0 ? -1 : 1;
    shift_ += turn;
    average_ += turn;
  }
}
