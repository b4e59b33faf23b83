#include "panels/frame.h"

#include "base/geometry.h"
#include "panels/caches.h"
#include "panels/rows.h"
#include "panels/status_panel.h"

namespace {

constexpr int StatusPanelTop = 100;

bool StopAsked(const std::atomic<int32_t>* goOn) { return goOn != nullptr && goOn->load() == 0; }

}  // namespace

void RequestDisplayCacheReset(DisplayState* d) {
  NoteWindowDrawnElsewhere(d);
  d->ResetRequested.store(true);
}

RowPass RowPassOf(DisplayRun& run) {
  DisplayState& d = run.Display;
  return RowPass{&run.Keyboard, &run.Colours, &run.Timing, d.FrameCounter, d.SoundingCounts, &d.RowLines,
                 &d.WindowDrawnElsewhere};
}

bool DrawFrame(DisplayRun& run, const Surface& s, const WorkSnapshot& shown, const std::atomic<int32_t>* goOn) {
  DisplayState& d = run.Display;
  const int32_t units = run.Layout.UnitCount.load();
  if (d.ResetRequested.exchange(false)) ResetDisplayCaches(&d, units);
  const int channels = units * RowsPerUnit;

  SurfaceSelect(s, SheetSmallGlyphs);
  d.SoundingCounts[1] = d.SoundingCounts[2] = d.SoundingCounts[3] = 0;
  const RowPass pass = RowPassOf(run);
  // Each widget writes its cache as it draws, so a frame left between two
  // rows leaves no cache claiming what the window does not show.
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    UpdateStripState(s, pass, d.RowCaches[i], SnapshotRecord(shown, i));
  }
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    DrawChannelRow(s, pass, i, d.RowCaches[i], SnapshotRecord(shown, i), shown);
  }
  if (StopAsked(goOn)) return false;
  ++d.FrameCounter;

  SurfaceSelect(s, SheetLargeDigits);
  const StatusPass panel{d.SoundingCounts, d.FrameCounter, run.Timing.AnimationDelay, run.Player.VersionText,
                         &run.Colours};
  DrawStatusPanel(s, &d.Panel, panel, units * UnitWidth, StatusPanelTop, shown);
  return true;
}
