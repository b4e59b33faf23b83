/*
 * Feeds the image decoder hand-built blocks and checks the output bytes, the reported error and
 * the limits of every token kind. StreamBuilder collects control bits and data bytes separately,
 * along with the output they should give, and Block joins them behind a 16-byte header. Decode
 * then runs the decoder on a private copy and gathers the result. Corrupt cases either patch the
 * header of a good block or append token bits by hand, going round the builder's own bookkeeping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/decoder.h"

namespace {

// Writes a stream token by token straight from the format's table, so the
// decoder is checked against hand-built bits rather than against the encoder.
struct StreamBuilder {
  std::vector<uint32_t> words;
  // Starts at 32, meaning full, so the first bit opens a word.
  int used = 32;
  // Literals, distance bytes and length bytes share this stream, in the order the decoder takes
  // them; it follows the control words in the block.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> expect;  // what the tokens produce, byte by byte

  void Bit(int b) {
    // A word is added only when a bit needs it, so exactly 32 bits leave one word and no empty
    // second one. The test without an end token relies on that.
    if (used == 32) words.push_back(0), used = 0;
    words.back() |= uint32_t(b & 1) << used++;
  }
  void Bits(const char* s) {
    for (; *s; ++s) Bit(*s == '1');
  }
  // Fields inside a token go highest bit first, although words fill from bit 0 up: the value 1 in
  // three bits is sent as 0, 0, 1.
  void Msb(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(int(v >> i) & 1);
  }
  void Literal(uint8_t b) {
    Bit(1);
    bytes.push_back(b);
    expect.push_back(b);
  }
  // Takes 1 to 2303. Near distances are one byte and a 1 bit. Far ones store the low byte of d -
  // 256, then a 0 bit and the three remaining bits, lowest first: 768 gives 512, so byte 0 and
  // bits 0, 0, 1, 0.
  void Distance(uint32_t d) {
    if (d < 256) {
      bytes.push_back(uint8_t(d));
      Bit(1);
    } else {
      uint32_t f = (d - 256) >> 8;
      bytes.push_back(uint8_t(d - 256));
      Bit(0), Bit(int(f & 1)), Bit(int(f >> 1 & 1)), Bit(int(f >> 2 & 1));
    }
  }
  // Takes lengths from 2 to 65820, which is 285 plus the largest 16-bit value. The prefix selects
  // the class, and the remainder goes either into control bits or into the byte stream.
  void Match(uint32_t length, uint32_t d) {
    if (length == 2) Bits("01");
    else if (length == 3) Bits("001");
    else if (length == 4) Bits("0001");
    else if (length <= 12) Bits("00001"), Msb(length - 5, 3);
    else if (length <= 28) Bits("000000"), Msb(length - 13, 4);
    else if (length <= 284) Bits("0000010");
    else Bits("00000110");
    Distance(d);
    // The length bytes come after the distance byte, low byte first; length 300 is stored as 15,
    // 0. Swapping the two steps would put the byte stream out of order.
    if (length >= 285) bytes.push_back(uint8_t(length - 285)), bytes.push_back(uint8_t((length - 285) >> 8));
    else if (length >= 29) bytes.push_back(uint8_t(length - 29));
    for (uint32_t i = 0; i < length; ++i) {  // front to back
      // Taken afresh for each byte, so a match longer than its distance repeats its own output:
      // length 4 at distance 2 after "ab" gives "abab". The distance must not exceed what has been
      // produced, or the subtraction wraps; tests of bad distances therefore avoid Match.
      size_t from = expect.size() - d;
      expect.push_back(expect[from]);
    }
  }
  // Differs from the prefix for lengths of 285 and up only in its eighth bit, and carries no
  // distance or bytes.
  void End() { Bits("00000111"); }
  // Header layout: four magic bytes, the format word 0x8300, 0xFFFF, the decoded size and the
  // control length in bytes, all low byte first. The caller supplies the decoded size so that a
  // test can claim a wrong one.
  std::vector<uint8_t> Block(uint32_t decodedSize, const char* magic = "BZ3B") const {
    std::vector<uint8_t> b(magic, magic + 4);
    b.insert(b.end(), {0x00, 0x83, 0xFF, 0xFF});
    for (uint32_t v : {decodedSize, uint32_t(words.size() * 4)})
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
  }
  std::vector<uint8_t> Block() const { return Block(uint32_t(expect.size())); }
};

// Decodes from an exact-size heap copy, so a read past the block's end is
// caught by the address sanitizer.
struct Decoded {
  std::vector<uint8_t> bytes;
  bool ok = false;
  // A value the tests never expect as an error, so an error left unset on failure is noticed.
  int error = -1;
};
Decoded Decode(const std::vector<uint8_t>& block) {
  Decoded d;
  // An empty block still gets one byte of storage, while the size passed to the decoder stays 0.
  uint8_t* copy = new uint8_t[block.size() ? block.size() : 1];
  if (!block.empty()) std::memcpy(copy, block.data(), block.size());
  uint32_t size = 0;
  uint8_t* out = DecodeCompressedImage(copy, block.size(), &d.error, &size);
  // Freed before the output is read, so a result that pointed into the input would be caught as
  // well.
  delete[] copy;
  if (out) {
    d.ok = true;
    d.bytes.assign(out, out + size);
    ReleaseDecodedImage(out);
  }
  return d;
}

// The control word is 0x0001C18F, read from bit 0: four 1 bits for the literals, 0001 for length
// 4, 1 for a near distance, then 00000111 to end. The byte stream is the four literals and the
// distance 4, which makes 8 bytes of output.
const std::vector<uint8_t> kWorkedExample = {0x42, 0x5A, 0x33, 0x42, 0x00, 0x83, 0xFF, 0xFF, 0x08,
                                             0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x8F, 0xC1,
                                             0x01, 0x00, 0x61, 0x62, 0x63, 0x64, 0x04};

TEST(Decoder, WorkedExampleByteForByte) {
  int error = 42;
  uint32_t size = 0;
  uint8_t* out = DecodeCompressedImage(kWorkedExample.data(), kWorkedExample.size(), &error, &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(error, 42) << "success leaves the error untouched";
  ASSERT_EQ(size, 8u);
  const uint8_t want[8] = {0x61, 0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x64};
  EXPECT_EQ(std::memcmp(out, want, 8), 0);
  ReleaseDecodedImage(out);

  // The builder agrees with the hand-written block.
  StreamBuilder s;
  for (uint8_t b : {0x61, 0x62, 0x63, 0x64}) s.Literal(b);
  s.Match(4, 4);
  s.End();
  EXPECT_EQ(s.Block(), kWorkedExample);
}

TEST(Decoder, MagicDDecodesLikeMagicB) {
  std::vector<uint8_t> d = kWorkedExample;
  d[3] = 0x44;
  Decoded a = Decode(kWorkedExample), b = Decode(d);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(a.bytes, b.bytes);
}

TEST(Decoder, HeaderChecksInOrder) {
  // The magic is written as a little-endian number: 0x42335A42 stands for the bytes 42 5A 33 42.
  struct Case {
    uint32_t magic;
    uint16_t formatWord;
    int error;  // 0: decodes
  } cases[] = {
      {0x42335A42, 0x8300, 0},
      {0x44335A42, 0x8300, 0},
      {0x42335A43, 0x8300, BadMagic},
      {0x42335A42 ^ 0x01000000, 0x0000, BadMagic},  // magic first, whatever the format word
      {0x00000000, 0x8301, BadMagic},
      {0x42335A42, 0x0300, FormatFlagClear},
      {0x42335A42, 0x0301, FormatFlagClear},  // the flag is checked before the value
      {0x42335A42, 0x8301, BadFormatValue},
      {0x44335A42, 0xFFFF, BadFormatValue},
      {0x42335A42, 0x8000, BadFormatValue},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = kWorkedExample;
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(c.magic >> (8 * i));
    b[4] = uint8_t(c.formatWord), b[5] = uint8_t(c.formatWord >> 8);
    Decoded d = Decode(b);
    SCOPED_TRACE(testing::Message() << std::hex << c.magic << " " << c.formatWord);
    EXPECT_EQ(d.ok, c.error == 0);
    // Success leaves the error at its initial -1, so it is compared only for failures.
    if (c.error) {
      EXPECT_EQ(d.error, c.error);
    }
  }
}

TEST(Decoder, EndTokenFirstWritesNothing) {
  StreamBuilder s;
  s.End();
  // A decoded size of 0 still has to return a non-null buffer, since Decode sets ok from the
  // pointer.
  Decoded d = Decode(s.Block(0));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.bytes.empty());
}

TEST(Decoder, OutputBufferCarriesSevenSpareBytes) {
  int error = 0;
  uint32_t size = 0;
  uint8_t* out = DecodeCompressedImage(kWorkedExample.data(), kWorkedExample.size(), &error, &size);
  ASSERT_NE(out, nullptr);
  for (size_t i = 0; i < DecodeSlack; ++i) EXPECT_EQ(out[size + i], 0) << i;  // in bounds under ASan
  ReleaseDecodedImage(out);
}

// Every length class, near and far, starting at every bit position of a
// control word, so the token and its distance bits straddle word boundaries.
TEST(Decoder, TokensAtEveryBitOffset) {
  // Both ends of each length class, plus one value inside the last.
  const uint32_t lengths[] = {2, 3, 4, 5, 12, 13, 28, 29, 284, 285, 300};
  for (uint32_t length : lengths) {
    // The first distance is near for lengths below 256; from 284 up it equals the length, which is
    // far but does not overlap. 2303 is the farthest a token can express.
    for (uint32_t distance : {length < 256 ? 255u : length, 2303u}) {
      for (int shift = 0; shift < 32; ++shift) {
        StreamBuilder s;
        // 2304 literals fill 72 whole words; `shift` more move the match.
        for (int i = 0; i < 2304 + shift; ++i) s.Literal(uint8_t(i * 7 + i / 256));
        s.Match(length, distance);
        // A literal after the match shows that both streams resume in step.
        s.Literal(0xEE);
        s.End();
        Decoded d = Decode(s.Block());
        SCOPED_TRACE(testing::Message() << "length " << length << " distance " << distance
                                        << " shift " << shift);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.bytes, s.expect);
      }
    }
  }
}

TEST(Decoder, LongestTokensAtTheirLimits) {
  // Length byte 0 and 255; length word 0 and 0xFFFF. The longest match must
  // overlap its own output (the window is 2303), copied front to back.
  for (uint32_t length : {29u, 284u, 285u, 65820u}) {
    StreamBuilder s;
    for (int i = 0; i < 2303; ++i) s.Literal(uint8_t(i % 251));
    s.Match(length, length <= 2303 ? length : 2303);
    s.End();
    Decoded d = Decode(s.Block());
    ASSERT_TRUE(d.ok) << length;
    EXPECT_EQ(d.bytes.size(), 2303 + length);
    EXPECT_EQ(d.bytes, s.expect) << length;
  }
}

TEST(Decoder, DistanceFormulas) {
  struct Case {
    uint8_t byte;
    const char* bits;  // near bit, or 0 then f1 f2 f3
    uint32_t distance;
  } cases[] = {
      {255, "1", 255},      {1, "1", 1},         {0, "0000", 256},    {0, "0100", 512},
      {0, "0010", 768},     {0, "0001", 1280},   {0, "0111", 2048},   {255, "0111", 2303},
      {17, "0101", 17 + 256 * 6},
  };
  for (const Case& c : cases) {
    StreamBuilder s;
    // Folding in i >> 8 makes each stretch of 256 bytes differ, so a distance wrong by a multiple
    // of 256 shows up.
    for (int i = 0; i < 2400; ++i) s.Literal(uint8_t(i ^ i >> 8));
    s.Bits("01");  // length 2, distance spelled out by hand
    s.bytes.push_back(c.byte);
    s.Bits(c.bits);
    // Fixed before the pushes. At distance 1 the second copy reads the byte just added, as the
    // decoder must.
    size_t from = s.expect.size() - c.distance;
    s.expect.push_back(s.expect[from]);
    s.expect.push_back(s.expect[from + 1]);
    s.End();
    Decoded d = Decode(s.Block());
    ASSERT_TRUE(d.ok) << c.distance;
    EXPECT_EQ(d.bytes, s.expect) << c.distance;
  }
}

// Streams that leave their bounds fail cleanly, with nothing returned.
TEST(Decoder, CorruptStreamsFail) {
  // Replaces the decoded size at offset 8 and the control length at offset 12, leaving the streams
  // alone. The example is 25 bytes, so a control length of 12 would end at 28, and 16 + 0xFFFFFFFC
  // would wrap to 12 in 32 bits.
  auto withHeader = [](std::vector<uint8_t> b, uint32_t decoded, uint32_t control) {
    for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(decoded >> (8 * i));
    for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(control >> (8 * i));
    return b;
  };
  auto literalsThen = [](int n, auto&& more) {
    StreamBuilder s;
    for (int i = 0; i < n; ++i) s.Literal(uint8_t(i));
    more(s);
    return s;
  };
  std::vector<uint8_t> ex = kWorkedExample;
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"empty block", {}},
      {"magic only", std::vector<uint8_t>(ex.begin(), ex.begin() + 4)},
      {"header cut short", std::vector<uint8_t>(ex.begin(), ex.begin() + 15)},
      {"control area beyond the block", withHeader(ex, 8, 12)},
      {"control length past 4 GiB wrap", withHeader(ex, 8, 0xFFFFFFFC)},
      {"byte stream cut", std::vector<uint8_t>(ex.begin(), ex.end() - 1)},
      {"no end token: control words run out",
       [] {
         StreamBuilder s;
         // One bit per literal fills the only control word exactly, so the read for the next token
         // finds none.
         for (int i = 0; i < 32; ++i) s.Literal(1);
         return s.Block();
       }()},
      {"partial last control word",
       [] {
         StreamBuilder s;
         for (int i = 0; i < 33; ++i) s.Literal(1);
         s.End();
         std::vector<uint8_t> b = s.Block();
         b[12] = 6;  // 1.5 words
         return b;
       }()},
      {"ends short of decodedSize", withHeader(ex, 9, 4)},
      {"literal past decodedSize", withHeader(ex, 3, 4)},
      {"match past decodedSize", withHeader(ex, 7, 4)},
      {"distance before the start", literalsThen(3, [](StreamBuilder& s) {
         // Three literals and a distance of 4 point one byte before the output. The claimed 5 is 3
         // + 2, so the distance is the only fault.
         s.Bits("01"), s.bytes.push_back(4), s.Bit(1), s.End();
       }).Block(5)},
      {"far distance before the start", literalsThen(300, [](StreamBuilder& s) {
         s.Bits("01"), s.bytes.push_back(45), s.Bits("0000"), s.End();  // 301
       }).Block(302)},
      {"distance zero", literalsThen(3, [](StreamBuilder& s) {
         s.Bits("01"), s.bytes.push_back(0), s.Bit(1), s.End();
       }).Block(5)},
      {"distance byte missing", literalsThen(3, [](StreamBuilder& s) { s.Bits("01"), s.Bit(1), s.End(); }).Block(5)},
      {"length byte missing", literalsThen(40, [](StreamBuilder& s) {
         // Claims 40 + 29, the size a zero length byte would give, so the missing byte alone must
         // cause the failure.
         s.Bits("0000010"), s.bytes.push_back(40), s.Bit(1), s.End();
       }).Block(69)},
      {"length word half there", literalsThen(40, [](StreamBuilder& s) {
         s.Bits("00000110"), s.bytes.push_back(40), s.Bit(1), s.bytes.push_back(0), s.End();
       }).Block(40 + 285)},
      {"more output claimed than the stream could make", withHeader(ex, 5 * 65820 + 1, 4)},
  };
  // The last case claims one byte more than five of the longest matches could make; the example's
  // byte stream holds five bytes.
  for (const Case& c : cases) {
    Decoded d = Decode(c.block);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_EQ(d.error, CorruptStream) << c.what;
  }
}

TEST(Decoder, BytesAfterTheEndTokenAreIgnored) {
  std::vector<uint8_t> b = kWorkedExample;
  b.insert(b.end(), {0xAA, 0xBB, 0xCC});
  Decoded d = Decode(b);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytes.size(), 8u);
}

}  // namespace
