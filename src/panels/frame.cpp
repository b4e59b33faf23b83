/*
 * Draws a frame as rows first and status panel second, because the panel is handed the sounding
 * counts that DrawRows zeroes at its start. The rows are gone over twice, once for the strip
 * states and once for the rest. DrawMappedFrame takes the same path with the channels rearranged
 * by MapRows, but counts the sounding channels from the snapshot itself.
 */
#include "panels/frame.h"

#include <cstring>

#include "base/geometry.h"
#include "panels/caches.h"
#include "panels/rows.h"
#include "panels/status_panel.h"

namespace {

constexpr int StatusPanelTop = 100;

bool StopAsked(const std::atomic<int32_t>* goOn) { return goOn != nullptr && goOn->load() == 0; }

}  // namespace

void RequestDisplayCacheReset(DisplayState* d) {
  // The counter is bumped before the flag is set, so the frame that takes the flag already reads
  // the new count when it forgets the row lines.
  NoteWindowDrawnElsewhere(d);
  d->ResetRequested.store(true);
}

RowPass RowPassOf(DisplayRun& run) {
  DisplayState& d = run.Display;
  return RowPass{&run.Keyboard, &run.Colours, &run.Timing, d.FrameCounter, d.SoundingCounts, &d.RowLines,
                 &d.WindowDrawnElsewhere};
}

namespace {

// The frame's rows, from `rows`, every place below the layout's channels
// but those whose bit is set in `skipped`.
bool DrawRows(DisplayRun& run, const Surface& s, const WorkSnapshot& rows, int32_t units, uint64_t skipped,
              const std::atomic<int32_t>* goOn) {
  DisplayState& d = run.Display;
  // The exchange reads and clears the request in one step; one that arrives later stays set for
  // the next frame.
  if (d.ResetRequested.exchange(false)) ResetDisplayCaches(&d, units);
  const int channels = units * RowsPerUnit;

  SurfaceSelect(s, SheetSmallGlyphs);
  d.SoundingCounts[1] = d.SoundingCounts[2] = d.SoundingCounts[3] = 0;
  const RowPass pass = RowPassOf(run);
  // Each widget writes its cache as it draws, so a frame left between two
  // rows leaves no cache claiming what the window does not show.
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    if (skipped >> i & 1) continue;
    UpdateStripState(s, pass, d.RowCaches[i], SnapshotRecord(rows, i));
  }
  for (int i = 0; i < channels; ++i) {
    if (StopAsked(goOn)) return false;
    if (skipped >> i & 1) continue;
    DrawChannelRow(s, pass, i, d.RowCaches[i], SnapshotRecord(rows, i), rows);
  }
  // Asked once more after the last row, so that a stop at this point leaves out the panel too.
  return !StopAsked(goOn);
}

void DrawPanel(DisplayRun& run, const Surface& s, const WorkSnapshot& shown, int32_t units) {
  DisplayState& d = run.Display;
  // Counted after the rows: in the first frame the rows are drawn at 0 and the panel at 1.
  ++d.FrameCounter;
  SurfaceSelect(s, SheetLargeDigits);
  const StatusPass panel{d.SoundingCounts, d.FrameCounter, run.Timing.AnimationDelay, run.Player.VersionText,
                         &run.Colours};
  DrawStatusPanel(s, &d.Panel, panel, units * UnitWidth, StatusPanelTop, shown);
}

}  // namespace

bool DrawFrame(DisplayRun& run, const Surface& s, const WorkSnapshot& shown, const std::atomic<int32_t>* goOn) {
  const int32_t units = run.Layout.UnitCount.load();
  if (!DrawRows(run, s, shown, units, 0, goOn)) return false;
  DrawPanel(run, s, shown, units);
  return true;
}

void MapRows(const WorkSnapshot& shown, const RowMap& map, WorkSnapshot* out) {
  // Clearing first is what empties the places from Count on. `out` must not be `shown` itself,
  // which would be wiped before it is read.
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->Header, shown.Header, sizeof out->Header);
  for (int i = 0; i < map.Count && i < MaxChannels; ++i) {
    // Keeps any byte value within the arrays: 70 becomes 6.
    const int c = map.Channels[i] % MaxChannels;
    out->KindArray[i] = shown.KindArray[c];
    out->ChannelNoArray[i] = shown.ChannelNoArray[c];
    out->MaskArray[i] = shown.MaskArray[c];
    std::memcpy(SnapshotRecord(*out, i), SnapshotRecord(shown, c), ChannelRecordSize);
  }
}

void DrawMappedFrame(DisplayRun& run, const Surface& s, const WorkSnapshot& shown, const RowMap& map,
                     int32_t windowChannels) {
  WorkSnapshot rows;
  MapRows(shown, map, &rows);
  uint64_t skipped = 0;
  for (int i = 0; i < map.Count && i < MaxChannels; ++i)
    if (map.Channels[i] >= windowChannels) skipped |= uint64_t(1) << i;
  const int32_t units = run.Layout.UnitCount.load();
  DrawRows(run, s, rows, units, skipped, nullptr);
  // Has to stand between the two calls: DrawRows zeroes the counts, and DrawPanel passes them on
  // to the panel.
  CountSoundingChannels(shown, windowChannels, run.Display.SoundingCounts);
  DrawPanel(run, s, shown, units);
}
