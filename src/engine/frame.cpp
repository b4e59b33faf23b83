#include "engine/frame.h"

#include "app/shell_state.h"
#include "link/snapshot_ring.h"
#include "link/work_area.h"
#include "panels/caches.h"
#include "panels/layout.h"
#include "panels/rows.h"
#include "panels/status_panel.h"

uint32_t FrameCounter = 0;

namespace {

// Set by the main thread's paint handling, taken by the display thread, so
// the caches are never reset halfway through a frame.
std::atomic<bool> ResetRequested{false};

constexpr int StatusPanelTop = 100;

}  // namespace

void RequestDisplayCacheReset() { ResetRequested.store(true); }

void DrawFrame(const Surface& s) {
  if (ResetRequested.exchange(false)) ResetDisplayCaches();
  const int32_t units = UnitCount.load();
  const int channels = units * 16;
  // Without a display delay this is the Snapshot itself.
  const WorkSnapshot& shown = DelayedSnapshot();
  auto record = [&shown](int i) { return shown.Records + ChannelRecordSize * i; };

  SurfaceSelect(s, SheetSmallGlyphs);
  SoundingCounts[1] = SoundingCounts[2] = SoundingCounts[3] = 0;
  for (int i = 0; i < channels; ++i) UpdateStripState(s, i, RowCaches[i], record(i));
  for (int i = 0; i < channels; ++i) DrawChannelRow(s, i, RowCaches[i], record(i), shown);
  ++FrameCounter;

  SurfaceSelect(s, SheetLargeDigits);
  DrawStatusPanel(s, units * UnitWidth, StatusPanelTop, shown);
}
