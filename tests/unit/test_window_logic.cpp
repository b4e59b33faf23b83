#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/window_logic.h"
#include "panels/display_run.h"

namespace {

TEST(WindowLogic, DragStartsOnlyInsideTheTopStripOverTheUnits) {
  struct Case {
    int units, x, y;
    CaptureHolder holder;
    bool starts;
  } cases[] = {
      {2, 0, 0, CaptureHeldByNone, true},     {2, 683, 17, CaptureHeldByNone, true},
      {2, 0, 18, CaptureHeldByNone, false},   {2, 684, 0, CaptureHeldByNone, false},
      {2, -1, 5, CaptureHeldByNone, false},   {2, 700, 5, CaptureHeldByNone, false},
      {1, 341, 3, CaptureHeldByNone, true},   {1, 342, 3, CaptureHeldByNone, false},
      {4, 1367, 0, CaptureHeldByNone, true},  {4, 1368, 0, CaptureHeldByNone, false},
      // The capture a lit button left behind is the window's own.
      {2, 10, 5, CaptureHeldBySelf, true},    {2, 10, 18, CaptureHeldBySelf, false},
      // A menu or another window holding the mouse wins.
      {2, 10, 5, CaptureHeldByOther, false},  {2, 0, 0, CaptureHeldByOther, false},
  };
  const auto run = std::make_unique<DisplayRun>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " units at " << c.x << "," << c.y << " holder " << c.holder);
    StartDisplayRun(run.get(), DisplayRunStart{c.units});
    EXPECT_EQ(DragStartsAt(run->Layout.DragStrip, c.x, c.y, c.holder), c.starts);
  }
}

// One drag event of a scripted sequence and the state it leaves.
struct DragStep {
  char event;            // 's' start (replacing `cursor`), 'c' capture change to `holder`, 'e' release
  uintptr_t cursor;      // for 's': the class cursor the drag cursor replaces
  CaptureHolder holder;  // for 'c'
  bool ends;             // for 'c': whether the change ends the drag
  uintptr_t giveBack;    // for 'e' and an ending 'c': the class cursor given back
  int32_t stateAfter;
};

constexpr uintptr_t Arrow = 0x10, SizeAll = 0x20;

TEST(WindowLogic, DragEndsOnReleaseOrLostCaptureAndGivesBackTheFirstCursor) {
  struct Case {
    const char* name;
    std::vector<DragStep> steps;
  } cases[] = {
      {"release ends the drag", {{'s', Arrow, {}, false, 0, 1}, {'e', 0, {}, false, Arrow, 0}}},
      {"capture taken by a menu",
       {{'s', Arrow, {}, false, 0, 1},
        {'c', 0, CaptureHeldByOther, true, Arrow, 0},
        {'c', 0, CaptureHeldByNone, false, 0, 0}}},
      {"capture released by the system",
       {{'s', Arrow, {}, false, 0, 1}, {'c', 0, CaptureHeldByNone, true, Arrow, 0}}},
      {"capture taken again by the window itself",
       {{'s', Arrow, {}, false, 0, 1}, {'c', 0, CaptureHeldBySelf, false, 0, 1}, {'e', 0, {}, false, Arrow, 0}}},
      {"idle window: a capture change is not a drag's",
       {{'c', 0, CaptureHeldByOther, false, 0, 0}, {'c', 0, CaptureHeldByNone, false, 0, 0}}},
      // The arrow a start finds already replaced is never kept in place of the first one.
      {"a second start while dragging",
       {{'s', Arrow, {}, false, 0, 1}, {'s', SizeAll, {}, false, 0, 1}, {'e', 0, {}, false, Arrow, 0}}},
      {"a start finding the four-way arrow left as class cursor",
       {{'s', Arrow, {}, false, 0, 1}, {'e', 0, {}, false, Arrow, 0}, {'s', SizeAll, {}, false, 0, 1},
        {'e', 0, {}, false, Arrow, 0}}},
  };
  for (const Case& c : cases) {
    MainWindowState state{};
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const DragStep& s = c.steps[i];
      SCOPED_TRACE(testing::Message() << c.name << ", step " << i << " '" << s.event << "'");
      if (s.event == 's') {
        BeginDrag(&state, {30, 4}, s.cursor, SizeAll);
        EXPECT_EQ(state.DragAnchor.x, 30);
        EXPECT_EQ(state.DragAnchor.y, 4);
      } else if (s.event == 'c') {
        const bool ends = CaptureChangeEndsDrag(state, s.holder);
        EXPECT_EQ(ends, s.ends);
        if (ends) EXPECT_EQ(EndDrag(&state), s.giveBack);
      } else {
        EXPECT_EQ(EndDrag(&state), s.giveBack);
      }
      EXPECT_EQ(state.DragState, s.stateAfter);
    }
  }
}

TEST(WindowLogic, RestoredOriginComesFromTheWindowsOwnMoves) {
  // A move the window reported: its screen origin and show state.
  struct Move {
    Point32 origin;
    bool minimised, maximised;
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;
    bool placementRead;
    Point32 placement;  // the placement's normal position
    bool known;
    Point32 expected;
  } cases[] = {
      {"no move seen: the placement", {}, true, {16, 16}, true, {16, 16}},
      {"no move seen, no placement", {}, false, {0, 0}, false, {0, 0}},
      // A taskbar 40 high at the top: the placement is in workspace coordinates.
      {"moved, placement 40 higher", {{{300, 240}, false, false}}, true, {300, 200}, true, {300, 240}},
      {"moved, placement equal", {{{300, 240}, false, false}}, true, {300, 240}, true, {300, 240}},
      {"moved, placement unreadable", {{{-50, 20}, false, false}}, false, {0, 0}, true, {-50, 20}},
      {"minimised", {{{502, 380}, false, false}, {{-32000, -32000}, true, false}}, true, {502, 340}, true,
       {502, 380}},
      {"maximised", {{{100, 100}, false, false}, {{0, 40}, false, true}}, true, {100, 60}, true, {100, 100}},
      {"minimised, restored, dragged off the screen",
       {{{100, 100}, false, false}, {{-32000, -32000}, true, false}, {{100, 100}, false, false},
        {{-400, 30}, false, false}},
       true, {-400, -10}, true, {-400, 30}},
      {"minimised at start: only the placement", {{{160, 0}, true, false}}, true, {16, 16}, true, {16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowState state{};
    for (const Move& m : c.moves) NoteWindowOrigin(&state, m.origin, m.minimised, m.maximised);
    Point32 out = {12345, 12345};
    EXPECT_EQ(RestoredOrigin(state, c.placementRead, c.placement, &out), c.known);
    if (c.known) {
      EXPECT_EQ(out.x, c.expected.x);
      EXPECT_EQ(out.y, c.expected.y);
    } else {
      EXPECT_EQ(out.x, 12345);
    }
  }
}

TEST(WindowLogic, DragKeepsTheGrabbedPointUnderTheCursor) {
  MainWindowState state{};
  state.DragAnchor = {100, 7};
  const Point32 p = DragOrigin(state, {50, 3});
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
