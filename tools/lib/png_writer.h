// PNG files of RGB images for the reference renderer and the sheet tools.
// The host build writes them with libpng; the Windows build of the
// renderer, for which Debian has no libpng, deflates them with the zlib it
// already carries for recordings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `pixels` are 0x00BBGGRR, top row first, width x height of them.
std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* pixels);
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);
