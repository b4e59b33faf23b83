// The keyboard strips' colouring: the key sprites, the strip's source in the
// small-glyph sheet and the pitch marker's colour, normal or alternate (/c).
#pragma once
#include <cstdint>

#include "base/palette.h"

struct KeySpriteEntry {
  int32_t NormalX, LitX, Width, Height, OffsetX;
};
// Chosen when a run starts; read by the frames.
struct KeyboardColouring {
  KeySpriteEntry KeySpriteTable[12];
  int32_t StripSourceX;
  ColourRole PitchMarker;
};

// How far right of LitX the lit keys of a kind (0..3) lie in the sheet: each
// kind has its own lit octave picture, so a palette can tell them apart.
int32_t LitKindShift(int kind);

// The alternate colouring when `alternate`, else the normal one.
KeyboardColouring KeyboardColouringFor(bool alternate);
