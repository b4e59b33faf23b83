// A small PNG writer for RGB images (stored deflate blocks, no zlib): the
// reference renderer and the sheet tools write their pictures with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `pixels` are 0x00BBGGRR, top row first, width x height of them.
std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* pixels);
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);
