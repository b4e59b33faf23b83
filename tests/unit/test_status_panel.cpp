/*
 * Draws the status panel onto a pixel canvas and checks pixels, draw counts and cached state frame
 * by frame. A test sets snapshot header words or display state, calls Panel() for one frame and
 * compares regions with the same glyphs drawn alone on a blank canvas. The panel remembers what it
 * has shown, so two calls work together: Clear() blanks the canvas but leaves that memory, which
 * exposes what the next frame redraws, while ResetDisplayCaches() makes the next frame draw its
 * values afresh. Cases that share a fixture need both calls between them.
 */
#include "panels/status_panel.h"

#include <functional>
#include <vector>

#include "gfx/glyphs.h"
#include "link/command_channel.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

constexpr int X0 = 342;  // one unit

class StatusPanelTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  }
  // The panel's part of one frame: run.Display.FrameCounter has already moved on.
  void Panel() {
    // The counter moves before the pass is built, because the pause blink is timed by the value
    // the pass carries.
    ++run.Display.FrameCounter;
    SurfaceSelect(surface, SheetLargeDigits);
    const StatusPass pass{run.Display.SoundingCounts, run.Display.FrameCounter, run.Timing.AnimationDelay,
                          run.Player.VersionText, &run.Colours};
    DrawStatusPanel(surface, &run.Display.Panel, pass, X0, 100, run.Snapshot);
  }
  void SetHeader(int word, uint32_t v) { run.Snapshot.Header[word] = v; }

  // The region must hold what `draw` alone puts there on a blank canvas.
  void ExpectDrawnLike(int x, int y, int w, int h, int sheet, const std::function<void(const Surface&)>& draw) {
    // The reference canvas shares the sheets and has the same size, so both are compared at equal
    // coordinates. Pixels the glyphs leave alone must be Untouched too, so a neighbour reaching
    // into the region counts as wrong.
    PixelCanvas ref;
    InitCanvas(&ref, canvas.width, canvas.height, Untouched);
    for (int s = 0; s < SheetCount; ++s) ref.sheets[s] = canvas.sheets[s];
    Surface rs = PixelSurface(&ref);
    SurfaceSelect(rs, sheet);
    draw(rs);
    int wrong = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (canvas.pixels[size_t(j) * canvas.width + i] != ref.pixels[size_t(j) * ref.width + i]) ++wrong;
    EXPECT_EQ(wrong, 0) << "region at (" << x << "," << y << ")";
  }
  // A large digit is 13 pixels wide, hence 26 for a pair. Pass a smaller width where a later glyph
  // covers the pair's edge.
  void ExpectPair(int x, int y, int value, int width = 26) {
    SCOPED_TRACE(testing::Message() << "pair " << value);
    ExpectDrawnLike(x, y, width, 17, SheetLargeDigits, [&](const Surface& s) { DrawLargeNumber2(s, value, x, y); });
  }
  // Recovers the animation frame from one pixel, or -1 if nothing was drawn there. The bits from
  // 20 up hold 8 plus the sheet, bits 9 to 19 the column in the sheet. Frames are 42 columns wide,
  // so columns 294 to 335 give frame 7.
  int AnimationDrawn() {
    const uint32_t p = At(X0 + 8, 9);
    if (p == Untouched) return -1;
    EXPECT_EQ(p >> 20, uint32_t(8 + SheetAnimation));
    return int((p >> 9) & 0x7FF) / 42;
  }
};

TEST_F(StatusPanelTest, PlayTimeClockTempoAndLoops) {
  // Elapsed time is in hundredths of a second: 12345 is 123.45 s, shown as 2, 3, 45. Minutes stop
  // at 99 while the rest runs on: 9999999 is 1666 min 39.99 s, shown as 99, 39, 99. The clock
  // splits into decimal pairs, but its high part may pass 99. Tempo is read as signed, so
  // 0xFFFFFFFB is -5.
  struct Case {
    uint32_t elapsed, clock, tempo, loops;
    int minutes, seconds, hundredths, high, mid, low, shownLoops;
    uint32_t lamp;
  } cases[] = {
      {12345, 123456, 150, 0, 2, 3, 45, 12, 34, 56, 0, Untouched},
      {600000, 1234567, 0xFFFFFFFBu, 150, 99, 0, 0, 123, 45, 67, 99, 0x808080},
      {9999999, 999999, 1000, 3, 99, 39, 99, 99, 99, 99, 3, 0x808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed << " clock " << c.clock);
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    Clear();
    SetHeader(HdrElapsedTime, c.elapsed);
    SetHeader(HdrClockCount, c.clock);
    SetHeader(HdrTempo, c.tempo);
    SetHeader(HdrLoopCount, c.loops);
    Panel();
    ExpectPair(X0 + 123, 125, c.minutes);
    ExpectPair(X0 + 157, 125, c.seconds);
    ExpectPair(X0 + 193, 125, c.hundredths);
    ExpectDrawnLike(X0 + 149, 125, 8, 17, SheetLargeDigits, [](const Surface& s) { DrawLargeGlyph(s, 10, X0 + 149, 125); });
    ExpectDrawnLike(X0 + 183, 125, 10, 17, SheetLargeDigits, [](const Surface& s) { DrawLargeGlyph(s, 11, X0 + 183, 125); });
    ExpectPair(X0 + 141, 148, c.high);
    ExpectPair(X0 + 167, 148, c.mid);
    ExpectPair(X0 + 193, 148, c.low);
    ExpectDrawnLike(X0 + 180, 171, 39, 17, SheetLargeDigits,
                    [&](const Surface& s) { DrawLargeNumber3(s, int32_t(c.tempo), X0 + 180, 171); });
    ExpectPair(X0 + 193, 194, c.shownLoops);
    // With no loops after a reset the lamp isn't painted at all; its last column is X0 + 217.
    EXPECT_EQ(At(X0 + 199, 65), c.lamp);
    EXPECT_EQ(At(X0 + 217, 69), c.lamp);
    EXPECT_EQ(At(X0 + 218, 69), Untouched);
  }
}

