// The window's command ids (WM_COMMAND), from the buttons, the menus and other
// programs. The player's own short commands are ShortCommand (link).
#pragma once
#include <cstdint>

enum CommandId : uint32_t {
  CmdClose = 1000,
  CmdMinimise = 1001,
  CmdPlayButton = 1002,
  CmdStopButton = 1003,
  CmdPauseButton = 1004,
  CmdFadeButton = 1005,
  CmdAboutMenu = 1006,
  CmdUnitMore = 1007,
  CmdUnitFewer = 1008,
  CmdToggleMask = 40001,
  CmdMaskOthers = 40002,
  CmdClearMasks = 40003,
  CmdInvertMasks = 40004,
  CmdDoubleClickToggles = 40005,
  CmdDoubleClickMasksOthers = 40006,
  CmdCloseExternal = 40011,
  CmdMinimiseExternal = 40013,
  CmdHomePage = 40014,
};
