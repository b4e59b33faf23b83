// Which command does what, the channel under the mouse and the double-click
// action: the decisions of the dispatcher and the menus without the platform.
#pragma once
#include <cstdint>

#include "base/command_ids.h"
#include "base/geometry.h"
#include "link/work_area.h"

enum CommandAction {
  ActionNone,
  ActionClose,
  ActionMinimise,
  ActionShortCommand,  // ShortCommand / ShortArgument of the plan
  ActionAboutMenu,
  ActionUnitChange,    // UnitDelta of the plan
  ActionToggleMask,
  ActionMaskOthers,
  ActionClearMasks,
  ActionInvertMasks,
  ActionSetDoubleClick,  // DoubleClickValue of the plan
  ActionHomePage,
};

struct CommandPlan {
  CommandAction Action;
  uint16_t ShortCommand, ShortArgument;
  int32_t UnitDelta;
  int32_t DoubleClickValue;
};
// `id` is the low 16 bits of the WM_COMMAND wParam.
CommandPlan PlanCommand(uint32_t id);

// The unit count after a change by `delta`, or 0 when it stays (at 1 or 4).
int32_t ChangedUnitCount(int32_t units, int32_t delta);

// The channel menu's state, kept by the window; main thread only.
struct ChannelMenuState {
  // Channel the last right press or double-click found; commands 40001/40002 act on it.
  int32_t MenuChannel;
  // 0: a double-click toggles the channel's mask; 1: it masks the others.
  int32_t DoubleClickAction;
};
extern const ClientRect CornerBox;

// Channel 0..units*16-1 in use in `shown` whose row holds the point, or -1.
int HitTestChannel(const WorkSnapshot& shown, int32_t units, int32_t x, int32_t y);

// What a left double-click at (x, y) does: post WM_DESTROY (corner box) and/or
// post a mask command (0 for none). Sets the menu's MenuChannel when a row is hit.
struct DoubleClickPlan {
  bool PostDestroy;
  uint32_t PostCommand;
};
DoubleClickPlan PlanDoubleClick(ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x,
                                int32_t y, bool shiftDown);

// Channel whose menu a right press at (x, y) opens, or -1 for no menu. Sets
// the menu's MenuChannel when a row is hit.
int RightPressChannel(ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x, int32_t y);

// The channel menu's marks: which double-click item is checked, and whether
// "clear all masks" is greyed (nothing masked among all 64 entries).
struct ChannelMenuMarks {
  uint32_t CheckedItem;
  bool ClearGreyed;
};
ChannelMenuMarks ChannelMenuMarksFor(const ChannelMenuState& menu, const WorkSnapshot& shown);

// Menu resource for a ShowContextMenu kind: 2 the channel menu, 3 About; 0 for none.
int MenuResourceFor(int kind);
constexpr int ChannelMenuKind = 2;
constexpr int AboutMenuKind = 3;
constexpr int ChannelMenuResource = 117;
constexpr int AboutMenuResource = 116;
