// A small music text for writing the demo song by hand, turned into sequence
// events at 48 ticks a beat.
//
//   c d e f g a b  a note, then + or # (sharp) or - (flat), a length, dots
//   r              a rest with a length
//   o N  < >       octave 1..8 (o4 c is note 36), one down, one up
//   l N            default length: 1 2 3 4 6 8 12 16 24 32 48 64 (192 / N ticks)
//   q N            gate 1..8: eighths of the length the key stays down
//   v N  @ N  p N  velocity 1..127, tone 0..255, pan 0..255
//   D N  B N       detune, pitch bend in 1/64 semitone (signed)
//   V N,N          vibrato depth (1/64 semitone) and rate (1/100 Hz)
//   T N  H N       tremolo, hold: 0 off, else on
//   E N,N          effect slot 0..3 and its bits
// Spaces and '|' (bar lines) are ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sequence.h"

constexpr uint32_t MmlTicksPerBeat = 48;

// Appends the events of `text` on `slot` from startTick on. Returns false
// with a message naming the position on bad input; *endTick is the time after
// the last note or rest.
bool ParseMml(const std::string& text, uint8_t slot, uint32_t startTick, std::vector<SeqEvent>* out,
              uint32_t* endTick, std::string* error);
