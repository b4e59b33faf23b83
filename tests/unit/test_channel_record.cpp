/*
 * Checks the functions that read one channel's 48-byte record and turn its raw fields into
 * positions and glyph numbers for display. The Record helper builds the bytes by offset, and the
 * functions under test get a plain pointer to them. The tables favour the values on both sides of
 * each limit, since clamping and rule order are where a change would show.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "link/channel_record.h"

namespace {

// Bytes start at zero, so a fresh record isn't in use. The setters write little-endian whatever
// the host's order and return the record, so calls can be chained.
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
    for (int i = 0; i < 4; ++i) bytes[at + i] = (v >> (8 * i)) & 0xFF;
    return *this;
  }
  Record& InUse() { return Set32(0, RecordChannelFlags(bytes) | ChannelInUse); }
};

TEST(ChannelRecord, FieldsAreLittleEndianAtTheirOffsets) {
  Record r;
  // Neighbouring fields get different values, so a read at a wrong offset shows. 0xFF80 and 0x8000
  // have the top bit set to prove that pitch and detune are signed, while the bar level 0xBEEF
  // must stay unsigned.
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
  EXPECT_EQ(RecordEffect(p, 3), 0x4444);
}

// Notes above 96 are held at 96, and a channel not in use gives 97 whatever its note byte says.
TEST(ChannelRecord, NoteIndex) {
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
  other.Set32(0, 0xFFFFFFFE).Set8(21, 40);
  EXPECT_EQ(NoteIndex(other.bytes), 97);
}

TEST(ChannelRecord, PitchPositionIsClampedToTheStrip) {
  // The position is pitch minus 64, held to 0..6143: 65 gives 1, 6207 gives 6143, and 32767 stays
  // at 6143.
  const struct {
    int16_t pitch;
    int want;
  } cases[] = {{0, 0}, {64, 0}, {-32768, 0}, {65, 1}, {6207, 6143}, {6206, 6142}, {32767, 6143}};
  for (const auto& c : cases) {
    Record r;
    r.Set16(8, static_cast<uint16_t>(c.pitch));
    EXPECT_EQ(PitchPosition(r.bytes), c.want) << c.pitch;
  }
}

TEST(ChannelRecord, PanPositionTable) {
  // Pan 0 stands apart as 256, outside the -31..31 range. For the other rows the result is (pan -
  // 128) / 4 cut towards zero, so 5 gives -123 / 4 = -30, except that 125 and 131, only 3 from the
  // centre, already give -1 and 1.
  const struct {
    int pan, want;
  } cases[] = {{0, 256}, {1, -31}, {4, -31}, {5, -30}, {120, -2}, {121, -1}, {125, -1}, {126, 0},
               {128, 0}, {130, 0}, {131, 1}, {135, 1}, {136, 2}, {139, 2}, {140, 3}, {255, 31}};
  for (const auto& c : cases) EXPECT_EQ(PanPosition(static_cast<uint8_t>(c.pan)), c.want) << c.pan;
  // Starts at 1 because pan 0's 256 would break both the range and the rising order.
  for (int p = 1; p < 256; ++p) {
    const int pos = PanPosition(static_cast<uint8_t>(p));
    EXPECT_GE(pos, -31) << p;
    EXPECT_LE(pos, 31) << p;
    if (p > 1) EXPECT_GE(pos, PanPosition(static_cast<uint8_t>(p - 1))) << p;  // left to right
  }
}

TEST(ChannelRecord, EffectGlyphTakesTheFirstRuleThatMatches) {
  // The bits are tried in the order 0x8000, 0x10, 0x20, 0x40, 0x80, 0x100, so 0x0030 gives the
  // glyph of 0x10 and 0x0180 that of 0x80.
  const struct {
    uint16_t slot;
    uint8_t want;
  } cases[] = {
      {0x8010, 21},  // H wins over V
      {0x8000, 21}, {0x0010, 35}, {0x0030, 35}, {0x0020, 33}, {0x0060, 33}, {0x0040, 36},
      {0x00C0, 36}, {0x0080, 29}, {0x0180, 29}, {0x0100, 27},
      {0x0000, 40}, {0x0200, 40}, {0x000F, 40}, {0x7E00, 40},  // bits never read give the dash
  };
  for (const auto& c : cases) EXPECT_EQ(EffectGlyph(c.slot), c.want) << std::hex << c.slot;
}

}  // namespace
