/*
 * Puts the shared display state back to its start before applying the three choices held in
 * `start`.
 */
#include "engine/run_start.h"

#include "base/timing.h"
#include "link/work_area.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/keyboard.h"
#include "panels/layout.h"

void StartDisplayRun(const DisplayRunStart& start) {
  StartDisplayState();
  ResetSnapshot();
  ForgetHoverButton();
  // Sets values only; ApplySpeedMode would also start the refresh timer.
  ApplySpeedModeValues(start.HighSpeed ? 1 : 0);
  UseAlternateKeyboard(start.Alternate);
  LayoutUnits(start.Units);
}
