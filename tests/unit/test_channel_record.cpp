/*
 * Checks how a 48-byte channel record is read: first the raw fields, then the note, pitch, pan and
 * effect values worked out from them, and last the row view that joins these for display. Each
 * test fills a zeroed record through the chained setters and passes its bytes to the functions
 * under test. The tables favour values on either side of a limit, where a changed comparison would
 * show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/channel_record.h"
#include "link/row_view.h"

namespace {

// Starts as all zeros, so a field a test does not set reads as 0. The setters return the record
// itself for chaining, and a later one overwrites bytes set earlier.
struct Record {
  uint8_t bytes[48] = {};
  Record& Set8(int at, uint8_t v) {
    bytes[at] = v;
    return *this;
  }
  Record& Set16(int at, uint16_t v) {
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
    return *this;
  }
  Record& Set32(int at, uint32_t v) {
    // Bytes are stored one by one, lowest first, so the layout does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) bytes[at + i] = (v >> (8 * i)) & 0xFF;
    return *this;
  }
  // Reads the flag word back and adds one bit, keeping the others. It must come after any Set32 at
  // offset 0, which would clear the bit again.
  Record& InUse() { return Set32(0, RecordChannelFlags(bytes) | ChannelInUse); }
};

TEST(ChannelRecord, FieldsAreLittleEndianAtTheirOffsets) {
  Record r;
  // The high bit is set in both signed fields to prove sign extension: 0xFF80 must read as -128,
  // not 65408. The flag word ends in 01, so the channel also counts as in use.
  r.Set32(0, 0x12345601).Set16(8, 0xFF80).Set16(10, 0x8000).Set16(18, 0xBEEF);
  r.Set8(20, 0xA1).Set8(21, 0xA2).Set8(22, 0xA3).Set8(23, 0xA4).Set8(24, 0xA5);
  r.Set16(32, 0x1111).Set16(34, 0x2222).Set16(36, 0x3333).Set16(38, 0x4444);
  const uint8_t* p = r.bytes;
  EXPECT_EQ(RecordChannelFlags(p), 0x12345601u);
  EXPECT_TRUE(RecordInUse(p));
  EXPECT_EQ(RecordPitch(p), -128);
  EXPECT_EQ(RecordDetune(p), -32768);
  EXPECT_EQ(RecordBarLevel(p), 0xBEEF);
  EXPECT_EQ(RecordKeyOnCount(p), 0xA1);
  EXPECT_EQ(RecordNote(p), 0xA2);
  EXPECT_EQ(RecordTone(p), 0xA3);
  EXPECT_EQ(RecordVolume(p), 0xA4);
  EXPECT_EQ(RecordPan(p), 0xA5);
  EXPECT_EQ(RecordEffect(p, 0), 0x1111);
  // Effect slots are two bytes apart from offset 32, so slot 3 is at 32 + 2 * 3 = 38.
  EXPECT_EQ(RecordEffect(p, 3), 0x4444);
}

TEST(ChannelRecord, NoteIndex) {
  // 0 to 95 are notes, 96 stands for a rest and takes in every higher byte, and 97 means not in
  // use, whatever the note byte holds.
  struct Case {
    bool inUse;
    uint8_t note;
    int want;
  } cases[] = {
      {true, 0, 0}, {true, 95, 95}, {true, 96, 96}, {true, 97, 96}, {true, 255, 96},
      {false, 40, 97}, {false, 96, 97}, {false, 0, 97},
  };
  for (const Case& c : cases) {
    Record r;
    r.Set8(21, c.note);
    if (c.inUse) r.InUse();
    EXPECT_EQ(NoteIndex(r.bytes), c.want) << "inUse " << c.inUse << " note " << int(c.note);
  }
  // Only bit 0 makes a channel in use.
  Record other;
  // Every flag bit except bit 0 is set.
  other.Set32(0, 0xFFFFFFFE).Set8(21, 40);
  EXPECT_EQ(NoteIndex(other.bytes), 97);
}

TEST(ChannelRecord, PitchPositionIsClampedToTheStrip) {
  const struct {
    int16_t pitch;
    // The position is the pitch less 64, held to 0 to 6143: 65 gives 1, 6207 gives 6143, and 32767
    // stops there too.
    int want;
  } cases[] = {{0, 0}, {64, 0}, {-32768, 0}, {65, 1}, {6207, 6143}, {6206, 6142}, {32767, 6143}};
  for (const auto& c : cases) {
    Record r;
    r.Set16(8, static_cast<uint16_t>(c.pitch));
    EXPECT_EQ(PitchPosition(r.bytes), c.want) << c.pitch;
  }
}

TEST(ChannelRecord, PanPositionTable) {
  const struct {
    // Pan 0 gives 256, outside the -31 to 31 of the other values. The centre takes the five values
    // 126 to 130 and the steps beside it five each, such as 131 to 135, while the next, 136 to
    // 139, takes four.
    int pan, want;
  } cases[] = {{0, 256}, {1, -31}, {4, -31}, {5, -30}, {120, -2}, {121, -1}, {125, -1}, {126, 0},
               {128, 0}, {130, 0}, {131, 1}, {135, 1}, {136, 2}, {139, 2}, {140, 3}, {255, 31}};
  for (const auto& c : cases) EXPECT_EQ(PanPosition(static_cast<uint8_t>(c.pan)), c.want) << c.pan;
  // The table holds only chosen points; the rising order settles those between, so 127 must give 0
  // because 126 and 128 do. The loop starts at 1, and skips comparing 1 with 0, because pan 0
  // gives 256.
  for (int p = 1; p < 256; ++p) {
    const int pos = PanPosition(static_cast<uint8_t>(p));
    EXPECT_GE(pos, -31) << p;
    EXPECT_LE(pos, 31) << p;
    if (p > 1) EXPECT_GE(pos, PanPosition(static_cast<uint8_t>(p - 1))) << p;  // left to right
  }
}

// The four slots show the first rule that matches; the fifth mark comes from
// the flag word: P for bit 12, else T for bit 13.
TEST(ChannelRecord, EffectMarks) {
  // Cases with two bits set fix the order of the slot rules: H, V, T, W, P, N. For example 0x0060
  // holds the bits of T and W and shows T. A letter's glyph is its distance from A plus 14, so H
  // is 7 + 14 = 21; the dash is 40.
  const struct {
    bool flagWord;  // the fifth mark's input, else a slot's
    uint32_t value;
    char letter;
    uint8_t glyph;
  } cases[] = {
      {false, 0x8010, 'H', 21},  // H wins over V
      {false, 0x8000, 'H', 21}, {false, 0x0010, 'V', 35}, {false, 0x0030, 'V', 35}, {false, 0x0020, 'T', 33},
      {false, 0x0060, 'T', 33}, {false, 0x0040, 'W', 36}, {false, 0x00C0, 'W', 36}, {false, 0x0080, 'P', 29},
      {false, 0x0180, 'P', 29}, {false, 0x0100, 'N', 27},
      // bits never read give the dash
      {false, 0x0000, '.', 40}, {false, 0x0200, '.', 40}, {false, 0x000F, '.', 40}, {false, 0x7E00, '.', 40},
      {true, 0x1000, 'P', 29}, {true, 0x2000, 'T', 33}, {true, 0x3000, 'P', 29}, {true, 0x0000, '.', 40},
      {true, 0x0F01, '.', 40},  // the summary's other bits and InUse show no letter
      {true, 0xFFFFCFFF, '.', 40},
  };
  for (const auto& c : cases) {
    // The flag word needs all 32 bits, while the slot values in the table fit in 16, so the cast
    // loses nothing.
    const EffectMark m = c.flagWord ? FlagMarkOf(c.value) : EffectMarkOf(static_cast<uint16_t>(c.value));
    EXPECT_EQ(m.Letter, c.letter) << c.flagWord << std::hex << c.value;
    EXPECT_EQ(m.Glyph, c.glyph) << c.flagWord << std::hex << c.value;
  }
}

// What a row shows, for the renderer and the exports alike.
TEST(RowView, NoteNumbersMarksAndKindAsTheRowShowsThem) {
  const struct Case {
    const char* what;
    bool inUse;
    uint8_t note;
    int16_t detune;
    int kind;
    uint16_t slot1;
    uint32_t flags;
    // Octaves count from 1 with twelve notes each: note 49 is 4 * 12 + 1, so octave 5 and C sharp.
    // The octave and letter columns are not compared for 96 and 97.
    int wantNote, octave;
    char letter;
    bool sharp;
    int wantDetune;
    const char* name;
    const char* label;
    const char* marks;
  } cases[] = {
      {"all zero", false, 0, 0, 0, 0, 0, 97, 0, 0, false, 0, "", "\\\\\\", "....."},
      {"o1C", true, 0, 0, 1, 0, 0, 0, 1, 'C', false, 0, "FM", " FM", "....."},
      {"o5C+", true, 49, -5, 2, 0, 0, 49, 5, 'C', true, -5, "SSG", "SSG", "....."},
      {"o6C+", true, 61, 0, 3, 0, 0, 61, 6, 'C', true, 0, "PCM", "PCM", "....."},
      {"o8B", true, 95, 0, 5, 0, 0, 95, 8, 'B', false, 0, "FM", " FM", "....."},
      {"o4E", true, 40, 0, 1, 0, 0, 40, 4, 'E', false, 0, "FM", " FM", "....."},
      {"o2A+", true, 22, 0, 1, 0, 0, 22, 2, 'A', true, 0, "FM", " FM", "....."},
      {"a rest", true, 96, 0, 1, 0, 0, 96, 0, 0, false, 0, "FM", " FM", "....."},
      {"255 is a rest", true, 255, 0, 1, 0, 0, 96, 0, 0, false, 0, "FM", " FM", "....."},
      {"not in use hides the note", false, 40, 12, 1, 0, 0, 97, 0, 0, false, 12, "FM", " FM", "....."},
      {"detune below the limit", true, 40, -32768, 1, 0, 0, 40, 4, 'E', false, -9999, "FM", " FM", "....."},
      {"detune above it", true, 40, 10000, 1, 0, 0, 40, 4, 'E', false, 9999, "FM", " FM", "....."},
      {"H wins over V; P over T", true, 40, 9999, 1, 0x8010, 0x3000, 40, 4, 'E', false, 9999, "FM", " FM", "H...P"},
      {"T alone", true, 40, 0, 1, 0x0100, 0x2000, 40, 4, 'E', false, 0, "FM", " FM", "N...T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    // The flags go in first, since InUse below adds its bit to the word stored here.
    r.Set32(0, c.flags).Set8(21, c.note).Set16(10, static_cast<uint16_t>(c.detune)).Set16(32, c.slot1);
    r.Set16(34, 0x0040).Set8(22, 7).Set8(23, 127);
    if (c.inUse) r.InUse();
    const RowView v = RowViewOf(r.bytes, c.kind);
    EXPECT_EQ(v.InUse, c.inUse);
    EXPECT_EQ(v.Note, c.wantNote);
    // Only real notes have an octave and letter to compare.
    if (c.wantNote < 96) {
      EXPECT_EQ(v.Octave, c.octave);
      EXPECT_EQ(v.Letter.Letter, c.letter);
      EXPECT_EQ(v.Letter.Sharp, c.sharp);
      EXPECT_EQ(v.Letter.Glyph, c.letter - 'A' + 14);  // the small font's A is cell 14
    }
    // Detune is held to -9999 to 9999, and is still given for a channel not in use, as the case
    // with 12 shows.
    EXPECT_EQ(v.Detune, c.wantDetune);
    EXPECT_EQ(v.Tone, 7);
    EXPECT_EQ(v.Volume, 127);
    EXPECT_STREQ(v.KindName, c.name);
    EXPECT_STREQ(v.KindLabel, c.label);
    std::string marks;
    EffectMark shown[5];
    // The first four marks come from the effect slots and the fifth from the flag word. Slots 3
    // and 4 stay zero and give dots.
    RowEffectMarks(r.bytes, shown);
    for (const EffectMark& m : shown) marks += m.Letter;
    std::string want = c.marks;
    // The table leaves this place as a dot, so "H...P" is compared as "HW..P".
    want[1] = 'W';  // slot 2 holds W in every case
    EXPECT_EQ(marks, want);
  }
}

}  // namespace
