// Geometry of the display: row and meter origins, background, key sprites,
// and the cache reset.
#pragma once
#include <cstdint>
#include "app/shell_state.h"
#include "gfx/surface.h"

struct KeySpriteEntry {
  int32_t NormalX, LitX, Width, Height, OffsetX;
};
extern KeySpriteEntry KeySpriteTable[12];
extern int32_t StripSourceX;
extern uint32_t PitchMarkerColour;
extern ClientRect DragStrip;

void LayoutUnits();                       // rows, meters, PlaceButtons, DragStrip
void PaintBackground(const Surface& s);   // unit panels then the status panel
void ResetDisplayCaches();
void UseAlternateKeyboard(bool on);
