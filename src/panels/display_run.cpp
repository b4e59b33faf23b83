/*
 * Assembles a display run from its start options, in an order that matters. StartDisplayState
 * clears the row caches, so LayoutUnits comes last to fill in their origins. The ring needs the
 * timer period set by the speed mode and the initial snapshot.
 */
#include "panels/display_run.h"

void StartDisplayRun(DisplayRun* run, const DisplayRunStart& start) {
  StartDisplayState(&run->Display);
  run->Snapshot = InitialSnapshot();
  run->ButtonBar = InitialButtonBar();
  ApplySpeedModeValues(&run->Timing, start.HighSpeed ? 1 : 0);
  run->Keyboard = KeyboardColouringFor(start.Alternate);
  run->Player = start.Player;
  run->Zoom = start.Zoom;
  // The palette is copied, so the caller's need not outlive this call.
  run->Colours = start.Colours ? *start.Colours : ClassicPalette();
  InitSnapshotRing(&run->Ring, DelayTicks(start.DelayMs, run->Timing.TimerPeriod), uint32_t(start.DelayMs),
                   run->Snapshot);
  LayoutUnits(run, start.Units);
}

void LayoutUnits(DisplayRun* run, int32_t units) {
  PlaceUnits(&run->Layout, run->Display.RowCaches, &run->ButtonBar, units);
}

PlayerInfo PlayerWithVersion(uint32_t major, uint32_t minor, uint32_t revision) {
  PlayerInfo p{};
  p.VersionWords[0] = major, p.VersionWords[1] = minor, p.VersionWords[2] = revision;
  BuildVersionText(major, minor, revision, p.VersionText);
  return p;
}
