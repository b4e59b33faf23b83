/*
 * Tiles the unit panel from the left edge; with 2 units the status panel starts at 2 * UnitWidth.
 */
#include "panels/background.h"

#include "base/geometry.h"

void PaintBackground(const Surface& s, int32_t units) {
  SurfaceSelect(s, SheetUnitPanel);
  for (int u = 0; u < units; ++u) SurfaceCopy(s, UnitWidth * u, 0, UnitWidth, WindowHeight, 0, 0);
  SurfaceSelect(s, SheetStatusPanel);
  SurfaceCopy(s, UnitWidth * units, 0, StatusPanelWidth, WindowHeight, 0, 0);
}
