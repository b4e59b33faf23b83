/*
 * Plays a Sequence in simulated time and shows the state as voice sounds or as a work image.
 * PlayerAdvance turns milliseconds into a time budget, which Step spends by moving from one event,
 * tempo change or song end to the next, while Apply changes the voices. PlayerCommand switches the
 * transport, and everything lives in the PlayerState, which needs a loaded sequence before time
 * can move. PlayerVoiceSound and PlayerImage only read that state. When the caller has set the
 * lists for them, key-ons and voice changes are recorded along the way.
 */
#include "sim/player.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t CmdPlay = 2, CmdStop = 3, CmdPause = 4, CmdFade = 5;
constexpr uint32_t FadeStepMs = 250;
constexpr int MaxWrapsPerAdvance = 4;  // a very short song must not spin
constexpr uint64_t AttackMs = 30, DecayMs = 250, ReleaseMs = 300;
constexpr double Pi = 3.14159265358979323846;

uint32_t TempoAt(const Sequence& s, size_t index) { return s.tempo[index].usPerBeat; }

// Takes a snapshot of the voice as it is now, so call it after the fields have been updated.
// Without a list nothing is recorded.
void Changed(PlayerState* p, int slot, uint64_t songUs) {
  if (p->voiceChanges) p->voiceChanges->push_back(VoiceChange{uint8_t(slot), songUs, PlayerVoiceSound(*p, slot)});
}

void ReleaseAll(PlayerState* p, uint64_t songUs) {
  for (int i = 0; i < MaxChannels; ++i) {
    VoiceState& v = p->voice[i];
    // Read before note becomes 255 below; only voices that were sounding are reported as changed.
    const bool sounded = v.note <= 95;
    // A voice whose key is already up keeps its release time, so its falling level does not start
    // again.
    if (!v.released) v.releaseMs = p->songMs;
    v.released = true;
    v.note = 255;
    v.hold = false;
    if (sounded) Changed(p, i, songUs);
  }
}

void Rewind(PlayerState* p, uint32_t tick) {
  p->tick = tick;
  // Finds the first event at or after tick, so events exactly on the loop point play again on
  // every pass. This needs the events sorted by tick. Voices and budget are untouched, so time
  // left over carries on into the loop.
  p->nextEvent = size_t(std::lower_bound(p->seq.events.begin(), p->seq.events.end(), tick,
                                         [](const SeqEvent& e, uint32_t t) { return e.tick < t; }) -
                        p->seq.events.begin());
  p->tempoIndex = 0;
  while (p->tempoIndex + 1 < p->seq.tempo.size() && p->seq.tempo[p->tempoIndex + 1].tick <= tick)
    ++p->tempoIndex;
}

void ResetVoices(PlayerState* p) {
  for (auto& v : p->voice) {
    uint8_t count = v.keyOnCount;  // the count only ever moves on
    v = VoiceState();
    v.keyOnCount = count;
  }
}

// Back to the top of the song with every voice silent and no fade.
void Reset(PlayerState* p) {
  ResetVoices(p);
  Rewind(p, 0);
  p->budget = 0;
  p->songMs = 0;
  p->loopCount = 0;
  p->fadeTotalMs = p->fadeLeftMs = 0;
}

void Start(PlayerState* p) {
  Reset(p);
  p->transport = Transport::Playing;
}

void Stop(PlayerState* p) {
  // Must come before the fade is cleared: the snapshots it records are scaled by the fade, and
  // without it they would show the full volume.
  ReleaseAll(p, p->songMs * 1000);
  p->transport = Transport::Stopped;
  p->fadeTotalMs = p->fadeLeftMs = 0;
}

