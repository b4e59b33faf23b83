/*
 * Builds the complete byte buffers for mask and play-file requests without sending them. Mask
 * builders produce a whole new set rather than a change, and the buffer is twice as long as the
 * mask array, so its upper half is cleared first.
 */
#include "link/masks.h"

#include <cstring>

namespace {

bool SlotValid(int32_t n) { return n >= 0 && n < MaskBufferSize; }

// The player marks a masked channel with any non-zero byte; flipping only the
// low bit would leave a 2 or 0x80 masked.
uint8_t Flipped(uint8_t mask) { return mask != 0 ? 0 : 1; }

}  // namespace

// A slot in 64..127 has no entry in `maskArray`; its byte is 0 after the clearing, so toggling it
// gives 1.
bool BuildToggleMask(const uint8_t maskArray[MaskArrayEntries], int32_t n, uint8_t out[MaskBufferSize]) {
  if (!SlotValid(n)) return false;
  std::memset(out, 0, MaskBufferSize);
  std::memcpy(out, maskArray, MaskArrayEntries);
  out[n] = Flipped(out[n]);
  return true;
}

// With `n` in 64..127 no entry is spared, and all 64 channels come out masked.
bool BuildMaskOthers(int32_t n, uint8_t out[MaskBufferSize]) {
  if (!SlotValid(n)) return false;
  std::memset(out, 0, MaskBufferSize);
  for (int i = 0; i < MaskArrayEntries; ++i) out[i] = i != n ? 1 : 0;
  return true;
}

void BuildClearMasks(uint8_t out[MaskBufferSize]) { std::memset(out, 0, MaskBufferSize); }

// Only the first 64 entries are inverted; the upper 64 bytes stay 0 instead of becoming masked.
void BuildInvertMasks(const uint8_t maskArray[MaskArrayEntries], uint8_t out[MaskBufferSize]) {
  std::memset(out, 0, MaskBufferSize);
  for (int i = 0; i < MaskArrayEntries; ++i) out[i] = Flipped(maskArray[i]);
}

int CountMasked(const uint8_t maskArray[MaskArrayEntries]) {
  int count = 0;
  for (int i = 0; i < MaskArrayEntries; ++i) count += maskArray[i] != 0;
  return count;
}

bool BuildPathBuffer(const char16_t* name, size_t length, uint8_t out[PathBufferSize]) {
  // At most 255 units pass, which leaves the last unit zero as the terminator.
  if (length == 0 || length >= static_cast<size_t>(PathBufferUnits)) return false;
  std::memset(out, 0, PathBufferSize);
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  return true;
}
