#include "gfx/decoder.h"

#include <cstring>
#include <new>

namespace {

inline uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The three positions of a running decode; every read is checked against
// the end of its area.
struct Reader {
  const uint8_t* control;
  const uint8_t* controlEnd;
  const uint8_t* bytes;
  const uint8_t* bytesEnd;
  uint32_t word = 0;
  int bitsLeft = 0;
  bool bad = false;

  int Bit() {
    if (bitsLeft == 0) {
      if (controlEnd - control < 4) {
        bad = true;
        return 0;
      }
      word = Read32(control);
      control += 4;
      bitsLeft = 32;
    }
    int bit = word & 1;
    word >>= 1;
    --bitsLeft;
    return bit;
  }
  uint32_t Bits(int count) {  // most significant first
    uint32_t v = 0;
    while (count-- > 0) v = v << 1 | uint32_t(Bit());
    return v;
  }
  uint32_t Byte() {
    if (bytes == bytesEnd) {
      bad = true;
      return 0;
    }
    return *bytes++;
  }
  uint32_t Word16() {
    if (bytesEnd - bytes < 2) {
      bad = true;
      return 0;
    }
    uint32_t v = Read16(bytes);
    bytes += 2;
    return v;
  }
  uint32_t Distance() {
    uint32_t d = Byte();
    if (Bit()) return d;
    uint32_t f1 = Bit(), f2 = Bit(), f3 = Bit();
    return d + 256 * (1 + f1 + 2 * f2 + 4 * f3);
  }
};

// Decodes the stream into out[0..size); false if it is corrupt.
bool DecodeStream(Reader& r, uint8_t* out, uint32_t size) {
  uint32_t pos = 0;
  for (;;) {
    if (r.Bit()) {
      uint32_t b = r.Byte();
      if (r.bad || pos == size) return false;
      out[pos++] = uint8_t(b);
      continue;
    }
    uint32_t length;
    if (r.Bit()) {
      length = 2;
    } else if (r.Bit()) {
      length = 3;
    } else if (r.Bit()) {
      length = 4;
    } else if (r.Bit()) {
      length = 5 + r.Bits(3);
    } else if (!r.Bit()) {
      length = 13 + r.Bits(4);
    } else if (!r.Bit()) {
      length = 29;  // plus a byte after the distance
    } else if (!r.Bit()) {
      length = 285;  // plus a word after the distance
    } else {
      return !r.bad && pos == size;  // end of stream
    }
    uint32_t distance = r.Distance();
    if (length == 29) length += r.Byte();
    else if (length == 285) length += r.Word16();
    // A distance of 0 would read bytes not yet written.
    if (r.bad || distance == 0 || distance > pos || length > size - pos) return false;
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - distance;
    if (distance >= length) {
      std::memcpy(dst, src, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];  // front to back
    }
    pos += length;
  }
}

}  // namespace

uint8_t* DecodeCompressedImage(const uint8_t* block, size_t blockLength, int* errorOut,
                               uint32_t* decodedSizeOut) {
  auto fail = [errorOut](int code) -> uint8_t* {
    if (errorOut) *errorOut = code;
    return nullptr;
  };
  if (!block || blockLength < 4) return fail(CorruptStream);
  uint32_t magic = Read32(block);
  if (magic != BlockMagicB && magic != BlockMagicD) return fail(BadMagic);
  if (blockLength < 6) return fail(CorruptStream);
  uint32_t formatWord = Read16(block + 4);
  if (!(formatWord & 0x8000)) return fail(FormatFlagClear);
  if ((formatWord & 0x7FFF) != 0x300) return fail(BadFormatValue);
  if (blockLength < BlockHeaderSize) return fail(CorruptStream);
  uint32_t decodedSize = Read32(block + 8);
  uint32_t controlLength = Read32(block + 12);
  if (controlLength > blockLength - BlockHeaderSize) return fail(CorruptStream);
  // Every match takes a distance byte, so a stream of n bytes cannot yield
  // more than n longest matches; refuse claims it could never meet before
  // allocating for them.
  uint64_t streamBytes = blockLength - BlockHeaderSize - controlLength;
  if (uint64_t(decodedSize) > streamBytes * MaxMatchLength) return fail(CorruptStream);
  uint64_t bufferSize = uint64_t(decodedSize) + DecodeSlack;
  if (bufferSize > SIZE_MAX) return fail(OutOfMemory);
  uint8_t* out = new (std::nothrow) uint8_t[size_t(bufferSize)];
  if (!out) return fail(OutOfMemory);
  std::memset(out + decodedSize, 0, DecodeSlack);

  Reader r{block + BlockHeaderSize, block + BlockHeaderSize + controlLength,
           block + BlockHeaderSize + controlLength, block + blockLength};
  if (!DecodeStream(r, out, decodedSize)) {
    delete[] out;
    return fail(CorruptStream);
  }
  if (decodedSizeOut) *decodedSizeOut = decodedSize;
  return out;
}

void ReleaseDecodedImage(uint8_t* buffer) { delete[] buffer; }
