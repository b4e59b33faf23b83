// The sim's sound: one simple voice per channel, each event placed at its
// own sample of the stream. FM channels sound a soft organ-like tone, SSG a
// soft square, PCM a short noise burst; all with a short attack and release.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/player.h"

constexpr uint32_t SynthRate = 48000;

struct SynthEvent {
  int64_t sample;  // the stream sample at which it takes effect
  uint8_t slot;
  uint8_t kind;  // 1 FM, 2 SSG, 3 PCM
  VoiceSound sound;
};

class Synth {
 public:
  explicit Synth(uint32_t rate = SynthRate);
  // Events may come in any order; ones at the same sample keep theirs. One
  // for a sample already rendered takes effect at the next one rendered and
  // is counted late.
  void Push(const SynthEvent& e);
  // Renders `frames` stereo frames (left, right interleaved) from Position() on.
  void Render(int16_t* out, uint32_t frames);
  int64_t Position() const { return position_; }
  uint64_t LateEvents() const { return late_; }
  // Whether any voice sounds or any event waits.
  bool Busy() const;

 private:
  enum class Stage : uint8_t { Idle, Attack, Hold, Release };
  struct Voice {
    uint8_t kind = 1;
    VoiceSound sound;
    Stage stage = Stage::Idle;
    uint32_t phase = 0;  // a whole cycle is 2^32
    uint32_t step = 0;   // per sample
    float env = 0;      // the envelope's level now
    float envStep = 0;  // per sample, in attack and release
    float gain = 0, gainTarget = 0;
    float left = 0, right = 0;
    uint32_t age = 0;   // samples since the key went down
    uint32_t noise = 1;
    float low = 0;      // the noise's low-pass state
    float lowCoef = 0;
  };

  void Apply(const SynthEvent& e);
  double Hz(const Voice& v) const;
  void Update(Voice* v);  // pitch, gain, pan and colour from the voice's sound
  void Mix(float* acc, uint32_t frames);

  uint32_t rate_;
  int64_t position_ = 0;
  uint64_t late_ = 0;
  float smooth_ = 0;
  float keep_[4] = {};
  std::vector<SynthEvent> queue_;  // by sample
  Voice voice_[MaxChannels];
  std::vector<float> acc_;
};

// Where a moment of the sim's clock falls in the stream: sample
// (clock - origin) x rate + the delay, the origin being the clock when sample
// 0 was rendered. The delay covers what is rendered ahead of the clock and a
// publishing tick of lateness, so an event is in before its sample is
// rendered, and every event gets the same offset.
//
// The sound device's clock and the sim's drift apart by tens of ppm: the
// device's lag (samples written minus samples played) is watched, and when
// it strays from where it settled, the stream gains or loses a sample at a
// time until it is back.
class SynthTimeline {
 public:
  SynthTimeline(uint32_t rate, int64_t delayUs, int64_t marginUs);
  void Start(int64_t clockUs) { origin_ = clockUs; }
  int64_t SampleAt(int64_t clockUs) const;
  // What may be rendered at clock `nowUs`: up to the sample of now − margin,
  // as every event of that moment is in by then.
  int64_t RenderLimit(int64_t nowUs) const { return SampleAt(nowUs - margin_); }
  // One reading of the device's lag, in samples, taken after each write.
  void DeviceLag(int64_t lagSamples);
  int64_t Shift() const { return shift_; }  // samples gained (+) or lost (−) so far
  int64_t DelaySamples() const { return delay_; }

 private:
  uint32_t rate_;
  int64_t delay_;  // samples
  int64_t margin_;  // microseconds
  int64_t origin_ = 0;
  int64_t shift_ = 0;
  uint64_t readings_ = 0;
  double average_ = 0;   // the lag, smoothed
  double settled_ = 0;   // where it settled
  bool correcting_ = false;
};
