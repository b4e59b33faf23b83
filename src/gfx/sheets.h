// The built-in sheet data, defined by the generated files under
// assets/generated (written by tools/sheetgen).
#pragma once
#include <cstdint>

// The compressed block of one of the five compressed sheets
// (SheetUnitPanel..SheetSmallGlyphs); `size` receives its length in bytes.
// Returns nullptr for any other sheet.
const uint8_t* CompressedSheetBlock(int sheet, uint32_t* size);

// The button sheet as a packed DIB. Host build only: the Win32 program
// carries it as bitmap resource 106.
const uint8_t* ButtonSheetDib(uint32_t* size);
