/*
 * Checks that drawing through a zoomed surface gives the plain picture with each pixel turned into
 * a z x z block, and that mouse and window positions convert correctly between window and display
 * pixels. The drawing tests issue the same calls twice, once on a plain canvas and once on a
 * larger canvas whose sheets were enlarged beforehand, then compare the second with the first
 * blown up by Blocks. The input tests send window points through LogicalPoint before the hit
 * tests, while docking and dragging work out their origins in window pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/window_logic.h"
#include "panels/background.h"
#include "panels/buttons.h"
#include "controls/commands.h"
#include "gfx/zoom_surface.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

constexpr uint32_t kBackground = 0x0A0B0C;
// Puts a pixel's own position in its colour, so a copy from the wrong place shows up: (3, 2) gives
// 0x800203. Coordinates must stay below 256 to keep the codes distinct, and bit 23 keeps them
// apart from kBackground.
uint32_t Coded(int x, int y) { return 0x800000u | uint32_t(y) << 8 | uint32_t(x); }

// What the zoomed window must show: every pixel of the plain picture as a
// z x z block.
std::vector<uint32_t> Blocks(const PixelCanvas& plain, int z) {
  std::vector<uint32_t> out(plain.pixels.size() * size_t(z) * size_t(z));
  const int w = plain.width * z;
  // Integer division maps each z x z group to one source pixel: at z = 2, output (3, 1) takes
  // plain pixel (1, 0).
  for (int y = 0; y < plain.height * z; ++y)
    for (int x = 0; x < w; ++x) out[size_t(y) * w + x] = plain.pixels[size_t(y / z) * plain.width + x / z];
  return out;
}

TEST(ZoomSurface, SheetsAreEnlargedPixelByPixel) {
  PixelSheet plain;
  plain.width = 5, plain.height = 3;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) plain.pixels.push_back(Coded(x, y));
  // Zoom 1 must give an exact copy, and at zoom 4 the last pixel (19, 11) must still read plain
  // pixel (4, 2).
  for (int z : {1, 2, 3, 4}) {
    PixelSheet big;
    ScalePixelSheet(plain, z, &big);
    ASSERT_EQ(big.width, 5 * z);
    ASSERT_EQ(big.height, 3 * z);
    for (int y = 0; y < big.height; ++y)
      for (int x = 0; x < big.width; ++x) ASSERT_EQ(big.pixels[size_t(y) * big.width + x], Coded(x / z, y / z)) << z;
  }
}

TEST(ZoomSurface, OneIsTheWrappedSurfaceItself) {
  PixelCanvas canvas;
  const Surface inner = PixelSurface(&canvas);
  ZoomSurface z;
  // These zooms must hand back the inner surface with the same operations and context, so drawing
  // goes straight to the canvas without enlargement.
  for (int zoom : {1, 0, 5}) {
    const Surface s = ZoomedSurface(&z, inner, zoom);
    EXPECT_EQ(s.ops, inner.ops);
    EXPECT_EQ(s.ctx, inner.ctx);
  }
}

// Every operation, clipped ones included, becomes exactly its blocks.
TEST(ZoomSurface, EveryCallBecomesItsBlocks) {
  // Fills ignore sx and sy, and pixels ignore w and h too. With a 10 x 8 canvas and a 6 x 5 sheet,
  // the cases cross each canvas edge, start copies before the sheet or run past its end, use empty
  // and negative sizes, and put pixels just inside and just outside the borders.
  struct Op {
    char kind;  // c copy, f fill, p pixel
    int x, y, w, h, sx, sy;
  } ops[] = {
      {'c', 2, 1, 3, 2, 1, 1},    {'c', -2, -1, 4, 4, 0, 0},   {'c', 8, 6, 6, 5, 0, 0},
      {'c', 1, 1, 6, 5, -2, -3},  {'c', 0, 0, 9, 9, 3, 2},     {'c', 0, 0, 0, 3, 0, 0},
      {'c', 0, 0, 3, -1, 0, 0},   {'c', -100, -100, 3, 3, 0, 0},
      {'f', -3, 6, 5, 10, 0, 0},  {'f', 4, 0, 0, 3, 0, 0},     {'f', 9, 7, 4, 4, 0, 0},
      {'f', 2, 2, -1, 2, 0, 0},   {'f', 3, 1, 2, 5, 0, 0},
      {'p', 9, 0, 0, 0, 0, 0},    {'p', 10, 0, 0, 0, 0, 0},    {'p', -1, 3, 0, 0, 0, 0},
      {'p', 0, 7, 0, 0, 0, 0},    {'p', 4, 8, 0, 0, 0, 0},
  };
  PixelSheet sheet;
  sheet.width = 6, sheet.height = 5;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) sheet.pixels.push_back(Coded(x, y));
  for (int z : {2, 3}) {
    // The zoomed surface copies from the sheet of the canvas it wraps, so that sheet must already
    // be enlarged by the same z.
    PixelSheet bigSheet;
    ScalePixelSheet(sheet, z, &bigSheet);
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << "zoom " << z << " " << op.kind << " " << op.x << "," << op.y << " " << op.w
                                      << "x" << op.h << " from " << op.sx << "," << op.sy);
      // Fresh canvases for each case keep one operation's pixels and counters out of the next
      // comparison.
      PixelCanvas plain, big;
      InitCanvas(&plain, 10, 8, kBackground);
      InitCanvas(&big, 10 * z, 8 * z, kBackground);
      plain.sheets[SheetAnimation] = &sheet;
      big.sheets[SheetAnimation] = &bigSheet;
      ZoomSurface zs;
      const Surface surfaces[2] = {PixelSurface(&plain), ZoomedSurface(&zs, PixelSurface(&big), z)};
      for (const Surface& s : surfaces) {
        SurfaceSelect(s, SheetAnimation);
        if (op.kind == 'c') SurfaceCopy(s, op.x, op.y, op.w, op.h, op.sx, op.sy);
        if (op.kind == 'f') SurfaceFill(s, op.x, op.y, op.w, op.h, 0x00FF00);
        if (op.kind == 'p') SurfacePixel(s, op.x, op.y, 0xFF0000);
      }
      EXPECT_EQ(big.pixels, Blocks(plain, z));
      // A pixel is one fill of its block, not z x z pixels.
      EXPECT_EQ(big.pixelsSet, 0u);
      // The totals match if no call was dropped or split: a pixel counted in pixelsSet on the
      // plain side turns up as one fill on the zoomed side.
      EXPECT_EQ(big.copies + big.fills, plain.copies + plain.fills + plain.pixelsSet);
    }
  }
}

// The whole display (background, buttons, two frames of a busy player) drawn
// zoomed equals the plain picture blown up.
class ZoomedFrameTest : public DisplayTest {};

TEST_F(ZoomedFrameTest, WholeDisplayIsThePlainPictureBlownUp) {
  for (int i = 0; i < 32; ++i) {
    run.Snapshot.KindArray[i] = uint8_t(i % 4);
    run.Snapshot.ChannelNoArray[i] = uint8_t(i);
    run.Snapshot.MaskArray[i] = uint8_t(i % 5 == 0);
    // Channels 2, 5, 8 and so on get no sound values here, so such rows lie between the playing
    // ones.
    if (i % 3 == 2) continue;
    // Channel 3 gets 2 * 3 + 10 = 16 here, the note that draw puts back at its end.
    Sound(i, i % 7 == 0 ? 96 : 2 * i + 10);
    Set16(i, FBar, 5 * i);
    Set8(i, FPan, uint8_t(8 * i));
    Set8(i, FVolume, uint8_t(3 * i));
    Set8(i, FKeyOn, 1);
  }
  run.Snapshot.Header[HdrTempo] = 133;
  run.Snapshot.Header[HdrElapsedTime] = 12345;
  run.Snapshot.Header[HdrTotalClockCount] = 900;
  run.Snapshot.Header[HdrClockCount] = 300;
  run.Snapshot.Header[HdrStatusFlags] = StatusPlaying;

  // Runs once for the plain canvas and once per zoom on the same run object, so what a previous
  // pass left in it has to be reset first.
  auto draw = [&](const Surface& s) {
    // The same start for both pictures: caches, history and meters.
    std::memset(run.Display.RowCaches, 0, sizeof run.Display.RowCaches);
    std::memset(&run.Display.Panel.Cache, 0, sizeof run.Display.Panel.Cache);
    run.Display.FrameCounter = 0;
    run.Display.Panel.AnimationFrame = 0;
    run.Display.Panel.AnimationCountdown = 1;
    run.Display.Panel.PendingAnimationFrame = -1;
    SetUnits(2);
    PaintBackground(s, run.Layout.UnitCount.load());
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    RedrawAllButtonsOn(s, &run.ButtonBar);
    DrawFrame(run, s, run.Snapshot);
    Set8(3, FNote, 40);  // a change between the frames
    // This frame starts from the caches the first one left, so drawing over an earlier frame is
    // compared as well.
    DrawFrame(run, s, run.Snapshot);
    // Puts back the note channel 3 started with, so the next pass draws the same first frame.
    Set8(3, FNote, 16);
  };
  PixelCanvas plain;
  // Both canvases start filled with Untouched, so a pixel that one drawing writes and the other
  // misses also makes them differ.
  InitCanvas(&plain, WindowWidthFor(2), WindowHeight, Untouched);
  const PixelSheet* sheets = SyntheticSheets();
  for (int s = 0; s < SheetCount; ++s) plain.sheets[s] = &sheets[s];
  draw(PixelSurface(&plain));

  for (int z : {2, 3}) {
    SCOPED_TRACE(z);
    PixelSheet big[SheetCount];
    PixelCanvas zoomed;
    InitCanvas(&zoomed, z * WindowWidthFor(2), z * WindowHeight, Untouched);
    for (int s = 0; s < SheetCount; ++s) {
      ScalePixelSheet(sheets[s], z, &big[s]);
      zoomed.sheets[s] = &big[s];
    }
    ZoomSurface zs;
    draw(ZoomedSurface(&zs, PixelSurface(&zoomed), z));
    // Compared as a plain condition, so a failure does not print the contents of the pixel
    // vectors.
    EXPECT_TRUE(zoomed.pixels == Blocks(plain, z));
  }
}

// Mouse points of the zoomed window reach the hit tests as display pixels.
class ZoomedInputTest : public DisplayTest {};

TEST_F(ZoomedInputTest, HitTestsDragAndCornerAtZoomTwoAndThree) {
  SetUnits(2);
  SetFlags(5, ChannelInUse);  // row 5: x 9..335, y 194..228
  // In button and channel, -1 means that nothing is hit. Neighbouring points straddle an edge: at
  // zoom 2, x 1367 is display column 683, the last of the strip, and 1368 is 684, outside it.
  struct Case {
    int zoom, x, y;  // window pixels
    int button, channel;
    bool drag, corner;
  } cases[] = {
      // close covers display x 865..904, y 1..12, minimise touches it on the left
      {2, 1730, 2, 0, -1, false, false},  {2, 1729, 2, 1, -1, false, false}, {2, 1809, 25, 0, -1, false, false},
      {2, 1810, 25, -1, -1, false, false}, {2, 1809, 26, -1, -1, false, false},
      {3, 2595, 3, 0, -1, false, false},  {3, 2594, 3, 1, -1, false, false}, {3, 2714, 38, 0, -1, false, false},
      {3, 2715, 20, -1, -1, false, false},
      // play: display x 697..749, y 75..90
      {2, 1394, 150, 5, -1, false, false}, {3, 2247, 272, 5, -1, false, false}, {3, 2250, 273, -1, -1, false, false},
      // row 5 of the first unit
      {2, 18, 388, -1, 5, false, false},  {2, 17, 388, -1, -1, false, false}, {2, 671, 457, -1, 5, false, false},
      {2, 672, 457, -1, -1, false, false}, {3, 27, 582, -1, 5, false, false}, {3, 1007, 686, -1, 5, false, false},
      {3, 1008, 686, -1, -1, false, false}, {3, 27, 581, -1, -1, false, false},
      // drag strip: display y 0..17 over x 0..683; corner box 0..17 x 0..17
      {2, 0, 0, -1, -1, true, true},      {2, 35, 35, -1, -1, true, true},    {2, 36, 35, -1, -1, true, false},
      {2, 100, 36, -1, -1, false, false}, {2, 1367, 10, -1, -1, true, false}, {2, 1368, 10, -1, -1, false, false},
      {3, 2051, 53, -1, -1, true, false}, {3, 2052, 53, -1, -1, false, false}, {3, 53, 53, -1, -1, true, true},
      {3, 54, 54, -1, -1, false, false},
      // just left of or above the window: never the corner or the strip
      {2, -1, 0, -1, -1, false, false},   {2, 0, -1, -1, -1, false, false},   {3, -2, 5, -1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << c.x << "," << c.y);
    // LogicalPoint has to round down, not towards zero: with plain integer division -1 / 2 would
    // be 0, and a point left of the window would hit the corner box.
    const Point32 at = LogicalPoint(Point32{c.x, c.y}, c.zoom);
    EXPECT_EQ(HitTestButton(run.ButtonBar, at.x, at.y), c.button);
    EXPECT_EQ(HitTestChannel(run.Snapshot, run.Layout.UnitCount.load(), at.x, at.y), c.channel);
    EXPECT_EQ(DragStartsAt(run.Layout.DragStrip, at.x, at.y, CaptureHeldByNone), c.drag);
    EXPECT_EQ(RectContains(CornerBox, at.x, at.y), c.corner);
  }
}

TEST(ZoomedWindow, DockingUsesTheZoomedSize) {
  // The last two fields are the expected origin. On the 2560-wide screen with 2 units, position 5
  // gives x 728 and position 1 gives half of it, 364: flush right against centred. A window wider
  // than the screen gets x 0, but one taller than the screen may get a negative y such as -320,
  // which keeps its bottom edge in view.
  struct Case {
    int zoom, sw, sh, units, position, x, y;
  } cases[] = {
      {2, 2560, 1600, 1, 4, 706, 200},  {2, 2560, 1600, 2, 5, 728, 200}, {2, 2560, 1600, 2, 0, 20, 20},
      {2, 2560, 1600, 2, 1, 364, 20},   {3, 3840, 2160, 2, 2, 1092, 20}, {3, 3840, 2160, 4, 5, 0, 60},
      {3, 3840, 2160, 1, 3, 20, 60},    {2, 1920, 1080, 2, 4, 44, -320}, {2, 1920, 1080, 4, 2, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " " << c.sw << "x" << c.sh << " units " << c.units
                                    << " position " << c.position);
    const Point32 p = DockOrigin(c.sw, c.sh, ZoomedWindowWidth(c.units, c.zoom), c.position, ZoomedWindowHeight(c.zoom));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// The anchor is kept in window pixels: the grabbed window pixel stays under
// the cursor, not just its block.
TEST(ZoomedWindow, DragKeepsTheGrabbedWindowPixelUnderTheCursor) {
  struct Case {
    int zoom;
    Point32 press, cursor, origin;
  } cases[] = {
      {2, {301, 35}, {1000, 500}, {699, 465}},
      {3, {1, 2}, {10, 10}, {9, 8}},
      {3, {2050, 53}, {2000, 40}, {-50, -13}},
  };
  for (const Case& c : cases) {
    const Point32 at = LogicalPoint(c.press, c.zoom);
    // Each press must lie in the drag strip of 684 x 18 display pixels: (2050, 53) at zoom 3 is
    // (683, 17), its last pixel.
    ASSERT_TRUE(RectContains(ClientRect{0, 0, 684, 18}, at.x, at.y));
    MainWindowState state{};
    // The origin is cursor minus anchor, 1000 - 301 = 699 in the first case. An anchor kept as
    // display pixel 150 and scaled back to 300 would give 700, one pixel off.
    state.DragAnchor = c.press;
    const Point32 o = DragOrigin(state, c.cursor);
    EXPECT_EQ(o.x, c.origin.x);
    EXPECT_EQ(o.y, c.origin.y);
  }
}

}  // namespace