void Apply(PlayerState* p, const SeqEvent& e, uint64_t songUs) {
  // In this function a return drops the event without a report, while a break leads to Changed at
  // the end.
  if (e.slot >= MaxChannels) return;
  VoiceState& v = p->voice[e.slot];
  switch (e.op) {
    case SeqOp::NoteOn:
      if (e.a < 0 || e.a > 95) return;
      // note turns 255 when the sound ends, but lastNote stays, so the pitch is still known during
      // the release.
      v.note = v.lastNote = uint8_t(e.a);
      v.velocity = uint8_t(std::clamp(e.b, 1, 127));
      ++v.keyOnCount;
      v.keyOnMs = p->songMs;
      v.released = false;
      if (p->keyOns) p->keyOns->push_back(KeyOnNote{e.slot, v.note, p->songMs});
      break;
    case SeqOp::NoteOff:
      // A note-off for another note is ignored: while 40 plays, an off for 38 changes nothing. A
      // negative note matches any.
      if (v.released || (e.a >= 0 && e.a != v.note)) return;
      v.released = true;
      v.releaseMs = p->songMs;
      // With hold on, the note goes on sounding with its key up, until the Hold event below or
      // ReleaseAll ends it.
      if (!v.hold) v.note = 255;
      break;
    case SeqOp::Bend: v.bend = std::clamp(e.a, -6144, 6144); break;
    case SeqOp::Pan: v.pan = uint8_t(std::clamp(e.a, 0, 255)); break;
    case SeqOp::Tone: v.tone = uint8_t(std::clamp(e.a, 0, 255)); break;
    case SeqOp::Level: v.level = uint8_t(std::clamp(e.a, 0, 127)); break;
    case SeqOp::Detune: v.detune = int16_t(std::clamp(e.a, -32768, 32767)); break;
    case SeqOp::Vibrato:
      v.vibDepth = std::clamp(e.a, 0, 768);
      v.vibRate = std::clamp(e.b, 0, 2000);
      break;
    case SeqOp::Tremolo: v.tremolo = e.a != 0; break;
    case SeqOp::Hold:
      v.hold = e.a != 0;
      // Hold going off ends only notes whose key is already up, and their release starts now. Keys
      // still down play on.
      if (!v.hold && v.released) {
        v.note = 255;
        v.releaseMs = p->songMs;
      }
      break;
    case SeqOp::Effect:
      if (e.a >= 0 && e.a < 4) v.extraEffect[e.a] = uint16_t(e.b);
      break;
  }
  Changed(p, e.slot, songUs);
}

// Moves the song position on by the time in p->budget.
void Step(PlayerState* p) {
  const Sequence& s = p->seq;
  int wraps = 0;
  for (;;) {
    // Goes to the nearest of song end, next event and next tempo change, so one tempo covers the
    // whole stretch. Everything at or before the current tick has been consumed, which keeps
    // target - tick from going negative.
    uint32_t target = s.lengthTicks;
    if (p->nextEvent < s.events.size()) target = std::min(target, s.events[p->nextEvent].tick);
    if (p->tempoIndex + 1 < s.tempo.size()) target = std::min(target, s.tempo[p->tempoIndex + 1].tick);
    uint64_t us = TempoAt(s, p->tempoIndex);
    uint64_t need = uint64_t(target - p->tick) * us;
    if (p->budget < need) {
      // Spends whole ticks only and leaves the rest in the budget, so many short advances add up
      // without drift. This branch stops short of target and so passes no event.
      uint64_t ticks = p->budget / us;
      p->tick += uint32_t(ticks);
      p->budget -= ticks * us;
      return;
    }
    p->budget -= need;
    p->tick = target;
    // The budget left is the time since this tick: the tick's own song time.
    const uint64_t songUs = p->songMs * 1000 - p->budget / s.ticksPerBeat;
    // Events on the song's last tick are still applied before the wrap; ReleaseAll then ends
    // whatever is left, so no note hangs over into the loop.
    while (p->nextEvent < s.events.size() && s.events[p->nextEvent].tick <= p->tick)
      Apply(p, s.events[p->nextEvent++], songUs);
    while (p->tempoIndex + 1 < s.tempo.size() && s.tempo[p->tempoIndex + 1].tick <= p->tick)
      ++p->tempoIndex;
    if (p->tick >= s.lengthTicks) {
      ReleaseAll(p, songUs);
      Rewind(p, s.loopTick);
      ++p->loopCount;
      if (++wraps >= MaxWrapsPerAdvance) {
        p->budget = 0;
        return;
      }
    }
  }
}

// A volume of 100 with 500 of 2000 ms left gives 25. For volumes up to 127 the product fits in 32
// bits even at the longest fade, 65535 * 250 ms.
uint8_t Scale(uint32_t value, uint32_t num, uint32_t den) { return uint8_t(den ? value * num / den : 0); }

}  // namespace

void PlayerLoad(PlayerState* p, const Sequence& seq, bool start) {
  p->seq = seq;
  Reset(p);
  p->transport = start ? Transport::Playing : Transport::Stopped;
}

