/*
 * Pairs each sheet id with its paint routine and packing arguments; an id without a case yields an
 * empty SheetDib, so DrawSheetDib then returns its default dib.
 */
#include "sheet_art.h"

SheetDib DrawSheet(int sheet) {
  switch (sheet) {
    case SheetUnitPanel: return PackDib(PaintUnitPanel(), 8, 136);
    case SheetStatusPanel: return PackDib(PaintStatusPanel(), 8, 256);
    case SheetAnimation: return PackDib(PaintAnimation(), 8, 128);
    case SheetLargeDigits: return PackDib(PaintLargeDigits(), 4, 16);
    case SheetSmallGlyphs: return PackDib(PaintSmallGlyphs(), 8, 256);
    case SheetButton: return PackDib(PaintButtons(), 8, 256);
  }
  return {};
}

std::vector<uint8_t> DrawSheetDib(int sheet) { return DrawSheet(sheet).dib; }
