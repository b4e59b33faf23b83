/*
 * Checks the size, parses the bytes as MIDI and converts the result; the first step to fail ends
 * it.
 */
#include "sim/song_file.h"

#include "sim/midi.h"

bool SequenceFromFile(const std::vector<uint8_t>& bytes, Sequence* out, std::string* reason) {
  if (bytes.size() > MaxSongFileBytes) {
    *reason = "file is too large";
    return false;
  }
  MidiFile midi;
  if (!ParseMidi(bytes.data(), bytes.size(), &midi, reason)) return false;
  return SequenceFromMidi(midi, out, reason);
}
