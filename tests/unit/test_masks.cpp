/*
 * Checks the builders of the mask and path buffers byte by byte. The mask builders work from the
 * player's 64 mask bytes, from a slot number, or from both, and fill 128 bytes; the path builder
 * writes UTF-16 text. Expected mask buffers come from two small helpers. The output is often
 * filled with 0xEE first, so that a byte left unwritten, or written by a refused call, shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/masks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 128 bytes: 1 at every listed slot.
Bytes SetAt(std::initializer_list<int> slots) {
  Bytes b(MaskBufferSize, 0);
  for (int s : slots) b[s] = 1;
  return b;
}
Bytes Range(int from, int to) {  // 1 in from..to-1
  Bytes b(MaskBufferSize, 0);
  for (int i = from; i < to; ++i) b[i] = 1;
  return b;
}

TEST(Masks, ToggleStartsFromThePlayersMasks) {
  uint8_t array[64] = {};
  array[7] = 1;
  uint8_t out[MaskBufferSize];
  std::memset(out, 0xEE, sizeof out);
  // The call leaves the array alone, so each result is {7} with one slot flipped: 3 gives {3, 7},
  // 7 gives the empty set, and 100, past the array's 64 bytes, counts as unmasked and is added.
  ASSERT_TRUE(BuildToggleMask(array, 3, out));
  EXPECT_EQ(Bytes(out, out + 128), SetAt({3, 7}));
  // Given again before the player answers: the same set.
  ASSERT_TRUE(BuildToggleMask(array, 3, out));
  EXPECT_EQ(Bytes(out, out + 128), SetAt({3, 7}));
  ASSERT_TRUE(BuildToggleMask(array, 7, out));
  EXPECT_EQ(Bytes(out, out + 128), SetAt({}));
  ASSERT_TRUE(BuildToggleMask(array, 100, out));
  EXPECT_EQ(Bytes(out, out + 128), SetAt({7, 100}));
}

TEST(Masks, AnyNonZeroPlayerByteCountsAsMasked) {
  uint8_t array[64] = {};
  array[2] = 2;
  array[9] = 0x80;
  uint8_t out[MaskBufferSize];
  // Slot 2 holds 2, so toggling must give 0, not 2 with its low bit flipped.
  ASSERT_TRUE(BuildToggleMask(array, 2, out));
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[9], 0x80);  // others pass through untouched
  BuildInvertMasks(array, out);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[9], 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(CountMasked(array), 2);
}

TEST(Masks, OutOfRangeSlotsSendNothing) {
  uint8_t array[64] = {};
  uint8_t out[MaskBufferSize];
  std::memset(out, 0xEE, sizeof out);
  for (int n : {-1, 128, 1000}) {
    EXPECT_FALSE(BuildToggleMask(array, n, out));
    EXPECT_FALSE(BuildMaskOthers(n, out));
  }
  EXPECT_EQ(out[0], 0xEE);
}

TEST(Masks, MaskOthersClearAndInvert) {
  uint8_t array[64] = {};
  for (int i = 0; i < 16; ++i) array[i] = 1;
  uint8_t out[MaskBufferSize];

  ASSERT_TRUE(BuildMaskOthers(5, out));  // the current masks play no part
  Bytes expected = Range(0, 64);
  expected[5] = 0;
  EXPECT_EQ(Bytes(out, out + 128), expected);
  // Slot 64 is accepted but lies past the first 64, so none of those is spared.
  ASSERT_TRUE(BuildMaskOthers(64, out));
  EXPECT_EQ(Bytes(out, out + 128), Range(0, 64));

  std::memset(out, 0xEE, sizeof out);
  BuildClearMasks(out);
  EXPECT_EQ(Bytes(out, out + 128), Bytes(128, 0));

  BuildInvertMasks(array, out);
  EXPECT_EQ(Bytes(out, out + 128), Range(16, 64));
  EXPECT_EQ(CountMasked(array), 16);
  uint8_t none[64] = {};
  EXPECT_EQ(CountMasked(none), 0);
}

TEST(Masks, PathBufferHoldsAtMost255UnitsAndATerminator) {
  struct Case {
    size_t length;
    bool fits;
  } cases[] = {{0, false}, {1, true}, {255, true}, {256, false}, {300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::u16string name(c.length, u'\x3042');  // a Japanese letter
    uint8_t out[PathBufferSize];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(BuildPathBuffer(name.data(), name.size(), out), c.fits);
    if (!c.fits) {
      EXPECT_EQ(out[0], 0xEE);
      continue;
    }
    // Low byte first: 0x3042 is stored as 0x42, 0x30.
    EXPECT_EQ(out[0], 0x42);
    EXPECT_EQ(out[1], 0x30);
    // The terminator follows the last unit: for 255 units it is bytes 510 and 511.
    EXPECT_EQ(out[2 * c.length], 0);
    EXPECT_EQ(out[2 * c.length + 1], 0);
    // With one unit this byte lies far past the terminator, so the unused tail must be zeroed too.
    EXPECT_EQ(out[PathBufferSize - 1], 0);
  }
}

}  // namespace
