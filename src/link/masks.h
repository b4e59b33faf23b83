// Mask sets and the path buffer sent to the player. Each builder starts from
// zero bytes; only channels 0..63 exist on this side.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MaskBufferSize = 128;
constexpr int MaskArrayEntries = 64;
constexpr int PathBufferUnits = 256;  // terminator included
constexpr int PathBufferSize = 2 * PathBufferUnits;

// False (and `out` untouched) for a slot outside 0..127.
bool BuildToggleMask(const uint8_t maskArray[MaskArrayEntries], int32_t n, uint8_t out[MaskBufferSize]);
bool BuildMaskOthers(int32_t n, uint8_t out[MaskBufferSize]);
void BuildClearMasks(uint8_t out[MaskBufferSize]);
void BuildInvertMasks(const uint8_t maskArray[MaskArrayEntries], uint8_t out[MaskBufferSize]);
// Entries of the mask array that are not 0.
int CountMasked(const uint8_t maskArray[MaskArrayEntries]);

// Writes `length` UTF-16 units and a terminator as little-endian bytes into
// the 512-byte buffer, the rest zero. False (nothing written) when the name is
// empty or it and its terminator do not fit in 256 units: a cut path would
// name another file.
bool BuildPathBuffer(const char16_t* name, size_t length, uint8_t out[PathBufferSize]);
