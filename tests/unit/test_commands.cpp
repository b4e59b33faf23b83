#include <gtest/gtest.h>

#include <cstring>

#include "controls/commands.h"
#include "link/command_channel.h"
#include "link/work_area.h"

namespace {

class CommandsTest : public testing::Test {
 protected:
  WorkSnapshot shown = InitialSnapshot();
  ChannelMenuState menu{0, 0};
  void InUse(int slot) { shown.Records[ChannelRecordSize * slot] |= 1; }
};

TEST_F(CommandsTest, EachIdRunsItsCommand) {
  struct Case {
    uint32_t id;
    CommandAction action;
    uint16_t shortCommand, shortArgument;
    int32_t delta, doubleClick;
  } cases[] = {
      {1000, ActionClose, 0, 0, 0, 0},          {40011, ActionClose, 0, 0, 0, 0},
      {1001, ActionMinimise, 0, 0, 0, 0},       {40013, ActionMinimise, 0, 0, 0, 0},
      {1002, ActionShortCommand, 2, 0, 0, 0},   {1003, ActionShortCommand, 3, 0, 0, 0},
      {1004, ActionShortCommand, 4, 0, 0, 0},   {1005, ActionShortCommand, 5, 8, 0, 0},
      {1006, ActionAboutMenu, 0, 0, 0, 0},      {1007, ActionUnitChange, 0, 0, 1, 0},
      {1008, ActionUnitChange, 0, 0, -1, 0},    {40001, ActionToggleMask, 0, 0, 0, 0},
      {40002, ActionMaskOthers, 0, 0, 0, 0},    {40003, ActionClearMasks, 0, 0, 0, 0},
      {40004, ActionInvertMasks, 0, 0, 0, 0},   {40005, ActionSetDoubleClick, 0, 0, 0, 0},
      {40006, ActionSetDoubleClick, 0, 0, 0, 1}, {40014, ActionHomePage, 0, 0, 0, 0},
      {0, ActionNone, 0, 0, 0, 0},              {999, ActionNone, 0, 0, 0, 0},
      {1009, ActionNone, 0, 0, 0, 0},           {40012, ActionNone, 0, 0, 0, 0},
      {40007, ActionNone, 0, 0, 0, 0},          {65535, ActionNone, 0, 0, 0, 0},
  };
  // The argument, delta and double-click columns are compared only for the action that uses them,
  // so the zeros in other rows are filler and not expectations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CommandPlan p = PlanCommand(c.id);
    EXPECT_EQ(p.Action, c.action);
    if (c.action == ActionShortCommand) {
      EXPECT_EQ(p.ShortCommand, c.shortCommand);
      EXPECT_EQ(p.ShortArgument, c.shortArgument);
    }
    if (c.action == ActionUnitChange) EXPECT_EQ(p.UnitDelta, c.delta);
    if (c.action == ActionSetDoubleClick) EXPECT_EQ(p.DoubleClickValue, c.doubleClick);
  }
}

TEST_F(CommandsTest, UnitCountStaysWithinOneToFour) {
  // A result of 0 means the step would leave the range 1 to 4, as with 1 - 1 and 4 + 1; it is not
  // a unit count.
  struct Case {
    int units, delta, result;
  } cases[] = {{1, -1, 0}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 0}, {4, -1, 3}, {2, -1, 1}};
  for (const Case& c : cases) EXPECT_EQ(ChangedUnitCount(c.units, c.delta), c.result) << c.units << c.delta;
}

