// One display run: everything the ticks and the frames read and write, made
// by StartDisplayRun and handed to whoever needs it (the frames as a
// parameter, the tick through the timer's user word, the window procedure
// through the window's user data). Each widget is handed its own part.
#pragma once
#include <cstdint>

#include "base/palette.h"
#include "base/timing.h"
#include "link/command_channel.h"
#include "link/snapshot_ring.h"
#include "link/work_area.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/keyboard.h"
#include "panels/layout.h"

struct DisplayRunStart {
  int32_t Units = 2;       // keyboard units laid out, 1..4
  bool HighSpeed = false;  // the speed mode's timing values
  bool Alternate = false;  // the alternate keyboard colouring
  int32_t Zoom = 1;        // every display pixel a Zoom x Zoom block on the window
  int32_t DelayMs = 0;     // the display delay (0: none)
  PlayerInfo Player{};     // the player's replies (its version text is drawn)
  const Palette* Colours = nullptr;  // null: the classic look
};

struct DisplayRun {
  DisplayLayout Layout;
  DisplayState Display;
  KeyboardColouring Keyboard;
  ButtonBarState ButtonBar;
  SpeedTiming Timing;
  PlayerInfo Player;
  int32_t Zoom;
  Palette Colours;
  // The newest snapshot, written by the ticks (main and display threads
  // read it too: what acts on the player reads this one)...
  WorkSnapshot Snapshot;
  // ...and the ones the display delay keeps for the frames.
  SnapshotRing Ring;
};

// `run` as a new process has it, then `start.Units` units laid out. A
// delay whose memory cannot be had leaves the run without one.
void StartDisplayRun(DisplayRun* run, const DisplayRunStart& start);

// Lays out `units` units in `run` (PlaceUnits on its layout, rows and buttons).
void LayoutUnits(DisplayRun* run, int32_t units);

// The player's version as its replies tell it (for runs without a player).
PlayerInfo PlayerWithVersion(uint32_t major, uint32_t minor, uint32_t revision);
