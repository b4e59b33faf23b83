/*
 * Computes all origins for a unit count: within a unit the rows run downwards and their meters
 * from left to right.
 */
#include "panels/layout.h"

#include "panels/buttons.h"
#include "panels/caches.h"

namespace {

constexpr int RowAreaBottom = 579;  // rows stop before the meter block
constexpr int MeterPitch = 20;
constexpr int MeterTop = 593;
constexpr int DragStripHeight = 18;

}  // namespace

void PlaceUnits(DisplayLayout* layout, ChannelRowCache* rows, ButtonBarState* bar, int32_t units) {
  layout->UnitCount.store(units);
  for (int u = 0; u < units; ++u) {
    for (int k = 0; FirstRowY + RowPitch * k < RowAreaBottom; ++k) {
      // Row k of unit u uses slot RowsPerUnit * u + k, so the loop must not yield more than
      // RowsPerUnit rows, or it would overwrite the next unit's.
      ChannelRowCache& c = rows[RowsPerUnit * u + k];
      c.RowX = UnitWidth * u + RowLeft;
      c.RowY = FirstRowY + RowPitch * k;
      c.MeterX = UnitWidth * u + 14 + MeterPitch * k;
      c.MeterY = MeterTop;
    }
  }
  PlaceButtons(bar, units);
  layout->DragStrip = ClientRect{0, 0, UnitWidth * units, DragStripHeight};
}
