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

bool StopAsked(const std::atomic<int32_t>* goOn) { return goOn != nullptr && goOn->load() == 0; }

}  // namespace

std::atomic<uint32_t> WindowDrawnElsewhere{0};

void RequestDisplayCacheReset() {
  NoteWindowDrawnElsewhere();
  ResetRequested.store(true);
}

bool DrawFrame(const Surface& s, const std::atomic<int32_t>* goOn) {
  if (ResetRequested.exchange(false)) ResetDisplayCaches();
  const int32_t units = UnitCount.load();
  const int channels = units * 16;
  // Without a display delay this is the Snapshot itself.
  const WorkSnapshot& shown = DelayedSnapshot();
  auto record = [&shown](int i) { return shown.Records + ChannelRecordSize * i; };

  SurfaceSelect(s, SheetSmallGlyphs);
  SoundingCounts[1] = SoundingCounts[2] = SoundingCounts[3] = 0;
  // Each widget writes its cache as it draws, so a frame left between two
  // rows leaves no cache claiming what the window does not show.
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    UpdateStripState(s, i, RowCaches[i], record(i));
  }
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    DrawChannelRow(s, i, RowCaches[i], record(i), shown);
  }
  if (StopAsked(goOn)) return false;
  ++FrameCounter;

  SurfaceSelect(s, SheetLargeDigits);
  DrawStatusPanel(s, units * UnitWidth, StatusPanelTop, shown);
  return true;
}
