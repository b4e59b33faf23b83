/*
 * Checks the encoder in two ways: its blocks must decode to the original data, and their tokens
 * must keep the format's rules. Pattern makes repeatable input of several kinds, RoundTrip encodes
 * and decodes it, and Walk reads a block on its own, without the decoder, to collect token
 * statistics. Further tests cover the header, random short inputs and upper limits on the
 * compressed size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "bz3_encoder.h"
#include "gfx/decoder.h"

namespace {

// Walks an encoded block token by token and records what the format's rules
// care about: every match's length and distance, and where the end token lies.
struct TokenStats {
  bool ok = false;
  // Set when a match is longer than its distance or reaches back more than 2303 bytes. The decoder
  // accepts overlapping matches, but the encoder is held to the stricter rule.
  bool overlapOrTooFar = false;
  bool endInLastWord = false;
  uint32_t controlWords = 0;
  int classes[9] = {};  // literal, 2, 3, 4, 5-12, 13-28, 29-284, 285+, far distance
};

// Does no bounds checking, so it needs a well-formed block; the test calls it only after the
// decoder has accepted the same block.
TokenStats Walk(const std::vector<uint8_t>& b) {
  TokenStats t;
  uint32_t controlLength = b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24;
  t.controlWords = controlLength / 4;
  size_t word = 16, byte = 16 + controlLength;
  uint32_t bits = 0;
  int left = 0;
  uint32_t wordsRead = 0;
  auto bit = [&]() {
    // Loads a word only when a bit is needed, so the count shows whether the end token lies in the
    // last word or spare words follow it.
    if (left == 0) {
      bits = b[word] | b[word + 1] << 8 | b[word + 2] << 16 | uint32_t(b[word + 3]) << 24;
      word += 4, left = 32, ++wordsRead;
    }
    int v = bits & 1;
    bits >>= 1, --left;
    return v;
  };
  auto msb = [&](int n) {
    uint32_t v = 0;
    while (n--) v = v << 1 | bit();
    return v;
  };
  for (;;) {
    if (bit()) {
      ++t.classes[0], ++byte;
      continue;
    }
    // Each test consumes one more prefix bit, so the order of the branches is the format itself.
    // After five zeros the sense flips: a sixth 0 means 13 to 28, while 10 and 110 select the
    // longer classes and 111 ends the stream.
    uint32_t length;
    int cls;
    if (bit()) length = 2, cls = 1;
    else if (bit()) length = 3, cls = 2;
    else if (bit()) length = 4, cls = 3;
    else if (bit()) length = 5 + msb(3), cls = 4;
    else if (!bit()) length = 13 + msb(4), cls = 5;
    else if (!bit()) length = 29, cls = 6;
    else if (!bit()) length = 285, cls = 7;
    else break;
    uint32_t d = b[byte++];
    if (!bit()) d += 256 * (1 + bit() + 2 * bit() + 4 * bit()), ++t.classes[8];
    if (cls == 6) length += b[byte++];
    // 29 and 285 were only base values; the extra bytes follow the distance byte, so they can be
    // added only now, and the overlap check has to wait for them.
    if (cls == 7) length += b[byte] | b[byte + 1] << 8, byte += 2;
    ++t.classes[cls];
    if (d < length || d > 2303) t.overlapOrTooFar = true;
  }
  t.endInLastWord = wordsRead == t.controlWords;
  t.ok = byte == b.size() && controlLength % 4 == 0;
  return t;
}

std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& data, bool magicD = false) {
  std::vector<uint8_t> block = EncodeCompressedImage(data, magicD);
  int error = 0;
  uint32_t size = 0;
  uint8_t* out = DecodeCompressedImage(block.data(), block.size(), &error, &size);
  EXPECT_NE(out, nullptr) << error;
  // The failure is already recorded above; returning early avoids reading through a null pointer.
  if (!out) return {};
  std::vector<uint8_t> back(out, out + size);
  ReleaseDecodedImage(out);
  return back;
}

// The same kind, size and seed give the same bytes on every run. The two period kinds sit on
// either side of the window: a repeat at 2303 can be reached by a match, one at 2304 cannot.
std::vector<uint8_t> Pattern(const char* kind, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> d(n);
  std::string k = kind;
  for (size_t i = 0; i < n; ++i) {
    if (k == "noise") d[i] = uint8_t(rng());
    else if (k == "few symbols") d[i] = uint8_t(rng() % 3);
    else if (k == "zeros") d[i] = 0;
    else if (k == "sparse") d[i] = rng() % 40 ? 0 : uint8_t(rng());
    else if (k == "period 2303") d[i] = i < 2303 ? uint8_t(rng()) : d[i - 2303];
    else if (k == "period 2304") d[i] = i < 2304 ? uint8_t(rng()) : d[i - 2304];
    else if (k == "rows")  // an 8-bit picture 344 bytes wide with vertical repeats
      d[i] = (i / 344) % 35 < 4 ? uint8_t(i % 2 ? 51 : 0) : uint8_t((i % 344) % 35 < 3 ? 0 : 114);
    else if (k == "runs of varied length") d[i] = uint8_t((i * i / 977) % 5);
  }
  return d;
}

TEST(Encoder, RoundTripsAndKeepsTheRules) {
  struct Case {
    const char* kind;
    size_t size;
  } cases[] = {
      {"zeros", 0},          {"noise", 1},          {"noise", 2},
      {"zeros", 3},          {"noise", 5000},       {"few symbols", 20000},
      {"zeros", 20000},      {"sparse", 20000},     {"period 2303", 8000},
      {"period 2304", 8000}, {"rows", 20000},       {"runs of varied length", 20000},
  };
  // Added up over all cases, since no single pattern has to produce every token class.
  int seen[9] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.size);
    std::vector<uint8_t> data = Pattern(c.kind, c.size, uint32_t(c.size));
    std::vector<uint8_t> block = EncodeCompressedImage(data);
    int error = 0;
    uint32_t size = 0;
    uint8_t* out = DecodeCompressedImage(block.data(), block.size(), &error, &size);
    ASSERT_NE(out, nullptr) << error;
    // An empty vector may have a null data pointer, so memcmp is skipped for size 0.
    bool same = size == data.size() && (size == 0 || std::memcmp(out, data.data(), size) == 0);
    // Released before the assertion, which would otherwise leave the function and leak the buffer.
    ReleaseDecodedImage(out);
    ASSERT_TRUE(same);
    TokenStats t = Walk(block);
    EXPECT_TRUE(t.ok);
    EXPECT_FALSE(t.overlapOrTooFar);
    EXPECT_TRUE(t.endInLastWord);
    for (int i = 0; i < 9; ++i) seen[i] += t.classes[i];
  }
  for (int i = 0; i < 9; ++i) EXPECT_GT(seen[i], 0) << "token class " << i << " never used";
}

TEST(Encoder, HeaderAndMagic) {
  std::vector<uint8_t> data = Pattern("few symbols", 1000, 7);
  // The flag changes only the last letter of the magic; the rest of the header must be equal in
  // both rounds.
  for (bool d : {false, true}) {
    std::vector<uint8_t> b = EncodeCompressedImage(data, d);
    ASSERT_GE(b.size(), 16u);
    EXPECT_EQ(std::memcmp(b.data(), d ? "BZ3D" : "BZ3B", 4), 0);
    EXPECT_EQ(b[4] | b[5] << 8, 0x8300);
    EXPECT_EQ(b[6] | b[7] << 8, 0xFFFF);
    EXPECT_EQ(uint32_t(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24), 1000u);
    EXPECT_EQ(RoundTrip(data, d), data);
  }
}

TEST(Encoder, RandomRoundTrips) {
  std::mt19937 rng(2024);
  for (int t = 0; t < 100; ++t) {
    // Lengths run from 0 to 1999 and alphabets from one to six symbols, so empty and constant
    // inputs can occur too.
    std::vector<uint8_t> d(rng() % 2000);
    uint32_t alphabet = 1 + rng() % 6;
    for (auto& b : d) b = uint8_t(rng() % alphabet);
    ASSERT_EQ(RoundTrip(d), d) << t;
  }
}

// Redundant pictures must shrink a lot: a black field to under 1 %, vertical
// repeats within the window to a small fraction.
TEST(Encoder, CompressesRedundantData) {
  EXPECT_LT(EncodeCompressedImage(Pattern("zeros", 100000, 0)).size(), 1000u);
  EXPECT_LT(EncodeCompressedImage(Pattern("rows", 40000, 0)).size(), 2000u);
  // Noise grows by at most its literal bits.
  EXPECT_LT(EncodeCompressedImage(Pattern("noise", 10000, 1)).size(), 10000u * 9 / 8 + 64);
}

}  // namespace
