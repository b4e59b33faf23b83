/*
 * Checks where the window is placed for a given screen size, unit count and docking position.
 */
#include <gtest/gtest.h>

#include "app/window_logic.h"

namespace {

TEST(Docking, OriginForScreensUnitsAndPositions) {
  // Positions 0 to 2 are top left, centre and right; 3 to 5 are the same at the bottom, and others
  // act as 3. Two units are 916 wide, so the centre is (1920 - 916) / 2 = 502. Centre and right
  // stop at 0, but y may go negative: 600 - 700 = -100.
  struct Case {
    int sw, sh, units, position, x, y;
  } cases[] = {
      {1920, 1080, 2, 0, 20, 20},    {1920, 1080, 2, 1, 502, 20},   {1920, 1080, 2, 2, 1004, 20},
      {1920, 1080, 2, 3, 20, 380},   {1920, 1080, 2, 4, 502, 380},  {1920, 1080, 2, 5, 1004, 380},
      {1920, 1080, 2, 9, 20, 380},   {1920, 1080, 2, -1, 20, 380},  {1920, 1080, 1, 1, 673, 20},
      {1920, 1080, 3, 4, 331, 380},  {1024, 768, 4, 2, 0, 20},      {1024, 768, 4, 1, 0, 20},
      {1024, 768, 4, 5, 0, 68},      {1024, 768, 4, 0, 20, 20},     {1024, 768, 4, 3, 20, 68},
      {1600, 600, 4, 5, 0, -100},    {1601, 700, 4, 4, 0, 0},       {1603, 700, 4, 1, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " units " << c.units << " position "
                                    << c.position);
    const Point32 p = DockOrigin(c.sw, c.sh, WindowWidthFor(c.units), c.position);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

}  // namespace
