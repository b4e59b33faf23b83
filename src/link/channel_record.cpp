/*
 * Reads fields out of a raw channel record at fixed byte offsets and turns some of them into
 * values ready to draw. The plain accessors only decode bytes, while the position functions clamp
 * or bucket raw values into display ranges. Slot marks and flag marks go through one rule table,
 * so a letter has the same glyph in both. Nothing here keeps state or checks the record's length,
 * so the caller must pass a whole record.
 */
#include "link/channel_record.h"

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr int KeyCount = 96;
constexpr int PitchSteps = 64;  // 1/64 semitone
constexpr int MaxPitchPosition = KeyCount * PitchSteps - 1;
// Lies outside -31..31, so it cannot be mistaken for a marker position.
constexpr int NoPanPosition = 256;

// An effect slot shows the first of these bits it has set.
struct EffectRule {
  uint16_t bit;
  EffectMark mark;
};
// The order is the priority: 0x0030 has the bits of both V and T and shows V.
constexpr EffectRule EffectRules[] = {
    {0x8000, {'H', 21}}, {0x0010, {'V', 35}}, {0x0020, {'T', 33}},
    {0x0040, {'W', 36}}, {0x0080, {'P', 29}}, {0x0100, {'N', 27}},
};
constexpr EffectMark NoEffect = {'.', 40};  // a dim dash
constexpr uint32_t FlagP = 0x1000, FlagT = 0x2000;
constexpr uint16_t SlotP = 0x0080, SlotT = 0x0020;  // the same letters in a slot

}  // namespace

uint32_t RecordChannelFlags(const uint8_t* rec) { return Le32(rec + 0); }
int16_t RecordPitch(const uint8_t* rec) { return static_cast<int16_t>(Le16(rec + 8)); }
int16_t RecordDetune(const uint8_t* rec) { return static_cast<int16_t>(Le16(rec + 10)); }
uint16_t RecordBarLevel(const uint8_t* rec) { return Le16(rec + 18); }
uint8_t RecordKeyOnCount(const uint8_t* rec) { return rec[20]; }
uint8_t RecordNote(const uint8_t* rec) { return rec[21]; }
uint8_t RecordTone(const uint8_t* rec) { return rec[22]; }
uint8_t RecordVolume(const uint8_t* rec) { return rec[23]; }
uint8_t RecordPan(const uint8_t* rec) { return rec[24]; }

uint16_t RecordEffect(const uint8_t* rec, int slot) {
  if (slot < 0 || slot > 3) return 0;
  return Le16(rec + 32 + 2 * slot);
}

int NoteIndex(const uint8_t* rec) {
  // Tested first, so an unused channel gives 97 whatever its note byte holds.
  if (!RecordInUse(rec)) return 97;
  const int note = RecordNote(rec);
  return note < KeyCount ? note : 96;
}

int PitchPosition(const uint8_t* rec) {
  const int u = RecordPitch(rec) - PitchSteps;
  if (u < 0) return 0;
  return u > MaxPitchPosition ? MaxPitchPosition : u;
}

// Outer positions cover four pan values each, the middle three cover five: pan 120 gives -31 + 119
// / 4 = -2, pan 136 gives 2 and pan 255 gives 2 + 119 / 4 = 31.
int PanPosition(uint8_t pan) {
  if (pan == 0) return NoPanPosition;
  if (pan <= 120) return -31 + (pan - 1) / 4;
  if (pan <= 125) return -1;
  if (pan <= 130) return 0;
  if (pan <= 135) return 1;
  return 2 + (pan - 136) / 4;
}

EffectMark EffectMarkOf(uint16_t slotValue) {
  for (const EffectRule& r : EffectRules)
    if (slotValue & r.bit) return r.mark;
  return NoEffect;
}

EffectMark FlagMarkOf(uint32_t flags) {
  if (flags & FlagP) return EffectMarkOf(SlotP);
  if (flags & FlagT) return EffectMarkOf(SlotT);
  return NoEffect;
}
