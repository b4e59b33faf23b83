#include <gtest/gtest.h>

#include <vector>

#include "app/placement.h"

namespace {

// The drag strip in window pixels: units x 342 wide, 18 high, times the zoom.
ClientRect Strip(int units, int zoom) { return ScaledRect(ClientRect{0, 0, units * UnitWidth, 18}, zoom); }

TEST(Placement, StoredOriginKeptOrBroughtBack) {
  const ScreenRect full{0, 0, 1920, 1080};
  const ScreenRect belowTaskbar{0, 40, 1920, 1080};
  const ScreenRect right{1920, 0, 3200, 1024};      // a second monitor, right of the primary
  const ScreenRect left{-1280, -200, 0, 824};       // one left of it, higher up
  const ScreenRect narrow{0, 0, 50, 1080};          // too narrow for 64 pixels of strip
  struct Case {
    const char* what;
    std::vector<ScreenRect> areas;
    int units, zoom;
    // The 64 pixels do not grow with the zoom, but the strip does: 4 units at zoom 4 are 5472
    // wide, so the smallest x is 64 - 5472 = -5408. In "nearer of two wins" the first monitor
    // needs a move of 44 across and 38 up, the second one of 94 up.
    Point32 stored, expected;
  } cases[] = {
      {"default", {full}, 2, 1, {16, 16}, {16, 16}},
      {"far right and below", {full}, 2, 1, {2500, 1500}, {1920 - 64, 1080 - 18}},
      {"far left and above", {full}, 2, 1, {-2000, -2000}, {64 - 684, 0}},
      {"84 pixels of strip on the left", {full}, 2, 1, {-600, 300}, {-600, 300}},
      {"63 pixels on the left", {full}, 2, 1, {-621, 300}, {-620, 300}},
      {"64 pixels on the right", {full}, 2, 1, {1856, 300}, {1856, 300}},
      {"63 pixels on the right", {full}, 2, 1, {1857, 300}, {1856, 300}},
      {"one row above the top", {full}, 2, 1, {100, -1}, {100, 0}},
      {"strip on the bottom row", {full}, 2, 1, {100, 1062}, {100, 1062}},
      {"strip one row below", {full}, 2, 1, {100, 1063}, {100, 1062}},
      {"under a top taskbar", {belowTaskbar}, 2, 1, {20, 20}, {20, 40}},
      {"on the second monitor", {full, right}, 2, 1, {2500, 500}, {2500, 500}},
      {"across both monitors", {full, right}, 4, 1, {1500, 100}, {1500, 100}},
      {"right of the second", {full, right}, 2, 1, {3300, 500}, {3200 - 64, 500}},
      {"below the shorter second", {full, right}, 2, 1, {2500, 1100}, {2500, 1024 - 18}},
      {"a second monitor gone", {full}, 2, 1, {2500, 500}, {1856, 500}},
      {"on a monitor at negative x", {full, left}, 2, 1, {-1000, -150}, {-1000, -150}},
      {"above the left monitor", {full, left}, 2, 1, {-1000, -300}, {-1000, -200}},
      {"nearer of two wins", {full, right}, 1, 1, {1900, 1100}, {1856, 1062}},
      {"zoom 2, off the corner", {full}, 2, 2, {1900, 1060}, {1856, 1080 - 36}},
      {"zoom 2, 64 of 1368 pixels at the left", {full}, 2, 2, {64 - 1368, 0}, {64 - 1368, 0}},
      {"zoom 4, 4 units, one pixel short", {full}, 4, 4, {-5409, 10}, {-5408, 10}},
      {"zoom 4 strip below", {full}, 1, 4, {0, 1050}, {0, 1080 - 72}},
      {"an area too narrow", {narrow}, 2, 1, {3000, 3000}, {3000, 3000}},
      {"too narrow beside one that fits", {narrow, full}, 2, 1, {3000, 0}, {1856, 0}},
      {"no monitor known", {}, 2, 1, {5000, 5000}, {5000, 5000}},
      {"a tie: the first listed wins", {{0, 0, 1000, 1000}, {0, 1200, 1000, 2000}}, 2, 1, {0, 1091}, {0, 982}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientRect strip = Strip(c.units, c.zoom);
    // Where no area is wide enough, or the list is empty, the stored point comes back unchanged.
    const Point32 got = ReachableOrigin(c.stored, strip, c.areas.data(), static_cast<int>(c.areas.size()));
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
  }
}

// Monitors as the system lists them, the primary anywhere: the primary's
// work area first, the others in their order.
TEST(Placement, MonitorOrderPrimaryFirst) {
  struct Case {
    const char* what;
    int count;    // monitors listed, area i at x = 1000 i
    int primary;  // its index, -1 none
    std::vector<int> order;  // the areas' indexes as ReachableOrigin gets them
  } cases[] = {
      {"one", 1, 0, {0}},
      {"the primary first already", 3, 0, {0, 1, 2}},
      {"the primary second", 3, 1, {1, 0, 2}},
      {"the primary last", 4, 3, {3, 0, 1, 2}},
      {"no primary", 3, -1, {0, 1, 2}},
      {"none at all", 0, -1, {}},
      {"more than the list holds", 18, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"the primary beyond a full list", 18, 17, {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkAreaList list;
    for (int i = 0; i < c.count; ++i) AddWorkArea(&list, ScreenRect{1000 * i, 0, 1000 * i + 1000, 800}, i == c.primary);
    std::vector<int> order;
    for (int i = 0; i < list.count; ++i) order.push_back(list.areas[i].left / 1000);
    EXPECT_EQ(order, c.order);
  }
  // So the primary wins a tie wherever the system lists it.
  WorkAreaList list;
  AddWorkArea(&list, ScreenRect{0, 0, 1000, 1000}, false);
  AddWorkArea(&list, ScreenRect{0, 1200, 1000, 2000}, true);
  const Point32 got = ReachableOrigin({0, 1091}, Strip(2, 1), list.areas, list.count);
  EXPECT_EQ(got.y, 1200);
}

// The monitors as the system describes them, the primary flagged and listed
// anywhere: a stored origin as near the primary's work area as another's
// lands on the primary.
TEST(Placement, PrimaryTakenFromTheMonitorsFlags) {
  // 2 units: the strip is 684 x 18. y = -59 is 59 rows from both areas.
  const MonitorFacts above{sizeof(MonitorFacts), {0, -1000, 1000, -100}, {0, -1000, 1000, -100}, 0};
  const MonitorFacts primary{sizeof(MonitorFacts), {0, 0, 1000, 800}, {0, 0, 1000, 800}, MonitorPrimaryFlag};
  const MonitorFacts right{sizeof(MonitorFacts), {1000, -100, 2000, 800}, {1000, -100, 2000, 800}, 0};
  struct Case {
    const char* what;
    std::vector<MonitorFacts> monitors;
    int32_t y;
  } cases[] = {
      {"the primary last", {above, right, primary}, 0},
      {"the primary first", {primary, above, right}, 0},
      {"the primary between", {above, primary, right}, 0},
      {"no primary: the first listed", {above, right}, -118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkAreaList list;
    for (const MonitorFacts& m : c.monitors) AddMonitorArea(&list, m);
    const Point32 got = ReachableOrigin({0, -59}, Strip(2, 1), list.areas, list.count);
    EXPECT_EQ(got.x, 0);
    EXPECT_EQ(got.y, c.y);
  }
}

}  // namespace
