// The calls that reach the window for the simulated player's demo song on 4
// units, counted as the surface-calls benchmark counts them (through the
// mirror, from frame 100 on), must stay within what they are now: a change
// that adds calls without changing a pixel passes every picture test, and
// each call costs the display thread under the platform. When a change
// lowers them, lower the ceilings with it.
#include <gtest/gtest.h>

#include <string>

#include "scripted_run.h"

namespace {

constexpr long Frames = 1600, Skipped = 100;

SurfaceCalls DemoSongCalls(bool highSpeed) {
  static PixelSheet sheets[SheetCount];
  static const bool loaded = LoadPixelSheets(sheets);
  EXPECT_TRUE(loaded);
  const ScriptedRun run{"demo", "", highSpeed, false, {{4, Frames, -1}}};
  SurfaceCalls total;
  std::string error;
  EXPECT_TRUE(CountSurfaceCalls(run, sheets, true, Skipped, &total, &error)) << error;
  return total;
}

TEST(CallsPerFrame, TheDemoSongStaysWithinItsCeilings) {
  const struct {
    bool highSpeed;
    SurfaceCalls ceiling;  // over the 1500 frames counted
  } cases[] = {
      {false, {94121, 80340, 320535, 3750, 56432}},
      {true, {76063, 42956, 160559, 3356, 28998}},
  };
  for (const auto& c : cases) {
    const SurfaceCalls got = DemoSongCalls(c.highSpeed);
    const std::string mode = c.highSpeed ? "high-speed" : "normal";
    EXPECT_LE(got.fills, c.ceiling.fills) << mode << " fills";
    EXPECT_LE(got.copies, c.ceiling.copies) << mode << " copies";
    EXPECT_LE(got.pixels, c.ceiling.pixels) << mode << " pixels";
    EXPECT_LE(got.selects, c.ceiling.selects) << mode << " selects";
    EXPECT_LE(got.stripes, c.ceiling.stripes) << mode << " stripes";
  }
}

}  // namespace
