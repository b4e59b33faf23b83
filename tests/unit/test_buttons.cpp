/*
 * Checks the button bar in three parts: where its buttons lie for one to four units, how mouse
 * moves, presses and releases change its state, and which sheet pixels it copies to a canvas. The
 * fixture places the bar for 2 units before a test body runs, so coordinates assume that layout
 * unless a test places it again. The mouse tests feed a script of steps to one bar whose
 * HoverButton carries over, so what a step should give depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "panels/buttons.h"
#include "gfx/pixel_surface.h"

namespace {

class ButtonsTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a hover left behind by one test cannot reach
  // the next.
  ButtonBarState bar = InitialButtonBar();
  void SetUp() override { PlaceButtons(&bar, 2); }
};

TEST_F(ButtonsTest, HitTestFindsEachButtonAtItsEdges) {
  // The expected value is the button's index, or -1 where none lies. Cases sit on both sides of an
  // edge: button 0 with 2 units takes x 865 to 904, so 905 misses. One unit more or less moves the
  // bar by 342 pixels: 865 becomes 1207 with 3 units and 523 with 1.
  struct Case {
    int units, x, y, expected;
  } cases[] = {
      {2, 865, 1, 0},   {2, 904, 12, 0},  {2, 905, 1, -1}, {2, 865, 13, -1}, {2, 865, 0, -1},
      {2, 864, 1, 1},   {2, 839, 1, 1},   {2, 838, 1, 2},  {2, 787, 1, 3},   {2, 761, 1, 4},
      {2, 760, 1, -1},  {2, 697, 75, 5},  {2, 749, 90, 5}, {2, 750, 75, 6},  {2, 795, 75, 7},
      {2, 849, 90, 8},  {2, 850, 75, 8},  {2, 901, 75, 8}, {2, 902, 75, -1}, {2, 697, 91, -1},
      {3, 1207, 1, 0},  {3, 1246, 12, 0}, {3, 1247, 1, -1}, {3, 1206, 1, 1}, {1, 523, 1, 0},
      {4, 1381, 75, 5}, {4, 1380, 75, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " units at " << c.x << "," << c.y);
    // Placement must follow from the unit count alone and not add to the last position, as one bar
    // goes from 2 units to 3, 1 and 4 here.
    PlaceButtons(&bar, c.units);
    EXPECT_EQ(HitTestButton(bar, c.x, c.y), c.expected);
  }
}

TEST_F(ButtonsTest, PlacementCarriesCommands) {
  // Listed by button index, which is not command order: index 2 carries 1007 and index 5 carries
  // 1002. The mouse tests expect 1000 and 1003 from this same table.
  const int commands[ButtonCount] = {1000, 1001, 1007, 1008, 1006, 1002, 1003, 1004, 1005};
  for (int i = 0; i < ButtonCount; ++i) {
    EXPECT_EQ(bar.Buttons[i].CommandId, commands[i]);
    // This holds because the right edge is exclusive: button 0 spans 905 - 865 = 40 pixels.
    EXPECT_EQ(bar.Buttons[i].HitRight - bar.Buttons[i].HitLeft, bar.Buttons[i].Width);
    EXPECT_EQ(bar.Buttons[i].HitBottom - bar.Buttons[i].HitTop, bar.Buttons[i].Height);
  }
  // Buttons in one line touch without overlapping.
  for (int i = 0; i + 1 < 5; ++i) EXPECT_EQ(bar.Buttons[i + 1].HitRight, bar.Buttons[i].HitLeft);
  // The upper line is numbered from right to left and the lower from left to right, so the sides
  // compared swap: button 5 ends at 750, where button 6 begins.
  EXPECT_EQ(bar.Buttons[5].HitRight, bar.Buttons[6].HitLeft);
}

// One mouse event of a scripted sequence and what the platform must do.
struct Step {
  char event;  // 'm' move, 'p' press, 'r' release
  int x, y;
  std::vector<std::pair<int, int>> draws;  // (index, state)
  int capture;
  // The command id to post, 0 for none.
  int posted;
  int hoverAfter;
};

void RunSteps(ButtonBarState& bar, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " '" << s.event << "' at " << s.x << "," << s.y);
    // An event other than 'm' or 'p' runs as a release.
    ButtonAction a = s.event == 'm'   ? ButtonHoverAt(&bar, s.x, s.y)
                     : s.event == 'p' ? ButtonPressAt(&bar, s.x, s.y)
                                      : ButtonReleaseAt(&bar, s.x, s.y);
    std::vector<std::pair<int, int>> draws;
    for (int d = 0; d < a.DrawCount; ++d) draws.emplace_back(a.Draws[d].Index, a.Draws[d].State);
    // Comparing the whole list also catches an extra redraw or a changed order.
    EXPECT_EQ(draws, s.draws);
    EXPECT_EQ(a.Capture, s.capture);
    EXPECT_EQ(a.PostCommand, s.posted);
    EXPECT_EQ(bar.HoverButton, s.hoverAfter);
  }
}

// With 2 units: play at (697..749, 75..90), stop at (750..794), close at (865..904, 1..12).
TEST_F(ButtonsTest, PressOnPlayMoveOffReleaseElsewherePostsNothing) {
  RunSteps(bar, {
      {'m', 700, 80, {{5, ButtonHover}}, CaptureTake, 0, 5},
      {'p', 700, 80, {{5, ButtonPressed}}, CaptureKeep, 0, 5},
      {'m', 710, 82, {}, CaptureKeep, 0, 5},  // still over it: stays pressed
      {'m', 700, 200, {{5, ButtonNormal}}, CaptureRelease, 0, -1},
      {'r', 700, 200, {}, CaptureKeep, 0, -1},
  });
}

// A release posts the command of the button under the pointer, even when the press began outside
// every button.
TEST_F(ButtonsTest, PressElsewhereReleaseOnStopPostsStop) {
  RunSteps(bar, {
      {'p', 720, 200, {}, CaptureKeep, 0, -1},
      {'m', 760, 80, {{6, ButtonHover}}, CaptureTake, 0, 6},
      {'r', 760, 80, {{6, ButtonHover}}, CaptureKeep, 1003, 6},
  });
}

// x 749 is the last column of button 5 and 750 the first of button 6, so one step leaves and
// enters: the old button is redrawn before the new one. y 91 is one line below both, and a second
// move outside changes nothing more.
TEST_F(ButtonsTest, MovingAcrossButtonsHandsTheLightOn) {
  RunSteps(bar, {
      {'m', 749, 80, {{5, ButtonHover}}, CaptureTake, 0, 5},
      {'m', 750, 80, {{5, ButtonNormal}, {6, ButtonHover}}, CaptureTake, 0, 6},
      {'m', 760, 91, {{6, ButtonNormal}}, CaptureRelease, 0, -1},
      {'m', 760, 92, {}, CaptureKeep, 0, -1},
  });
}

TEST_F(ButtonsTest, DoubleClickPostsTwice) {
  // The platform sends press, release, double-click (handled as a press), release.
  RunSteps(bar, {
      {'p', 870, 5, {{0, ButtonPressed}}, CaptureKeep, 0, 0},
      {'r', 870, 5, {{0, ButtonHover}}, CaptureKeep, 1000, 0},
      {'p', 870, 5, {{0, ButtonPressed}}, CaptureKeep, 0, 0},
      {'r', 870, 5, {{0, ButtonHover}}, CaptureKeep, 1000, 0},
  });
}

TEST_F(ButtonsTest, DrawingCopiesTheStateRowAndRepaintResetsHover) {
  PixelSheet sheet;
  sheet.width = 352;
  sheet.height = 48;
  sheet.pixels.resize(352 * 48);
  // Each sheet pixel stores its own position, so a copied pixel tells where it came from. x stays
  // below 4096 and fits the low 12 bits; the largest value is far below the 0xABCDEF background.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 352; ++x) sheet.pixels[y * 352 + x] = static_cast<uint32_t>((y << 12) | x);
  PixelCanvas canvas;
  InitCanvas(&canvas, 916, 700, 0xABCDEF);
  canvas.sheets[SheetButton] = &sheet;
  Surface s = PixelSurface(&canvas);

  for (int state = 0; state < 3; ++state) {
    DrawButtonOn(s, bar, 8, state);  // fade: source x 299, 53 x 16 at (849, 75)
    EXPECT_EQ(canvas.pixels[75 * 916 + 849], static_cast<uint32_t>(((16 * state) << 12) | 299));
    EXPECT_EQ(canvas.pixels[90 * 916 + 901], static_cast<uint32_t>(((16 * state + 15) << 12) | 351));
    EXPECT_EQ(canvas.pixels[91 * 916 + 849], 0xABCDEFu);
    EXPECT_EQ(canvas.pixels[75 * 916 + 902], 0xABCDEFu);
  }
  DrawButtonOn(s, bar, 0, ButtonPressed);  // a 12-line button takes the top 12 lines of its row
  EXPECT_EQ(canvas.pixels[12 * 916 + 865], static_cast<uint32_t>((43 << 12) | 52));
  EXPECT_EQ(canvas.pixels[13 * 916 + 865], 0xABCDEFu);

  // Indexes outside the bar must copy nothing; -1 is also what the hit test gives for no button.
  const uint32_t copies = canvas.copies;
  DrawButtonOn(s, bar, 9, 0);
  DrawButtonOn(s, bar, -1, 0);
  EXPECT_EQ(canvas.copies, copies);

  bar.HoverButton = 4;
  RedrawAllButtonsOn(s, &bar);
  EXPECT_EQ(bar.HoverButton, -1);
  EXPECT_EQ(canvas.copies, copies + ButtonCount);
  for (int i = 0; i < ButtonCount; ++i)
    EXPECT_EQ(canvas.pixels[bar.Buttons[i].DestY * 916 + bar.Buttons[i].DestX],
              static_cast<uint32_t>(bar.Buttons[i].SourceX));
}

}  // namespace
