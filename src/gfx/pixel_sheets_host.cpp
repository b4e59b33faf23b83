// The host's sources for the pixel surface: the built-in blocks decoded, and
// the button sheet that the Win32 program carries as a resource.
#include <vector>

#include "gfx/decoder.h"
#include "gfx/pixel_surface.h"
#include "gfx/sheet_palette.h"
#include "gfx/sheets.h"

bool LoadPixelSheets(PixelSheet out[SheetCount], const Palette& palette) {
  bool ok = true;
  for (int sheet = SheetUnitPanel; sheet <= SheetSmallGlyphs; ++sheet) {
    uint32_t size = 0;
    const uint8_t* block = CompressedSheetBlock(sheet, &size);
    int error = 0;
    uint32_t decodedSize = 0;
    uint8_t* dib = block ? DecodeCompressedImage(block, size, &error, &decodedSize) : nullptr;
    if (dib) PaintSheetPalette(sheet, dib, decodedSize, palette);
    if (!dib || !PixelSheetFromDib(dib, decodedSize, &out[sheet])) ok = false;
    ReleaseDecodedImage(dib);
  }
  uint32_t size = 0;
  const uint8_t* built = ButtonSheetDib(&size);
  std::vector<uint8_t> dib(built, built + (built ? size : 0));
  PaintSheetPalette(SheetButton, dib.data(), dib.size(), palette);
  if (dib.empty() || !PixelSheetFromDib(dib.data(), dib.size(), &out[SheetButton])) ok = false;
  return ok;
}
