// The built-in sheets in the colours of a palette: each palette entry of a
// decoded sheet made again from its recipe. Done once when a sheet is
// loaded, never per frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/palette.h"

// An entry whose roles all keep their classic colours in `palette` stays as
// painted, to the bit; the others become the sum of their terms. A DIB that
// is not `sheet`'s is left alone.
void PaintSheetPalette(int sheet, uint8_t* dib, size_t size, const Palette& palette);
// The colour entry `entry` of `sheet` takes in `palette` (0x00BBGGRR), from
// its recipe alone; false when it has none.
bool RecipeColour(int sheet, int entry, const Palette& palette, uint32_t* colour);
