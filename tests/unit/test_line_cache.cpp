// A widget's lines are drawn only where they change; a run of them goes as
// one striped fill when the surface offers stripes and the steps between the
// lines are known to show one colour, and below the surface's mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "scripted_run.h"
#include "base/timing.h"
#include "gfx/mirror_surface.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/lines.h"
#include "test_rows_fixture.h"

namespace {

struct Target {
  std::vector<std::vector<int>> calls;  // {op, x, y, w, h, colour[, other]}: 2 fill, 4 stripes
  bool stripes = true, stepsKnown = true;
  int directAsked = 0;
};
Target* T(void* c) { return static_cast<Target*>(c); }
int NoSelect(void*, int) { return 1; }
void NoCopy(void*, int, int, int, int, int, int) {}
void Fill(void* c, int x, int y, int w, int h, uint32_t colour) { T(c)->calls.push_back({2, x, y, w, h, int(colour)}); }
void NoPixel(void*, int, int, uint32_t) {}
void Stripes(void* c, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  T(c)->calls.push_back({4, x, y, w, h, int(colour), int(other), vertical, width});
}
const SurfaceOps WithStripes = {NoSelect, NoCopy, Fill, NoPixel, Stripes, nullptr, nullptr};
const SurfaceOps WithoutStripes = {NoSelect, NoCopy, Fill, NoPixel, nullptr, nullptr, nullptr};
// Stands for the mirror: draws go to the target below, the steps show 0x111111.
Surface Direct(void* c) {
  ++T(c)->directAsked;
  return Surface{T(c)->stripes ? &WithStripes : &WithoutStripes, c};
}
int Shows(void* c, int, int, int, int, uint32_t* colour) {
  *colour = 0x111111;
  return T(c)->stepsKnown ? 1 : 0;
}
const SurfaceOps Mirrored = {NoSelect, NoCopy, Fill, NoPixel, nullptr, Direct, Shows};

const uint32_t Colours[4] = {0, 0x303030, 0x808080, 0x5A5A5A};

TEST(LineCache, DrawsOnlyWhatChangesAndRunsAsStripes) {
  using Calls = std::vector<std::vector<int>>;
  struct Case {
    const char* what;
    std::vector<uint8_t> shown, wanted;
    bool stripes, stepsKnown;
    Calls want;
  } cases[] = {
      {"nothing changes", {1, 2, 2, 0}, {1, 2, 2, 0}, true, true, {}},
      {"one line", {1, 1, 1, 1}, {1, 2, 1, 1}, true, true, {{2, 12, 5, 1, 4, 0x808080}}},
      {"a run, across a line already of its colour", {1, 2, 1, 3}, {2, 2, 2, 3}, true, true,
       {{4, 10, 5, 5, 4, 0x808080, 0x111111, 1, 1}}},
      {"a run with the steps not known: line by line", {1, 2, 1, 3}, {2, 2, 2, 3}, true, false,
       {{2, 10, 5, 1, 4, 0x808080}, {2, 14, 5, 1, 4, 0x808080}}},
      {"a run on a surface without stripes", {1, 2, 1, 3}, {2, 2, 2, 3}, false, true,
       {{2, 10, 5, 1, 4, 0x808080}, {2, 14, 5, 1, 4, 0x808080}}},
      {"two colours, unknown lines left alone", {0, 0, 0, 0}, {2, 2, 3, 0}, true, true,
       {{4, 10, 5, 3, 4, 0x808080, 0x111111, 1, 1}, {2, 14, 5, 1, 4, 0x5A5A5A}}},
  };
  for (const Case& c : cases) {
    Target target;
    target.stripes = c.stripes;
    target.stepsKnown = c.stepsKnown;
    std::vector<uint8_t> shown = c.shown;
    uint8_t known = 0;
    uint32_t steps = 0;
    const LineLayout at = {10, 5, 1, 4, 2, 0, Colours};
    DrawLines(Surface{&Mirrored, &target}, shown.data(), c.wanted.data(), int(shown.size()), at, &known, &steps);
    EXPECT_EQ(target.calls, c.want) << c.what;
    EXPECT_EQ(shown, c.wanted) << c.what;
    EXPECT_EQ(target.directAsked, 1) << c.what;
  }
}

TEST(LineCache, LinesGoingUpwardsMakeOneBoxFromTheTopLine) {
  Target target;
  std::vector<uint8_t> shown(4, 3), wanted = {1, 1, 1, 3};
  uint8_t known = 0;
  uint32_t steps = 0;
  const LineLayout meter = {20, 62, 18, 1, 0, -2, Colours};
  DrawLines(Surface{&Mirrored, &target}, shown.data(), wanted.data(), 4, meter, &known, &steps);
  // Lines 0..2 at y 62, 60, 58: one box from y 58, five high, horizontal lines.
  EXPECT_EQ(target.calls, (std::vector<std::vector<int>>{{4, 20, 58, 18, 5, 0x303030, 0x111111, 0, 1}}));
}

// Level bars and attack meters moving at random, drawn through the window's
// mirror with the line caches and again with them forgotten before every
// frame (each change then draws all of its lines, as before the caches):
// every frame's picture is the same, and the caches never cost a call more.
class LineCacheFrames : public panels_test::DisplayTest {
 protected:
  struct Played {
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> calls;
  };
  uint32_t Calls() const { return canvas.fills + canvas.copies + canvas.pixelsSet + canvas.stripes; }