// False means an unknown command only; a pause while stopped does nothing and still returns true.
// Play resumes a paused song but restarts one that is playing.
bool PlayerCommand(PlayerState* p, uint16_t command, uint16_t argument) {
  switch (command) {
    case CmdPlay:
      if (p->transport == Transport::Paused)
        p->transport = Transport::Playing;
      else
        Start(p);
      return true;
    case CmdStop: Stop(p); return true;
    case CmdPause:
      if (p->transport == Transport::Playing)
        p->transport = Transport::Paused;
      else if (p->transport == Transport::Paused)
        p->transport = Transport::Playing;
      return true;
    case CmdFade:
      // A fade already running is not restarted or changed. An argument of 0 counts as 8 steps, or
      // 2 seconds.
      if (p->transport != Transport::Stopped && p->fadeTotalMs == 0) {
        p->fadeTotalMs = p->fadeLeftMs = uint32_t(argument ? argument : 8) * FadeStepMs;
      }
      return true;
    default: return false;
  }
}

void PlayerSetMasks(PlayerState* p, const uint8_t masks[128]) {
  for (int i = 0; i < MaxChannels; ++i) p->masks[i] = masks[i] ? 1 : 0;
}

void PlayerAdvance(PlayerState* p, uint32_t ms) {
  if (p->transport != Transport::Playing || ms == 0) return;
  if (p->fadeTotalMs) {
    // The fade ends within this call, so song time moves only by what the fade had left.
    if (ms >= p->fadeLeftMs) {
      p->songMs += p->fadeLeftMs;
      Stop(p);
      return;
    }
    p->fadeLeftMs -= ms;
  }
  // Must move before Step, which works back from this time to date each event.
  p->songMs += ms;
  // The unit is microseconds times ticks per beat, so a tick costs exactly usPerBeat. At 48 ticks
  // and 500000 us, 11 ms give 528000: one tick, with 28000 left for the next call.
  p->budget += uint64_t(ms) * 1000u * p->seq.ticksPerBeat;
  Step(p);
}

VoiceSound PlayerVoiceSound(const PlayerState& p, int slot) {
  VoiceSound out;
  if (slot < 0 || slot >= MaxChannels || !p.seq.inUse[slot]) return out;
  const VoiceState& v = p.voice[slot];
  out.on = v.note <= 95 && p.transport != Transport::Stopped;
  out.keyOnCount = v.keyOnCount;
  out.key = v.lastNote;
  // 64 units a semitone: note 36 without bend is 2304.
  if (v.lastNote <= 95) out.pitch = std::clamp(v.lastNote * 64 + v.bend, 0, 32767);
  out.detune = v.detune;
  uint32_t vol = uint32_t(v.velocity) * v.level / 127;
  if (p.fadeTotalMs) vol = Scale(vol, p.fadeLeftMs, p.fadeTotalMs);
  // A mask or a pause silences only the volume; the voice still counts as on.
  if (p.masks[slot] || p.transport == Transport::Paused) vol = 0;
  out.volume = uint8_t(std::min<uint32_t>(vol, 127));
  out.pan = v.pan;
  out.vibDepth = v.vibDepth;
  out.vibRate = v.vibRate;
  return out;
}

int32_t PlayerTempo(const PlayerState& p) {
  if (p.seq.tempo.empty()) return 120;
  uint32_t us = p.seq.tempo[std::min(p.tempoIndex, p.seq.tempo.size() - 1)].usPerBeat;
  // Adding half the divisor rounds to the nearest BPM: 461539 us gives 130, where plain division
  // would give 129.
  return int32_t((60000000u + us / 2) / us);
}

