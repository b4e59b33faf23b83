// Decoder of the built-in compressed image format: a block of header, a
// stream of 32-bit control words and a byte stream, decoding to a packed DIB.
#pragma once
#include <cstddef>
#include <cstdint>

enum DecodeError {
  BadMagic = 1,
  BadFormatValue = 2,
  OutOfMemory = 3,
  FormatFlagClear = 4,
  // The stream leaves its block or control area, refers before the start of
  // the output, writes past or ends short of decodedSize.
  CorruptStream = 5,
};

constexpr uint32_t BlockMagicB = 0x42335A42;  // "BZ3B"
constexpr uint32_t BlockMagicD = 0x44335A42;  // "BZ3D"
constexpr size_t BlockHeaderSize = 16;
constexpr uint32_t MaxMatchDistance = 2303;
constexpr uint32_t MaxMatchLength = 65820;
// Bytes the output buffer carries beyond decodedSize.
constexpr size_t DecodeSlack = 7;

// Decodes `block` (`blockLength` bytes). Returns a buffer of decodedSize + 7
// bytes whose first decodedSize bytes are the decoded image, to be released
// with ReleaseDecodedImage; or nullptr with the reason in *errorOut. On
// success *errorOut is left as it was. `decodedSizeOut` may be null.
uint8_t* DecodeCompressedImage(const uint8_t* block, size_t blockLength, int* errorOut,
                               uint32_t* decodedSizeOut = nullptr);
void ReleaseDecodedImage(uint8_t* buffer);