  Played Play(uint32_t seed, int speedMode, bool cached) {
    using namespace panels_test;
    SetUp();
    ApplySpeedModeValues(&run.Timing, speedMode);
    constexpr int Channels = 16;
    for (int i = 0; i < Channels; ++i) {
      run.Snapshot.KindArray[i] = uint8_t(1 + i % 3);
      run.Snapshot.ChannelNoArray[i] = uint8_t(i + 1);
      Sound(i, 30 + i);
    }
    static MirrorSurface mirror;
    const Surface s = StartFrameMirror(&mirror, SyntheticSheets(), surface, canvas.width, canvas.height, run);
    PaintBackground(surface, run.Layout.UnitCount.load());
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
    std::mt19937 rng(seed);
    auto roll = [&](int n) { return int(rng() % uint32_t(n)); };
    Played out;
    for (int frame = 0; frame < 300; ++frame) {
      for (int i = 0; i < Channels; ++i) {
        if (roll(3) == 0) {
          // Mostly a few lines up or down, now and then a jump.
          const int level = Rec(i)[FBar] | Rec(i)[FBar + 1] << 8;
          const int next = roll(5) == 0 ? roll(300) : std::max(0, level + 4 * (roll(7) - 3));
          Set16(i, FBar, next);
        }
        if (roll(8) == 0) Set8(i, FNote, roll(2) ? uint8_t(30 + i) : uint8_t(96));
        if (roll(12) == 0) {
          Set8(i, FVolume, uint8_t(roll(256)));
          Set8(i, FKeyOn, uint8_t(Rec(i)[FKeyOn] + 1));
        }
      }
      if (!cached) ForgetRowLines(&run.Display.RowLines, run.Display.WindowDrawnElsewhere);
      const uint32_t before = Calls();
      DrawFrame(run, s, run.Snapshot);
      FlushMirror(&mirror);
      out.calls.push_back(Calls() - before);
      // The library's byte hash: the unit tests run unoptimised.
      const char* bytes = reinterpret_cast<const char*>(canvas.pixels.data());
      out.hashes.push_back(std::hash<std::string_view>{}(std::string_view(bytes, canvas.pixels.size() * 4)));
    }
    return out;
  }
};

TEST_F(LineCacheFrames, SamePictureAndNoMoreCallsThanWithout) {
  for (uint32_t seed : {1u, 2u})
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", speed mode " << mode);
      const Played with = Play(seed, mode, true), without = Play(seed, mode, false);
      ASSERT_EQ(with.hashes.size(), without.hashes.size());
      for (size_t k = 0; k < with.hashes.size(); ++k) {
        ASSERT_EQ(with.hashes[k], without.hashes[k]) << "frame " << k;
        ASSERT_LE(with.calls[k], without.calls[k]) << "frame " << k;
      }
    }
}

}  // namespace
