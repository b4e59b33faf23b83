/*
 * Gathers what a channel's row displays from its raw record and kind byte. The view starts zeroed,
 * and its text pointers refer to constant strings, so it can be copied freely.
 */
#include "link/row_view.h"

namespace {

constexpr NoteLetter NoteLetters[12] = {
    {'C', 16, false}, {'C', 16, true}, {'D', 17, false}, {'D', 17, true}, {'E', 18, false}, {'F', 19, false},
    {'F', 19, true},  {'G', 20, false}, {'G', 20, true}, {'A', 14, false}, {'A', 14, true}, {'B', 15, false},
};

struct KindText {
  const char* name;
  const char* label;
};
// Backslashes are the font's dotted placeholder.
constexpr KindText KindTexts[4] = {{"", "\\\\\\"}, {"FM", " FM"}, {"SSG", "SSG"}, {"PCM", "PCM"}};

}  // namespace

RowView RowViewOf(const uint8_t* rec, int kind) {
  RowView v = {};
  const uint32_t flags = RecordChannelFlags(rec);
  v.InUse = (flags & ChannelInUse) != 0;
  v.Note = NoteIndex(rec);
  // Octave and letter stay zero for a rest or an unused channel. Note 57 gives octave 57 / 12 + 1
  // = 5 and entry 9, the A.
  if (v.Note < 96) {
    v.Octave = v.Note / 12 + 1;
    v.Letter = NoteLetters[v.Note % 12];
  }
  v.Tone = RecordTone(rec);
  v.Volume = RecordVolume(rec);
  const int detune = RecordDetune(rec);
  v.Detune = detune > DetuneShownLimit ? DetuneShownLimit : detune < -DetuneShownLimit ? -DetuneShownLimit : detune;
  // Keeps the index inside the four-entry table: a kind of 5 reads as 1.
  v.Kind = kind & 3;
  v.KindName = KindTexts[v.Kind].name;
  v.KindLabel = KindTexts[v.Kind].label;
  return v;
}

void RowEffectMarks(const uint8_t* rec, EffectMark out[5]) {
  for (int slot = 0; slot < 4; ++slot) out[slot] = EffectMarkOf(RecordEffect(rec, slot));
  out[4] = FlagMarkOf(RecordChannelFlags(rec));
}