void PlayerImage(const PlayerState& p, WorkImage* img) {
  const Sequence& s = p.seq;
  *img = WorkImage();
  uint32_t status = 0;
  if (p.transport == Transport::Playing) status = StatusPlaying;
  if (p.transport == Transport::Paused) status = StatusPlaying | StatusPaused;
  // An empty sequence may have no resolution; 48 keeps the divisions below defined.
  uint32_t tpb = s.ticksPerBeat ? s.ticksPerBeat : 48;
  img->header[HdrStatusFlags] = status;
  img->header[HdrElapsedTime] = uint32_t(p.songMs / 10);
  // Clock counts run at 48 a beat whatever the song's own resolution.
  img->header[HdrTotalClockCount] = uint32_t(uint64_t(s.lengthTicks) * 48 / tpb);
  // At 480 ticks a beat, tick 960 is two beats and gives 96. The product is formed in 64 bits
  // because it can outgrow 32.
  img->header[HdrClockCount] = uint32_t(uint64_t(p.tick) * 48 / tpb);
  img->header[HdrTempo] = uint32_t(PlayerTempo(p));
  img->header[HdrLoopCount] = p.loopCount;
  std::copy(std::begin(s.kind), std::end(s.kind), img->kind);
  std::copy(std::begin(s.channelNo), std::end(s.channelNo), img->channelNo);
  std::copy(std::begin(p.masks), std::end(p.masks), img->mask);

  // Without a fade the share is 1/1, so Scale leaves the volume as it is.
  uint32_t fadeNum = p.fadeTotalMs ? p.fadeLeftMs : 1, fadeDen = p.fadeTotalMs ? p.fadeTotalMs : 1;
  bool silent = p.transport == Transport::Stopped;
  for (int i = 0; i < MaxChannels; ++i) {
    const VoiceState& v = p.voice[i];
    ChannelValues& c = img->channel[i];
    if (!s.inUse[i]) {
      c.note = 255;
      continue;
    }
    bool masked = p.masks[i] != 0;
    bool sounding = v.note <= 95 && !silent;
    c.note = silent ? 255 : v.note;
    c.keyOnCount = v.keyOnCount;
    c.tone = v.tone;
    c.pan = v.pan;
    c.detune = v.detune;
    uint32_t vol = uint32_t(v.velocity) * v.level / 127;
    vol = Scale(vol, fadeNum, fadeDen);
    c.volume = masked ? 0 : uint8_t(std::min<uint32_t>(vol, 127));

    // Level: quick attack, decay to a sustain share, release after key-up.
    double env = 0;
    uint64_t since = p.songMs - v.keyOnMs;
    if (!silent) {
      if (sounding || !v.released) {
        // Rises from 0.6 to 1.0 in 30 ms, falls to 0.65 over the next 250 ms and stays there until
        // the release, which takes it to 0 in 300 ms: 150 ms after key-up it is 0.325.
        if (since < AttackMs) env = 0.6 + 0.4 * double(since) / AttackMs;
        else if (since < AttackMs + DecayMs) env = 1.0 - 0.35 * double(since - AttackMs) / DecayMs;
        else env = 0.65;
      } else if (v.keyOnMs || v.releaseMs) {
        uint64_t rel = p.songMs - v.releaseMs;
        if (rel < ReleaseMs) env = 0.65 * (1.0 - double(rel) / ReleaseMs);
      }
    }
    double t = double(p.songMs) / 1000.0;
    if (v.tremolo) env *= 0.8 + 0.2 * std::sin(2 * Pi * 6.0 * t);
    // A volume of 100 held at 0.65 gives 0.65 * 2.6 * 100 = 169; at the peak of the attack it
    // would be 260 and is cut to 255.
    uint32_t bar = uint32_t(env * 2.6 * vol + 0.5);  // loud notes reach the top of the bar
    c.barLevel = masked ? 0 : uint16_t(std::min<uint32_t>(bar, 255));

    int32_t vib = 0;
    if (v.vibDepth && sounding) {
      double onset = std::min(1.0, double(since) / 200.0);  // vibrato grows in
      vib = int32_t(std::lround(v.vibDepth * onset *
                                std::sin(2 * Pi * (v.vibRate / 100.0) * (double(since) / 1000.0))));
    }
    // Unlike the pitch in PlayerVoiceSound, this one is 64 units higher and includes the vibrato:
    // note 36 at rest gives 2368.
    if (v.lastNote <= 95) c.pitch = int16_t(std::clamp(v.lastNote * 64 + 64 + v.bend + vib, 0, 32767));

    // In the first three fields an active vibrato, hold or tremolo takes the place of the bits set
    // by Effect events; the fourth holds only those bits.
    c.effect[0] = v.vibDepth ? EffVibrato : v.extraEffect[0];
    c.effect[1] = v.hold ? EffHold : v.extraEffect[1];
    c.effect[2] = v.tremolo ? EffTremolo : v.extraEffect[2];
    c.effect[3] = v.extraEffect[3];
    // Comes after the effect fields because the summary is worked out from them.
    c.flags = ChannelInUseBit | EffectSummaryFor(c.effect, v.bend != 0, v.tremolo);
  }
}
