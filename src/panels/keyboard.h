// The keyboard strips' colouring: the key sprites, the strip's source in the
// small-glyph sheet and the pitch marker's colour, normal or alternate (/c).
#pragma once
#include <cstdint>

struct KeySpriteEntry {
  int32_t NormalX, LitX, Width, Height, OffsetX;
};
// Written by UseAlternateKeyboard before the display starts; read by the frames.
struct KeyboardColouring {
  KeySpriteEntry KeySpriteTable[12];
  int32_t StripSourceX;
  uint32_t PitchMarkerColour;
};
extern KeyboardColouring Keyboard;

// The alternate colouring when `on`, else the normal one.
void UseAlternateKeyboard(bool on);
