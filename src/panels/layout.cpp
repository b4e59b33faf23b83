#include "panels/layout.h"

#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/display_run.h"

namespace {

constexpr int RowAreaBottom = 579;  // rows stop before the meter block
constexpr int MeterPitch = 20;
constexpr int MeterTop = 593;
constexpr int DragStripHeight = 18;

}  // namespace

void LayoutUnits(DisplayRun* run, int32_t units) {
  run->Layout.UnitCount.store(units);
  for (int u = 0; u < units; ++u) {
    for (int k = 0; FirstRowY + RowPitch * k < RowAreaBottom; ++k) {
      ChannelRowCache& c = run->Display.RowCaches[RowsPerUnit * u + k];
      c.RowX = UnitWidth * u + RowLeft;
      c.RowY = FirstRowY + RowPitch * k;
      c.MeterX = UnitWidth * u + 14 + MeterPitch * k;
      c.MeterY = MeterTop;
    }
  }
  PlaceButtons(&run->ButtonBar, units);
  run->Layout.DragStrip = ClientRect{0, 0, UnitWidth * units, DragStripHeight};
}
