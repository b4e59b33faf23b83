// The nine buttons of the status panel.
#pragma once
#include <cstdint>
#include "gfx/surface.h"

constexpr int ButtonCount = 9;
struct ButtonEntry {
  int32_t SourceX, SourceY, Width, Height;
  int32_t DestX, DestY;
  int32_t PanelOffset, Top;
  int32_t HitLeft, HitTop, HitRight, HitBottom;
  int32_t CommandId;
  void* Sheet;  // the ButtonImage device bitmap (Win32); unused on the pixel surface
};
extern ButtonEntry Buttons[ButtonCount];
extern int32_t HoverButton;

void PlaceButtons(int32_t units);
int HitTestButton(int32_t x, int32_t y);
// Draws button `index` in `state` (0 normal, 1 hover, 2 pressed) from the
// ButtonImage sheet; the surface form serves the reference renderer.
void DrawButtonOn(const Surface& s, int index, int state);
void RedrawAllButtonsOn(const Surface& s);
