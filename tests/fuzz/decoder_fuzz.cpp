// Fuzz target for the compressed image decoder: any input must either fail
// with a code or decode to exactly the size its header claims, touching
// nothing outside its buffers. Small outputs also go back through the
// encoder, which must reproduce them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bz3_encoder.h"
#include "gfx/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Claims beyond 16 MiB only measure the allocator.
  if (size >= 12 && (data[8] | data[9] << 8 | data[10] << 16 | uint32_t(data[11]) << 24) > (1u << 24)) return 0;
  int error = 0;
  uint32_t decodedSize = 0;
  uint8_t* out = DecodeCompressedImage(data, size, &error, &decodedSize);
  if (!out) {
    if (error < BadMagic || error > CorruptStream) std::abort();
    return 0;
  }
  uint32_t claimed = data[8] | data[9] << 8 | data[10] << 16 | uint32_t(data[11]) << 24;
  if (decodedSize != claimed) std::abort();
  if (decodedSize <= 4096) {
    std::vector<uint8_t> original(out, out + decodedSize);
    std::vector<uint8_t> block = EncodeCompressedImage(original);
    uint32_t againSize = 0;
    uint8_t* again = DecodeCompressedImage(block.data(), block.size(), &error, &againSize);
    if (!again || againSize != decodedSize ||
        (decodedSize && std::memcmp(again, original.data(), decodedSize) != 0))
      std::abort();
    ReleaseDecodedImage(again);
  }
  ReleaseDecodedImage(out);
  return 0;
}
