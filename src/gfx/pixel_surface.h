// An image in memory that implements the surface seam: the reference renderer
// and the unit tests draw on it exactly what the window shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/palette.h"
#include "gfx/surface.h"

struct PixelSheet {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00BBGGRR, top row first
};

struct PixelCanvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00BBGGRR, top row first
  const PixelSheet* sheets[SheetCount] = {};
  int selected = -1;
  // Calls made through the seam, for tests that count drawing work.
  uint32_t selects = 0, copies = 0, fills = 0, pixelsSet = 0, stripes = 0;
};

void InitCanvas(PixelCanvas* canvas, int width, int height, uint32_t colour = 0);
Surface PixelSurface(PixelCanvas* canvas);
// Converts a packed DIB (palette or 24/32-bit, either row order) into a
// sheet; false if the DIB is malformed.
bool PixelSheetFromDib(const uint8_t* dib, size_t size, PixelSheet* out);
// Decodes the five built-in sheets and the button sheet in the colours of
// `palette`; false if any fails.
bool LoadPixelSheets(PixelSheet out[SheetCount], const Palette& palette = ClassicPalette());