TEST_F(CommandsTest, ChannelHitTestAnswersOnlyRowsInUse) {
  for (int slot : {0, 15, 16, 17, 47, 48, 63}) InUse(slot);
  struct Case {
    int units, x, y, channel;
  } cases[] = {
      {2, 9, 19, 0},      {2, 335, 53, 0},   {2, 336, 19, -1},  {2, 8, 19, -1},
      {2, 9, 18, -1},     {2, 9, 54, -1},    // slot 1 not in use
      {2, 100, 544, 15},  {2, 100, 578, 15}, {2, 100, 579, -1}, // below the last row
      {2, 351, 19, 16},   {2, 351, 54, 17},  {2, 340, 30, -1},  // gap between units
      {2, 1035, 544, -1}, // unit 4 not shown with 2 units
      {4, 1035, 544, 63}, {4, 693, 19, -1},  {4, 693, 544, 47}, {4, 1035, 19, 48},
      {1, 351, 19, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " units at " << c.x << "," << c.y);
    EXPECT_EQ(HitTestChannel(shown, c.units, c.x, c.y), c.channel);
  }
}

TEST_F(CommandsTest, DoubleClickActionAndShiftSwap) {
  InUse(4);
  struct Case {
    int32_t action;
    bool shift;
    uint32_t command;
  } cases[] = {{0, false, 40001}, {0, true, 40002}, {1, false, 40002}, {1, true, 40001}};
  const int x = 20, y = 19 + 35 * 4 + 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " shift " << c.shift);
    menu.DoubleClickAction = c.action;
    menu.MenuChannel = 0;
    const DoubleClickPlan p = PlanDoubleClick(&menu, shown, 2, x, y, c.shift);
    EXPECT_FALSE(p.PostDestroy);
    EXPECT_EQ(p.PostCommand, c.command);
    EXPECT_EQ(menu.MenuChannel, 4);
  }
  // After choosing the submenu item the plain double-click masks the others.
  menu.DoubleClickAction = PlanCommand(40006).DoubleClickValue;
  EXPECT_EQ(PlanDoubleClick(&menu, shown, 2, x, y, false).PostCommand, 40002u);
}

TEST_F(CommandsTest, DoubleClickInTheCornerBoxClosesAndMissesKeepTheChannel) {
  InUse(0);
  menu.MenuChannel = 9;
  for (auto pt : {std::pair<int, int>{0, 0}, {17, 17}}) {
    const DoubleClickPlan p = PlanDoubleClick(&menu, shown, 2, pt.first, pt.second, false);
    EXPECT_TRUE(p.PostDestroy);
    EXPECT_EQ(p.PostCommand, 0u);
  }
  const DoubleClickPlan off = PlanDoubleClick(&menu, shown, 2, 18, 18, false);  // not the box, no row either
  EXPECT_FALSE(off.PostDestroy);
  EXPECT_EQ(off.PostCommand, 0u);
  EXPECT_EQ(menu.MenuChannel, 9);
}

TEST_F(CommandsTest, RightPressOpensTheMenuOnlyOverARowInUse) {
  InUse(2);
  menu.MenuChannel = 7;
  EXPECT_EQ(RightPressChannel(&menu, shown, 2, 5, 5), -1);     // corner box
  EXPECT_EQ(RightPressChannel(&menu, shown, 2, 20, 19), -1);   // slot 0 not in use
  EXPECT_EQ(RightPressChannel(&menu, shown, 2, 800, 300), -1); // status panel
  EXPECT_EQ(menu.MenuChannel, 7);
  EXPECT_EQ(RightPressChannel(&menu, shown, 2, 20, 19 + 70), 2);
  EXPECT_EQ(menu.MenuChannel, 2);
}

TEST_F(CommandsTest, ChannelMenuMarks) {
  ChannelMenuMarks m = ChannelMenuMarksFor(menu, shown);
  EXPECT_EQ(m.CheckedItem, 40005u);
  EXPECT_TRUE(m.ClearGreyed);
  shown.MaskArray[63] = 1;  // counted whatever the unit count
  menu.DoubleClickAction = 1;
  m = ChannelMenuMarksFor(menu, shown);
  EXPECT_EQ(m.CheckedItem, 40006u);
  EXPECT_FALSE(m.ClearGreyed);
  EXPECT_EQ(MenuResourceFor(2), 117);
  EXPECT_EQ(MenuResourceFor(3), 116);
  EXPECT_EQ(MenuResourceFor(1), 0);
}

}  // namespace
