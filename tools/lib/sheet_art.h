// The artwork: draws each sprite sheet as a packed DIB (BITMAPINFOHEADER,
// palette, bottom-up rows) and the program icon as an .ico file image.
#pragma once
#include <cstdint>
#include <vector>
#include "gfx/surface.h"

std::vector<uint8_t> DrawSheetDib(int sheet);  // SheetId
std::vector<uint8_t> DrawIconFile();           // 96, 48, 32, 16 px, 32 bpp
