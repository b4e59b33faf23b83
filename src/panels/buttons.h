// The nine buttons of the status panel.
#pragma once
#include <cstdint>
#include "gfx/surface.h"

constexpr int ButtonCount = 9;
// ButtonImage holds each button's three states one under the other.
constexpr int ButtonStateRowPitch = 16;
struct ButtonEntry {
  int32_t SourceX, SourceY, Width, Height;
  int32_t DestX, DestY;
  int32_t PanelOffset, Top;
  int32_t HitLeft, HitTop, HitRight, HitBottom;
  int32_t CommandId;
};
// Placed by PlaceButtons (main thread); HoverButton follows the mouse.
struct ButtonBarState {
  ButtonEntry Buttons[ButtonCount];
  int32_t HoverButton;
};

// The buttons as a run begins: not placed yet, none lit.
ButtonBarState InitialButtonBar();
// No button is lit (a repaint drew them all normal, or a run begins).
inline void ForgetHoverButton(ButtonBarState* bar) { bar->HoverButton = -1; }

void PlaceButtons(ButtonBarState* bar, int32_t units);
int HitTestButton(const ButtonBarState& bar, int32_t x, int32_t y);
// Draws button `index` in `state` (0 normal, 1 hover, 2 pressed) from the
// ButtonImage sheet.
void DrawButtonOn(const Surface& s, const ButtonBarState& bar, int index, int state);
void RedrawAllButtonsOn(const Surface& s, ButtonBarState* bar);

enum ButtonState { ButtonNormal = 0, ButtonHover = 1, ButtonPressed = 2 };
enum CaptureChange { CaptureKeep = 0, CaptureTake = 1, CaptureRelease = 2 };

// What one mouse event asks of the platform, in this order: the draws, the
// capture change, then the posted command (0 for none). HoverButton is
// already updated when these return.
struct ButtonAction {
  int DrawCount;
  struct {
    int Index, State;
  } Draws[2];
  int Capture;
  int32_t PostCommand;
};
// Mouse move while no drag is under way.
ButtonAction ButtonHoverAt(ButtonBarState* bar, int32_t x, int32_t y);
// Left press or left double-click.
ButtonAction ButtonPressAt(ButtonBarState* bar, int32_t x, int32_t y);
// Left release that does not end a drag.
ButtonAction ButtonReleaseAt(ButtonBarState* bar, int32_t x, int32_t y);
