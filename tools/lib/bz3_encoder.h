// Encoder for the built-in compressed image format (host tool side).
#pragma once
#include <cstdint>
#include <vector>

// Compresses `data` (a packed DIB) into a complete block with magic "BZ3B"
// (or "BZ3D"), format word 0x8300 and reserved 0xFFFF.
std::vector<uint8_t> EncodeCompressedImage(const std::vector<uint8_t>& data, bool magicD = false);
