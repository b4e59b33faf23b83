#include "engine/frame.h"

#include "app/shell_state.h"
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

std::atomic<uint32_t> WindowDrawnElsewhere{0};

void RequestDisplayCacheReset() {
  NoteWindowDrawnElsewhere();
  ResetRequested.store(true);
}

void DrawFrame(const Surface& s) {
  if (ResetRequested.exchange(false)) ResetDisplayCaches();
  const int32_t units = UnitCount.load();
  const int channels = units * 16;

  SurfaceSelect(s, SheetSmallGlyphs);
  SoundingCounts[1] = SoundingCounts[2] = SoundingCounts[3] = 0;
  for (int i = 0; i < channels; ++i) UpdateStripState(s, i, RowCaches[i], SnapshotRecord(i));
  for (int i = 0; i < channels; ++i) DrawChannelRow(s, i, RowCaches[i], SnapshotRecord(i));
  ++FrameCounter;

  SurfaceSelect(s, SheetLargeDigits);
  DrawStatusPanel(s, units * UnitWidth, StatusPanelTop);
}
