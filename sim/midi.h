// Standard MIDI files (format 0 and 1): reading them, and mapping their
// channels onto the sim's 64 slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sequence.h"

struct MidiEvent {
  uint32_t tick;     // from the start of the track
  uint8_t status;    // channel message status (0x80..0xEF), or 0xFF for a tempo change
  uint8_t data1;
  uint8_t data2;
  uint32_t tempo;    // microseconds per beat, for a tempo change
};

struct MidiFile {
  uint16_t format = 0;
  uint16_t division = 0;           // as in the header; bit 15 set means SMPTE time
  uint32_t ticksPerBeat = 0;       // usable resolution (SMPTE turned into beats at 120 BPM)
  bool smpte = false;              // tempo changes do not apply
  std::vector<std::vector<MidiEvent>> tracks;
  uint32_t lastTick = 0;           // of any event or track end
};

// Reads a whole file held in memory. Every length is checked against the
// bytes there are; anything malformed fails with a reason.
bool ParseMidi(const uint8_t* data, size_t size, MidiFile* out, std::string* reason);

// Voices, kinds and channel numbers: each MIDI channel that plays gets as many
// slots as it sounds notes at once (at most 8, fewer when 64 would not do);
// channel 10 is PCM, synth leads and chromatic percussion SSG, the rest FM.
bool SequenceFromMidi(const MidiFile& midi, Sequence* out, std::string* reason);
