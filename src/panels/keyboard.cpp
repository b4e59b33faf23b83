/*
 * Supplies the key sprites and marker colour of a colouring. The alternate one is derived from the
 * normal table by moving both source columns 70 pixels right; sizes and key offsets stay.
 */
#include "panels/keyboard.h"

namespace {

constexpr int AlternateSpriteShift = 70;

constexpr KeyboardColouring Normal = {
    {
        {1, 36, 4, 17, 0},  {4, 54, 3, 10, 3},  {6, 41, 4, 17, 5},  {4, 54, 3, 10, 8},
        {11, 46, 4, 17, 10}, {1, 36, 4, 17, 15}, {4, 54, 3, 10, 18}, {6, 41, 4, 17, 20},
        {4, 54, 3, 10, 23}, {6, 41, 4, 17, 25}, {4, 54, 3, 10, 28}, {11, 46, 4, 17, 30},
    },
    1,
    RolePitchMarker,
};

}  // namespace

int32_t LitKindShift(int kind) {
  constexpr int32_t Shifts[4] = {0, 0, 140, 175};  // a channel of no kind lights as FM
  // The mask keeps the index within the table: kind 5 reads entry 1.
  return Shifts[kind & 3];
}

KeyboardColouring KeyboardColouringFor(bool alternate) {
  KeyboardColouring k = Normal;
  if (!alternate) return k;
  k.StripSourceX = 71;
  k.PitchMarker = RolePitchMarkerAlt;
  for (KeySpriteEntry& e : k.KeySpriteTable) {
    e.NormalX += AlternateSpriteShift;
    e.LitX += AlternateSpriteShift;
  }
  return k;
}