TEST_F(StatusPanelTest, LoopLampGoesOffAndHighCountsDrawOnce) {
  SetHeader(HdrLoopCount, 150);
  Panel();
  Clear();
  SetHeader(HdrLoopCount, 151);  // still shown as 99: nothing to draw
  Panel();
  EXPECT_EQ(Draws(), 0u);
  SetHeader(HdrLoopCount, 0);
  Panel();
  ExpectPair(X0 + 193, 194, 0);
  // Going from lit to off paints the dim colour, unlike a reset with no loops, which leaves the
  // lamp unpainted.
  EXPECT_EQ(At(X0 + 199, 65), 0x303030u);
}

TEST_F(StatusPanelTest, SoundingCountsAndSlashes) {
  run.Display.SoundingCounts[1] = 3;
  run.Display.SoundingCounts[2] = 12;
  run.Display.SoundingCounts[3] = 7;
  Panel();
  // The slashes overlap the last column of the pair before them.
  ExpectPair(X0 + 123, 217, 3, 25);
  ExpectPair(X0 + 158, 217, 12, 25);
  ExpectPair(X0 + 193, 217, 7);
  for (int x : {X0 + 148, X0 + 183})
    ExpectDrawnLike(x, 217, 9, 17, SheetLargeDigits, [x](const Surface& s) { DrawLargeGlyph(s, 12, x, 217); });
  Clear();
  run.Display.SoundingCounts[2] = 11;
  Panel();
  // One changed count redraws its own pair and leaves the others alone.
  ExpectPair(X0 + 158, 217, 11);
  EXPECT_EQ(At(X0 + 123, 217), Untouched);
  EXPECT_EQ(At(X0 + 148, 217), Untouched);  // separators only after a reset
}

TEST_F(StatusPanelTest, ProgressMarkerAndPercentage) {
  struct Case {
    // Steps fit clock * 77 / total rounded down, capped at 77: 500 of 1000 gives 38.5, so 38. In
    // the last case 42949673 * 100 is 4294967300, just past 32 bits; a wrapped product would give
    // 0 percent instead of 1.
    uint32_t clock, total;
    int step, percent;  // -1: hidden
  } cases[] = {
      {5, 0, -1, -1},
      {1, 1000, 0, 0},
      {500, 1000, 38, 50},
      {2000, 1000, 77, 100},
      {50000000, 100000000, 38, 50},        // beyond 32-bit products
      {4000000000u, 4000000000u, 77, 100},
      {42949673, 4294967295u, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " of " << c.total);
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    Clear();
    SetHeader(HdrClockCount, c.clock);
    SetHeader(HdrTotalClockCount, c.total);
    Panel();
    if (c.step < 0) {
      // This span runs from the percentage to the marker's last possible column, 39 + 2 * 77 + 6 =
      // 199.
      for (int x = X0 + 13; x < X0 + 200; ++x) EXPECT_EQ(At(x, 67), Untouched) << "x " << x;
      continue;
    }
    // The marker is seven columns wide with every other one lit, and moves two columns a step.
    const int mx = X0 + 39 + 2 * c.step;
    for (int col = 0; col < 7; ++col)
      for (int y = 65; y < 70; ++y) EXPECT_EQ(At(mx + col, y), col % 2 ? Untouched : 0xC8C8C8u);
    EXPECT_EQ(run.Display.Panel.Cache.ShownProgressStep, c.step);
    ExpectDrawnLike(X0 + 13, 65, 17, 5, SheetSmallGlyphs,
                    [&](const Surface& s) { DrawTinyNumber3(s, c.percent, X0 + 13, 65); });
  }
}

