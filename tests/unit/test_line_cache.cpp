// A widget's lines are drawn only where they change; a run of them goes as
// one striped fill when the surface offers stripes and the steps between the
// lines are known to show one colour, and below the surface's mirror.
#include <gtest/gtest.h>

#include <vector>

#include "panels/caches.h"
#include "panels/lines.h"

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

}  // namespace
