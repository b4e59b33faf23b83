// The artwork: draws each sprite sheet as a packed DIB (BITMAPINFOHEADER,
// palette, bottom-up rows) with the recipe of each palette entry, and the
// program icon as an .ico file image.
#pragma once
#include <cstdint>
#include <vector>

#include "art_canvas.h"
#include "gfx/surface.h"

SheetDib DrawSheet(int sheet);                 // SheetId
std::vector<uint8_t> DrawSheetDib(int sheet);  // its DIB alone
std::vector<uint8_t> DrawIconFile();           // 96, 48, 32, 16 px, 32 bpp