TEST_F(StatusPanelTest, MarkerMovesAndStaysWhenTheTotalDropsToZero) {
  SetHeader(HdrTotalClockCount, 1000);
  SetHeader(HdrClockCount, 500);
  Panel();
  SetHeader(HdrClockCount, 1000);
  Panel();
  // The old marker, at step 38, is painted over in the dim colour before or as the new one appears
  // at step 77.
  EXPECT_EQ(At(X0 + 39 + 76, 66), 0x303030u);
  EXPECT_EQ(At(X0 + 39 + 154, 66), 0xC8C8C8u);
  Clear();
  SetHeader(HdrTotalClockCount, 0);
  Panel();
  // A zero total leaves the old marker standing, neither dividing by it nor erasing anything.
  EXPECT_EQ(Draws(), 0u);
}

TEST_F(StatusPanelTest, AnimationTurnsWhilePlaying) {
  struct Case {
    // The reset draws frame 0 while the countdown of 1 runs out; the next frame advances. After
    // that each advance takes delay + 1 panel frames, so a delay of 2 leaves two empty ones
    // between.
    int delay;
    std::vector<int> drawn;  // frame drawn on each panel frame, -1 none
  } cases[] = {
      {1, {0, 1, -1, 2, -1, 3, -1, 4}},
      {2, {0, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay);
    run.Display.Panel.AnimationFrame = 0;
    run.Display.Panel.AnimationCountdown = 1;
    run.Timing.AnimationDelay = c.delay;
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    SetHeader(HdrStatusFlags, StatusPlaying);
    std::vector<int> got;
    for (size_t f = 0; f < c.drawn.size(); ++f) {
      Clear();
      Panel();
      got.push_back(AnimationDrawn());
    }
    EXPECT_EQ(got, c.drawn);
  }
}

// Frame 0 is the idle ring and not part of the turn, so 18 is followed by 1.
TEST_F(StatusPanelTest, AnimationWrapsFromEighteenToOne) {
  SetHeader(HdrStatusFlags, StatusPlaying);
  run.Display.Panel.AnimationFrame = 17;
  run.Display.Panel.AnimationCountdown = 0;
  std::vector<int> got;
  for (int f = 0; f < 5; ++f) {
    Clear();
    Panel();
    got.push_back(AnimationDrawn());
  }
  EXPECT_EQ(got, (std::vector<int>{18, -1, 1, -1, 2}));
}

TEST_F(StatusPanelTest, PausedBlinksWithTheIdleRingEverySixteenFrames) {
  for (uint32_t flags : {StatusPaused, StatusPaused | StatusPlaying}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    run.Display.Panel.AnimationFrame = 7;
    // Starting from 0 keeps the counter equal to f: frames 1 to 15 show frame 7, 16 to 31 the
    // ring, 32 to 40 frame 7 again. Paused wins over playing, and the stored frame stays put.
    run.Display.FrameCounter = 0;
    SetHeader(HdrStatusFlags, flags);
    for (int f = 1; f <= 40; ++f) {
      Clear();
      Panel();  // run.Display.FrameCounter is now f
      EXPECT_EQ(AnimationDrawn(), (f & 16) ? 0 : 7) << "frame " << f;
    }
    EXPECT_EQ(run.Display.Panel.AnimationFrame, 7);
  }
}

TEST_F(StatusPanelTest, StoppedDrawsTheCurrentFrameOnceAfterAReset) {
  run.Display.Panel.AnimationFrame = 5;
  // The reset forgets what was drawn but keeps AnimationFrame, so the turn resumes where it stood.
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  Panel();
  EXPECT_EQ(AnimationDrawn(), 5);
  Clear();
  Panel();
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(run.Display.Panel.AnimationFrame, 5);
}

TEST_F(StatusPanelTest, VersionTextOncePerReset) {
  // These are glyph numbers, not characters, laid 7 pixels apart; the closing 0 leaves its place
  // untouched.
  const uint8_t text[12] = {24, 18, 25, 33, 31, 14, 10, 7, 9, 9, 7, 0};
  std::memcpy(run.Player.VersionText, text, sizeof text);
  Panel();
  for (int k = 0; k < 11; ++k) EXPECT_EQ(At(X0 + 104 + 7 * k, 43), SmallCellColour(text[k])) << "glyph " << k;
  EXPECT_EQ(At(X0 + 104 + 7 * 11, 43), Untouched);
  Clear();
  Panel();
  EXPECT_EQ(At(X0 + 104, 43), Untouched);
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  Panel();
  EXPECT_EQ(At(X0 + 104, 43), SmallCellColour(text[0]));
}

}  // namespace
