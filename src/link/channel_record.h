// Field access to the player's 48-byte ChannelRecord and the values the display
// derives from it. Records are little-endian byte images.
#pragma once
#include <cstdint>

constexpr uint32_t ChannelInUse = 0x0001;
constexpr uint32_t EffectSummaryMask = 0x3F00;

uint32_t RecordChannelFlags(const uint8_t* rec);
int16_t RecordPitch(const uint8_t* rec);
int16_t RecordDetune(const uint8_t* rec);
uint16_t RecordBarLevel(const uint8_t* rec);
uint8_t RecordKeyOnCount(const uint8_t* rec);
uint8_t RecordNote(const uint8_t* rec);
uint8_t RecordTone(const uint8_t* rec);
uint8_t RecordVolume(const uint8_t* rec);
uint8_t RecordPan(const uint8_t* rec);
uint16_t RecordEffect(const uint8_t* rec, int slot);  // slot 0..3 = Effect1..Effect4

inline bool RecordInUse(const uint8_t* rec) { return (RecordChannelFlags(rec) & ChannelInUse) != 0; }

// Note index: 0..95 a key, 96 a rest, 97 not in use.
int NoteIndex(const uint8_t* rec);
// u = Pitch - 64 clamped to 0..6143.
int PitchPosition(const uint8_t* rec);
// Marker position -31..31 for Pan 1..255, 256 for Pan 0.
int PanPosition(uint8_t pan);
// The mark an effect slot shows: the first of H V T W P N whose bit it has
// set, as a letter and as its glyph of the small font; '.' and the dim dash
// for none.
struct EffectMark {
  char Letter;
  uint8_t Glyph;
};
EffectMark EffectMarkOf(uint16_t slotValue);
// The fifth mark, from the flag word: P for bit 12, else T for bit 13, else
// the dim dash.
EffectMark FlagMarkOf(uint32_t flags);
