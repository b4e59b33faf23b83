/*
 * Checks a packed DIB's header and works out where its palette and rows lie; `info` is written
 * only after the last check has passed.
 */
#include "gfx/dib.h"

namespace {
inline uint32_t Read32(const uint8_t* p) {
  // Built byte by byte, so neither alignment nor the host's byte order matters.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
}  // namespace

int DibColourCount(uint32_t coloursUsed, int bitCount) {
  if (bitCount >= 15) return 0;
  if (coloursUsed != 0) return int(coloursUsed);
  return 1 << bitCount;
}

bool ParsePackedDib(const uint8_t* dib, size_t size, DibInfo* info) {
  if (!dib || size < 40) return false;
  uint32_t headerSize = Read32(dib);
  if (headerSize < 40 || headerSize > size) return false;
  int32_t width = int32_t(Read32(dib + 4));
  int32_t height = int32_t(Read32(dib + 8));
  int bitCount = int(Read16(dib + 14));
  uint32_t compression = Read32(dib + 16);
  uint32_t coloursUsed = Read32(dib + 32);
  if (Read16(dib + 12) != 1 || compression != 0) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return false;
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN || width > 0x8000) return false;
  if (bitCount < 15 && coloursUsed > (1u << bitCount)) return false;
  uint32_t rows = uint32_t(height < 0 ? -height : height);
  if (rows > 0x8000) return false;
  int colours = DibColourCount(coloursUsed, bitCount);
  // Rounds a row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, hence 8 words or 32
  // bytes.
  uint64_t stride = (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4;
  uint64_t pixelOffset = uint64_t(headerSize) + 4u * uint64_t(colours);
  // Needs 64 bits: 32768 rows of 32768 pixels at 32 bits take 2^32 bytes.
  if (pixelOffset + stride * rows > size) return false;
  info->width = width;
  info->height = height;
  info->bitCount = bitCount;
  info->colourCount = colours;
  info->pixelOffset = size_t(pixelOffset);
  info->stride = size_t(stride);
  return true;
}
