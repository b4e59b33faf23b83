// Reading packed device-independent bitmaps (BITMAPINFOHEADER, palette,
// rows), as the decoder yields them and as bitmap resources hold them.
#pragma once
#include <cstddef>
#include <cstdint>

struct DibInfo {
  int32_t width = 0, height = 0;  // height as stored: positive means bottom-up
  int bitCount = 0;
  int colourCount = 0;    // palette entries
  size_t pixelOffset = 0; // header size + 4 x colourCount
  size_t stride = 0;      // bytes per row, a multiple of 4
};

// Palette entries of a header: colours-used, or 2^bitCount when that is 0;
// none for 15 bits and more.
int DibColourCount(uint32_t coloursUsed, int bitCount);

// Fills `info` from `dib`; false unless the header is an uncompressed
// 1, 4, 8, 24 or 32-bit bitmap whose palette and rows lie within `size`.
bool ParsePackedDib(const uint8_t* dib, size_t size, DibInfo* info);
