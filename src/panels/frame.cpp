#include "panels/frame.h"

#include "base/geometry.h"
#include "link/snapshot_ring.h"
#include "link/work_area.h"
#include "panels/caches.h"
#include "panels/layout.h"
#include "panels/rows.h"
#include "panels/status_panel.h"

namespace {

constexpr int StatusPanelTop = 100;

bool StopAsked(const std::atomic<int32_t>* goOn) { return goOn != nullptr && goOn->load() == 0; }

}  // namespace

void RequestDisplayCacheReset() {
  NoteWindowDrawnElsewhere();
  Display.ResetRequested.store(true);
}

bool DrawFrame(const Surface& s, const std::atomic<int32_t>* goOn) {
  DisplayState& d = Display;
  if (d.ResetRequested.exchange(false)) ResetDisplayCaches();
  const int32_t units = Layout.UnitCount.load();
  const int channels = units * RowsPerUnit;
  // Without a display delay this is the Snapshot itself.
  const WorkSnapshot& shown = DelayedSnapshot();
  auto record = [&shown](int i) { return shown.Records + ChannelRecordSize * i; };

  SurfaceSelect(s, SheetSmallGlyphs);
  d.SoundingCounts[1] = d.SoundingCounts[2] = d.SoundingCounts[3] = 0;
  // Each widget writes its cache as it draws, so a frame left between two
  // rows leaves no cache claiming what the window does not show.
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    UpdateStripState(s, i, d.RowCaches[i], record(i));
  }
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    DrawChannelRow(s, i, d.RowCaches[i], record(i), shown);
  }
  if (StopAsked(goOn)) return false;
  ++d.FrameCounter;

  SurfaceSelect(s, SheetLargeDigits);
  DrawStatusPanel(s, units * UnitWidth, StatusPanelTop, shown);
  return true;
}
