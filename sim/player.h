// The sim's player: steps a Sequence through time, obeys the transport
// commands and the masks, and produces the work image it publishes.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/sequence.h"
#include "sim/work_image.h"

struct VoiceState {
  uint8_t note = 255;  // 255: rest
  uint8_t lastNote = 255;  // the pitch stays where the last note was
  uint8_t velocity = 0;
  uint8_t keyOnCount = 0;
  uint8_t tone = 0;
  uint8_t level = 100;
  uint8_t pan = 128;
  int16_t detune = 0;
  int32_t bend = 0;
  int32_t vibDepth = 0;
  int32_t vibRate = 0;
  bool tremolo = false;
  bool hold = false;
  bool released = true;   // key is up (a held note still sounds)
  uint16_t extraEffect[4] = {0, 0, 0, 0};
  uint64_t keyOnMs = 0;   // song time of the last key-on
  uint64_t releaseMs = 0; // song time the note was let go
};

enum class Transport { Stopped, Playing, Paused };

// A key-on as the player made it: the slot, the key and the song time the
// work area shows with it.
struct KeyOnNote {
  uint8_t slot;
  uint8_t note;
  uint64_t songMs;
};

// How a channel sounds at a moment, for the sim's synth: the record's pitch
// and volume, and whether a key still sounds.
struct VoiceSound {
  bool on = false;         // a key is down or held, and the song is not stopped
  uint8_t keyOnCount = 0;  // moves on with every key-on: the note is struck again
  uint8_t key = 255;
  int32_t pitch = 0;       // 1/64 semitone above key 0, the bend included
  int16_t detune = 0;      // cents
  uint8_t volume = 0;      // 0..127 as the record shows it (masks, fade); 0 while paused
  uint8_t pan = 128;       // 1..255, 128 the middle (0: none)
  int32_t vibDepth = 0;    // 1/64 semitone
  int32_t vibRate = 0;     // 1/100 Hz
  bool operator==(const VoiceSound& o) const {
    return on == o.on && keyOnCount == o.keyOnCount && key == o.key && pitch == o.pitch && detune == o.detune &&
           volume == o.volume && pan == o.pan && vibDepth == o.vibDepth && vibRate == o.vibRate;
  }
  bool operator!=(const VoiceSound& o) const { return !(*this == o); }
};

// A channel's sound as an event left it, at the exact song time of the
// event's tick (microseconds on the songMs timeline).
struct VoiceChange {
  uint8_t slot;
  uint64_t songUs;
  VoiceSound sound;
};

struct PlayerState {
  Sequence seq;
  Transport transport = Transport::Stopped;
  uint32_t tick = 0;
  size_t nextEvent = 0;
  size_t tempoIndex = 0;
  uint64_t budget = 0;     // microseconds x ticks-per-beat not yet turned into ticks
  uint64_t songMs = 0;     // time played since the last start, pauses excluded
  uint32_t loopCount = 0;
  uint32_t fadeTotalMs = 0;  // 0: no fade running
  uint32_t fadeLeftMs = 0;
  uint8_t masks[MaxChannels] = {};
  VoiceState voice[MaxChannels];
  std::vector<KeyOnNote>* keyOns = nullptr;  // when set, every key-on is added here
  std::vector<VoiceChange>* voiceChanges = nullptr;  // when set, every channel event is added here
};

// Takes a new song and starts it from the top (or leaves it stopped).
void PlayerLoad(PlayerState* p, const Sequence& seq, bool start);
// Short commands: Play restarts a stopped song and resumes a paused one,
// Stop ends it, Pause toggles, Fade runs the volume down over arg x 250 ms
// (8 when 0) and then stops. Unknown commands return false.
bool PlayerCommand(PlayerState* p, uint16_t command, uint16_t argument);
// 128 mask bytes; the sim has 64 channels, so bytes 64..127 have no effect.
void PlayerSetMasks(PlayerState* p, const uint8_t masks[128]);
// Moves the song on by ms of real time.
void PlayerAdvance(PlayerState* p, uint32_t ms);
// What the work area shows now.
void PlayerImage(const PlayerState& p, WorkImage* img);
// How channel `slot` sounds now.
VoiceSound PlayerVoiceSound(const PlayerState& p, int slot);
// Beats per minute of the tempo now in force, rounded.
int32_t PlayerTempo(const PlayerState& p);
