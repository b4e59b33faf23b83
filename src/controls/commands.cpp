/*
 * Turns command ids, mouse points and the shown snapshot into plans for the window code to carry
 * out, making no platform call. HitTestChannel is the shared step: double-clicks and right presses
 * both find their row with it and store the channel in MenuChannel, which the mask commands read
 * later.
 */
#include "controls/commands.h"

#include "link/channel_record.h"
#include "link/command_channel.h"
#include "link/masks.h"
#include "link/work_area.h"

const ClientRect CornerBox = {0, 0, 18, 18};

CommandPlan PlanCommand(uint32_t id) {
  // An id without a case leaves the plan at ActionNone.
  CommandPlan p = {ActionNone, 0, 0, 0, 0};
  switch (id) {
    case CmdClose:
    case CmdCloseExternal: p.Action = ActionClose; break;
    case CmdMinimise:
    case CmdMinimiseExternal: p.Action = ActionMinimise; break;
    case CmdPlayButton: p = {ActionShortCommand, uint16_t(ShortCommand::Play), 0, 0, 0}; break;
    case CmdStopButton: p = {ActionShortCommand, uint16_t(ShortCommand::Stop), 0, 0, 0}; break;
    case CmdPauseButton: p = {ActionShortCommand, uint16_t(ShortCommand::Pause), 0, 0, 0}; break;
    case CmdFadeButton: p = {ActionShortCommand, uint16_t(ShortCommand::Fade), FadeArgument, 0, 0}; break;
    case CmdAboutMenu: p.Action = ActionAboutMenu; break;
    case CmdUnitMore: p = {ActionUnitChange, 0, 0, +1, 0}; break;
    case CmdUnitFewer: p = {ActionUnitChange, 0, 0, -1, 0}; break;
    case CmdToggleMask: p.Action = ActionToggleMask; break;
    case CmdMaskOthers: p.Action = ActionMaskOthers; break;
    case CmdClearMasks: p.Action = ActionClearMasks; break;
    case CmdInvertMasks: p.Action = ActionInvertMasks; break;
    case CmdDoubleClickToggles: p = {ActionSetDoubleClick, 0, 0, 0, 0}; break;
    case CmdDoubleClickMasksOthers: p = {ActionSetDoubleClick, 0, 0, 0, 1}; break;
    case CmdHomePage: p.Action = ActionHomePage; break;
    default: break;
  }
  return p;
}

int32_t ChangedUnitCount(int32_t units, int32_t delta) {
  const int32_t next = units + delta;
  // 0 tells the caller to do nothing: 4 units and +1 give 5, above MaxUnits, so 0.
  return next >= 1 && next <= MaxUnits ? next : 0;
}

int HitTestChannel(const WorkSnapshot& shown, int32_t units, int32_t x, int32_t y) {
  const int channels = RowsPerUnit * units;
  for (int n = 0; n < channels && n < MaxChannels; ++n) {
    // An unused channel's row counts as empty space.
    if (!RecordInUse(SnapshotRecord(shown, n))) continue;
    // Units stand side by side: with 16 rows each, channel 18 is row 2 of unit 1, both counted
    // from 0.
    const int32_t left = UnitWidth * (n / RowsPerUnit) + RowLeft;
    const int32_t top = FirstRowY + RowPitch * (n % RowsPerUnit);
    if (RectContains(ClientRect{left, top, left + RowWidth, top + RowHeight}, x, y)) return n;
  }
  return -1;
}

DoubleClickPlan PlanDoubleClick(ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x,
                                int32_t y, bool shiftDown) {
  // The corner and the rows are tested independently, so one click can ask for both.
  DoubleClickPlan p = {RectContains(CornerBox, x, y), 0};
  const int n = HitTestChannel(shown, units, x, y);
  if (n == -1) return p;
  menu->MenuChannel = n;
  // Works as an exclusive or: Shift swaps the two actions. With action 0, a plain double-click
  // toggles and Shift masks the others; with action 1 it is the reverse.
  const bool toggle = (menu->DoubleClickAction == 0) != shiftDown;
  p.PostCommand = toggle ? CmdToggleMask : CmdMaskOthers;
  return p;
}

int RightPressChannel(ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x, int32_t y) {
  // The corner box opens no menu, and MenuChannel keeps its earlier value.
  if (RectContains(CornerBox, x, y)) return -1;
  const int n = HitTestChannel(shown, units, x, y);
  if (n != -1) menu->MenuChannel = n;
  return n;
}

ChannelMenuMarks ChannelMenuMarksFor(const ChannelMenuState& menu, const WorkSnapshot& shown) {
  const uint32_t checked = menu.DoubleClickAction == 0 ? uint32_t{CmdDoubleClickToggles} : uint32_t{CmdDoubleClickMasksOthers};
  return ChannelMenuMarks{checked, CountMasked(shown.MaskArray) == 0};
}

int MenuResourceFor(int kind) {
  if (kind == ChannelMenuKind) return ChannelMenuResource;
  if (kind == AboutMenuKind) return AboutMenuResource;
  return 0;
}
