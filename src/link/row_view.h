// What a channel's row shows, worked out in one place for the row renderer
// and the exports: the note with its name, the numbers as shown, the effect
// marks and the kind's label.
#pragma once
#include <cstdint>

#include "link/channel_record.h"

// A key's letter as the row prints it, as a letter and as its glyph of the
// small font, and whether a sharp follows.
struct NoteLetter {
  char Letter;
  uint8_t Glyph;
  bool Sharp;
};

struct RowView {
  bool InUse;
  int Note;             // 0..95 a key, 96 a rest, 97 not in use
  int Octave;           // 1..8, for a key
  NoteLetter Letter;    // for a key
  int Tone, Volume;     // shown only in use
  int Detune;           // clamped to +-9999 as shown; shown only in use
  int Kind;             // the kind byte mod 4: 0 none, 1 FM, 2 SSG, 3 PCM
  const char* KindName;   // "FM", "SSG", "PCM"; "" for no sound source
  const char* KindLabel;  // the row's three cells: " FM", "SSG", "PCM", or the dotted placeholders
};

constexpr int DetuneShownLimit = 9999;

// The row of a record whose channel has the kind byte `kind` (KindArray).
RowView RowViewOf(const uint8_t* rec, int kind);
// The row's five effect marks: the four effect slots, then P or T from the
// flag word. Apart from RowViewOf, as the row draws them only when they change.
void RowEffectMarks(const uint8_t* rec, EffectMark out[5]);
