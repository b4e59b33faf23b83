#include <gtest/gtest.h>

#include "app/window_logic.h"
#include "panels/layout.h"

namespace {

TEST(WindowLogic, DragStartsOnlyInsideTheTopStripOverTheUnits) {
  struct Case {
    int units, x, y;
    bool starts;
  } cases[] = {
      {2, 0, 0, true},     {2, 683, 17, true}, {2, 0, 18, false},  {2, 684, 0, false},
      {2, -1, 5, false},   {2, 700, 5, false},  {1, 341, 3, true},  {1, 342, 3, false},
      {4, 1367, 0, true},  {4, 1368, 0, false},
  };
  const int32_t saved = UnitCount.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " units at " << c.x << "," << c.y);
    UnitCount.store(c.units);
    LayoutUnits();
    EXPECT_EQ(DragStartsAt(c.x, c.y), c.starts);
  }
  UnitCount.store(saved);
  LayoutUnits();
}

TEST(WindowLogic, DragKeepsTheGrabbedPointUnderTheCursor) {
  DragAnchor = {100, 7};
  const Point32 p = DragOrigin({50, 3});
  EXPECT_EQ(p.x, -50);  // off the screen is allowed
  EXPECT_EQ(p.y, -4);
  EXPECT_FALSE(MoveNeeded({16, 16}, {16, 16}));
  EXPECT_TRUE(MoveNeeded({16, 17}, {16, 16}));
  EXPECT_TRUE(MoveNeeded({-1, 16}, {16, 16}));
}

TEST(WindowLogic, SystemMenuFollowsTheShowState) {
  struct Case {
    bool read;
    uint32_t showCmd;
    bool restore, minimize;
  } cases[] = {
      {true, 1, false, true},  // normal
      {true, 0, false, true},  // hidden
      {true, 2, true, false},  // minimised
      {true, 3, true, false},  // maximised
      {true, 6, true, false},  // minimised, not active
      {true, 9, false, true},  // restore
      {false, 3, false, true}, // unread: taken as normal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "showCmd " << c.showCmd << " read " << c.read);
    const SystemMenuEnabling e = SystemMenuFor(c.read, c.showCmd);
    EXPECT_EQ(e.RestoreEnabled, c.restore);
    EXPECT_EQ(e.MinimizeEnabled, c.minimize);
  }
}

TEST(WindowLogic, MouseCoordinatesAreSigned16Bit) {
  struct Case {
    uint32_t lParam;
    int x, y;
  } cases[] = {{0x00120034u, 0x34, 0x12}, {0xFFFFFFFFu, -1, -1}, {0x8000FFF6u, -10, -32768},
               {0x7FFF0000u, 0, 32767}};
  for (const Case& c : cases) {
    const Point32 p = MousePoint(c.lParam);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

}  // namespace
