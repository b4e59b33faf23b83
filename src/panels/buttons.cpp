/*
 * Keeps the places, hit boxes and lit state of the status panel's buttons. InitialButtonBar leaves
 * the hit boxes empty, so no point hits a button until PlaceButtons has run, and it must run again
 * when the unit count changes. The mouse functions draw nothing themselves: they update
 * HoverButton and return what the caller has to carry out.
 */
#include "panels/buttons.h"

#include "base/command_ids.h"
#include "base/geometry.h"

namespace {

struct ButtonSpec {
  int32_t sourceX, width, height, panelOffset, top;
  uint32_t commandId;
};
// Index order is the hit-test order.
constexpr ButtonSpec Specs[ButtonCount] = {
    {52, 40, 12, 181, 1, CmdClose},   // close
    {26, 26, 12, 155, 1, CmdMinimise},   // minimise
    {118, 26, 12, 129, 1, CmdUnitMore},  // one unit more
    {92, 26, 12, 103, 1, CmdUnitFewer},   // one unit fewer
    {0, 26, 12, 77, 1, CmdAboutMenu},     // About menu
    {144, 53, 16, 13, 75, CmdPlayButton},  // play
    {198, 45, 16, 66, 75, CmdStopButton},  // stop
    {244, 54, 16, 111, 75, CmdPauseButton}, // pause
    {299, 53, 16, 165, 75, CmdFadeButton}, // fade
};

constexpr ButtonEntry EntryFor(const ButtonSpec& s) {
  return ButtonEntry{s.sourceX, 0, s.width, s.height, 0, 0, s.panelOffset, s.top, 0, 0, 0, 0, int32_t(s.commandId)};
}

}  // namespace

ButtonBarState InitialButtonBar() {
  ButtonBarState bar;
  for (int i = 0; i < ButtonCount; ++i) bar.Buttons[i] = EntryFor(Specs[i]);
  bar.HoverButton = -1;
  return bar;
}

void PlaceButtons(ButtonBarState* bar, int32_t units) {
  const int32_t panelLeft = units * UnitWidth;
  for (ButtonEntry& b : bar->Buttons) {
    b.DestX = panelLeft + b.PanelOffset;
    b.DestY = b.Top;
    b.HitLeft = b.DestX;
    b.HitTop = b.DestY;
    b.HitRight = b.DestX + b.Width;
    b.HitBottom = b.DestY + b.Height;
  }
}

int HitTestButton(const ButtonBarState& bar, int32_t x, int32_t y) {
  for (int i = 0; i < ButtonCount; ++i) {
    const ButtonEntry& b = bar.Buttons[i];
    // The right and bottom edges are exclusive, so neighbours never share a pixel: minimise covers
    // 155 to 180 from the panel's left edge, and 181 already belongs to close.
    if (b.HitLeft <= x && x < b.HitRight && b.HitTop <= y && y < b.HitBottom) return i;
  }
  return -1;
}

void DrawButtonOn(const Surface& s, const ButtonBarState& bar, int index, int state) {
  if (index < 0 || index >= ButtonCount || state < 0 || state > 2) return;
  const ButtonEntry& b = bar.Buttons[index];
  SurfaceSelect(s, SheetButton);
  // The state picks the image by its row: pressed (2) is read 32 pixels below normal.
  SurfaceCopy(s, b.DestX, b.DestY, b.Width, b.Height, b.SourceX, b.SourceY + ButtonStateRowPitch * state);
}

void RedrawAllButtonsOn(const Surface& s, ButtonBarState* bar) {
  for (int i = 0; i < ButtonCount; ++i) DrawButtonOn(s, *bar, i, ButtonNormal);
  // With no button lit, the next mouse move over one draws its hover image again.
  ForgetHoverButton(bar);
}

namespace {

// Does not check for room. Draws holds two entries, which is the most a caller adds: the old
// button back to normal and the new one lit.
void AddDraw(ButtonAction* a, int index, int state) {
  a->Draws[a->DrawCount].Index = index;
  a->Draws[a->DrawCount].State = state;
  ++a->DrawCount;
}

}  // namespace

ButtonAction ButtonHoverAt(ButtonBarState* bar, int32_t x, int32_t y) {
  ButtonAction a = {};
  const int h = HitTestButton(*bar, x, y);
  if (h == -1) {
    // Only the move that leaves a lit button releases the capture; further moves over empty space
    // ask for nothing.
    if (bar->HoverButton != -1) {
      AddDraw(&a, bar->HoverButton, ButtonNormal);
      bar->HoverButton = -1;
      a.Capture = CaptureRelease;
    }
  } else if (h != bar->HoverButton) {
    if (bar->HoverButton != -1) AddDraw(&a, bar->HoverButton, ButtonNormal);
    AddDraw(&a, h, ButtonHover);
    bar->HoverButton = h;
    a.Capture = CaptureTake;
  }
  return a;
}

ButtonAction ButtonPressAt(ButtonBarState* bar, int32_t x, int32_t y) {
  ButtonAction a = {};
  const int h = HitTestButton(*bar, x, y);
  if (h != -1) {
    AddDraw(&a, h, ButtonPressed);
    // A following move within this button then finds it already hovered and leaves the pressed
    // image in place.
    bar->HoverButton = h;
  }
  return a;
}

ButtonAction ButtonReleaseAt(ButtonBarState* bar, int32_t x, int32_t y) {
  ButtonAction a = {};
  const int h = HitTestButton(*bar, x, y);
  if (h != -1) {
    a.PostCommand = bar->Buttons[h].CommandId & 0xFFFF;
    AddDraw(&a, h, ButtonHover);
    // The hover image is already among the draws, so the next move over the same button adds none.
    bar->HoverButton = h;
  }
  return a;
}
