#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "link/command_channel.h"

namespace {

std::array<uint8_t, 12> VersionBytes(uint32_t major, uint32_t minor, uint32_t revision) {
  std::array<uint8_t, 12> b{};
  const uint32_t w[3] = {major, minor, revision};
  // i / 4 picks the word and i % 4 the byte within it, lowest first, so byte 5 is bits 8 to 15 of
  // minor.
  for (int i = 0; i < 12; ++i) b[i] = static_cast<uint8_t>(w[i / 4] >> (8 * (i % 4)));
  return b;
}

TEST(VersionText, BuiltFromTheReplyWords) {
  struct Case {
    uint32_t major, minor, revision;
    std::array<uint8_t, 5> tail;  // positions 7..11
  };
  // After the major come minor's tens and ones, then revision minus 83, each from the low byte
  // alone. A digit 0 is written as 28, so minor 10 gives 1, 28, and 'b' gives 98 - 83 = 15. 'A' is
  // 65, and 65 - 83 = -18 wraps to 238.
  const std::vector<Case> cases = {
      {7, 9, 'a', {7, 28, 9, 14, 0}},
      {7, 10, 'b', {7, 1, 28, 15, 0}},
      {7, 256, 'a', {7, 28, 28, 14, 0}},   // only the low byte of Minor
      {7, 99, 'z', {7, 9, 9, 39, 0}},
      {7, 100, 'c', {7, 10, 28, 16, 0}},   // tens past 9 stay as glyph codes
      {7, 255, 'a', {7, 25, 5, 14, 0}},
      {7, 12, 83, {7, 1, 2, 0, 0}},        // revision 83 ends the text early
      {7, 12, 'A', {7, 1, 2, 238, 0}},     // wraps modulo 256
      {0x107, 12, 0x161, {7, 1, 2, 14, 0}},
  };
  for (const auto& c : cases) {
    uint8_t text[12];
    BuildVersionText(c.major, c.minor, c.revision, text);
    const uint8_t name[7] = {24, 18, 25, 33, 31, 14, 10};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(text[i], name[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(text[7 + i], c.tail[i]) << c.major << "." << c.minor << " pos " << 7 + i;
  }
}

TEST(VersionText, ReadsInLettersAsThePanelShowsIt) {
  struct Case {
    uint32_t major, minor, revision;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {7, 9, 'a', "KELTRA 709A"},  // the letter O stands for the zero
      {7, 10, 'b', "KELTRA 710B"},
      {7, 99, 'z', "KELTRA 799Z"},
      {7, 100, 'c', "KELTRA 7 0C"},  // tens past 9 draw the blank cell
      {6, 20, 'a', "KELTRA 620A"},
      {7, 12, 83, "KELTRA 712"},    // glyph 0 ends the text
      {7, 12, 'A', "KELTRA 712?"},  // no letter for that code
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShownVersionText(c.major, c.minor, c.revision), c.shown) << c.major << "." << c.minor << "." << c.revision;
}

TEST(VersionText, AcceptanceNeedsMajorSevenAndNonZeroMinor) {
  struct Case {
    uint32_t major, minor;
    bool accepted;
  };
  // Acceptance compares whole words, unlike the text: 0x107 is refused although it would show as
  // 7, and minor 256 is accepted although its low byte is 0.
  const std::vector<Case> cases = {{7, 1, true}, {7, 256, true}, {7, 0, false},
                                   {6, 9, false}, {8, 9, false}, {0x107, 9, false}};
  for (const auto& c : cases) EXPECT_EQ(VersionAccepted(c.major, c.minor), c.accepted) << c.major << "." << c.minor;
}

TEST(VersionReply, KeepsTheWordsAndBuildsTheTextEvenWhenRefused) {
  PlayerInfo player{};
  auto reply = VersionBytes(6, 9, 'a');
  EXPECT_FALSE(AcceptVersionReply(reply.data(), &player));
  EXPECT_EQ(player.VersionWords[0], 6u);
  EXPECT_EQ(player.VersionText[7], 6);
  reply = VersionBytes(7, 10, 'b');
  EXPECT_TRUE(AcceptVersionReply(reply.data(), &player));
  EXPECT_EQ(player.VersionWords[1], 10u);
  EXPECT_EQ(player.VersionWords[2], static_cast<uint32_t>('b'));
  EXPECT_EQ(player.VersionText[8], 1);
  EXPECT_EQ(player.VersionText[10], 15);
}

TEST(WorkLayoutReply, KeepsBothWords) {
  const uint8_t reply[8] = {0xC0, 0x00, 0x01, 0x00, 0x44, 0x33, 0x22, 0x11};
  PlayerInfo player{};
  AcceptWorkLayoutReply(reply, &player);
  EXPECT_EQ(player.RecordsOffset, 0x100C0u);
  EXPECT_EQ(player.LayoutSecondWord, 0x11223344u);
}

TEST(RequestFrame, SizeProcessIdAddressLittleEndian) {
  uint8_t frame[12];
  ASSERT_TRUE(BuildRequestFrame(12, 0x1234, 0x0019FE80u, frame));
  const uint8_t expected[12] = {12, 0, 0, 0, 0x34, 0x12, 0, 0, 0x80, 0xFE, 0x19, 0x00};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(frame[i], expected[i]) << i;
  // The address field has 4 bytes, so an address above 32 bits must be refused rather than cut.
  // With a 32-bit uintptr_t the cast would give 0, so the case is skipped there.
  if (sizeof(uintptr_t) > 4) {
    const uint64_t wide = 0x100000000ull;
    EXPECT_FALSE(BuildRequestFrame(8, 1, static_cast<uintptr_t>(wide), frame));
  }
}

TEST(ShortCommand, CommandLowArgumentHigh) {
  EXPECT_EQ(ShortCommandWord(uint16_t(ShortCommand::Play), 0), 2u);
  EXPECT_EQ(ShortCommandWord(uint16_t(ShortCommand::Stop), 0), 3u);
  EXPECT_EQ(ShortCommandWord(uint16_t(ShortCommand::Pause), 0), 4u);
  // The argument goes in the upper 16 bits, so a fade is 0x00080005.
  EXPECT_EQ(ShortCommandWord(uint16_t(ShortCommand::Fade), FadeArgument), 5u + 8u * 65536u);
  EXPECT_EQ(ShortCommandWord(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
}

}  // namespace
