// A song as the sim plays it: timed channel events on the 64 slots, a tempo
// map and a loop. The demo song and MIDI files are both turned into this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/work_area.h"

enum class SeqOp : uint8_t {
  NoteOn,   // a = note 0..95, b = velocity 1..127
  NoteOff,  // a = note (only that note ends), or -1 for whatever sounds
  Bend,     // a = pitch offset in 1/64 semitone
  Pan,      // a = 1..255 (0: no position)
  Tone,     // a = 0..255
  Level,    // a = channel level 0..127, scales the notes' volume
  Detune,   // a = signed detune shown beside the note
  Vibrato,  // a = depth in 1/64 semitone (0 off), b = rate in 1/100 Hz
  Tremolo,  // a = 0 off, else on
  Hold,     // a = 0 off, else on (sustain)
  Effect,   // a = slot 0..3, b = the slot's bits (for slots no other event drives)
};

struct SeqEvent {
  uint32_t tick;
  uint8_t slot;
  SeqOp op;
  int32_t a;
  int32_t b;
};

struct TempoPoint {
  uint32_t tick;
  uint32_t usPerBeat;
};

struct Sequence {
  std::string title;
  uint32_t ticksPerBeat = 48;
  std::vector<TempoPoint> tempo;  // first at tick 0
  std::vector<SeqEvent> events;   // by tick, in the order they happen
  uint32_t lengthTicks = 0;       // playing wraps to loopTick here
  uint32_t loopTick = 0;
  uint8_t kind[MaxChannels] = {};
  uint8_t channelNo[MaxChannels] = {};
  bool inUse[MaxChannels] = {};
};

// Puts events in time order (stable), makes the tempo map start at 0 and the
// loop fit the length. False when there is nothing to play.
bool NormalizeSequence(Sequence* seq);
