// The display's frame on the pixel surface for 64 channels: nothing changed,
// every row's note changed, and a full redraw after a cache reset; each at
// zoom 1 and at zoom 2 (the /z2 window, drawn through the zoomed surface).
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/geometry.h"
#include "panels/frame.h"
#include "base/timing.h"
#include "gfx/pixel_surface.h"
#include "gfx/zoom_surface.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/display_run.h"

namespace {

// Writes one note into the 64-channel snapshot's record for this slot. The pitch goes in as two
// bytes, low byte first: note 24 gives 64 + 1536 + 20 = 1620, stored as 84 and 6. The remainder by
// 60 keeps the byte at 18 at 236 or less.
void SetNote(WorkSnapshot& s, int slot, int note, uint8_t keyOns) {
  uint8_t* r = SnapshotRecord(s, slot);
  r[0] = 1;  // in use
  const int pitch = 64 + 64 * note + 20;
  r[8] = uint8_t(pitch);
  r[9] = uint8_t(pitch >> 8);
  r[18] = uint8_t(4 * (note % 60));
  r[20] = keyOns;
  r[21] = uint8_t(note);
  r[22] = uint8_t(slot);
  r[23] = uint8_t(60 + slot);
  r[24] = uint8_t(4 * slot);
}

// The canvas keeps the addresses of this object's own scaled sheets, so a copied or moved display
// would still point into the old one.
struct BenchDisplay {
  PixelSheet plain[SheetCount], sheets[SheetCount];
  PixelCanvas canvas;
  ZoomSurface zoomed;
  Surface surface{};
  DisplayRun run;
  bool ok = false;

  explicit BenchDisplay(int zoom) {
    ok = LoadPixelSheets(plain);
    for (int s = 0; s < SheetCount; ++s) ScalePixelSheet(plain[s], zoom, &sheets[s]);
    StartDisplayRun(&run, DisplayRunStart{4, false, false, zoom});
    InitCanvas(&canvas, zoom * WindowWidthFor(4), zoom * WindowHeight);
    for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = &sheets[s];
    surface = ZoomedSurface(&zoomed, PixelSurface(&canvas), zoom);
    WorkSnapshot& shown = run.Snapshot;
    std::memset(&shown, 0, sizeof shown);
    for (int i = 0; i < 64; ++i) {
      shown.KindArray[i] = uint8_t(1 + i % 3);
      shown.ChannelNoArray[i] = uint8_t(1 + i % 16);
      // Notes run from 24 to 71, and slots 48 to 63 start again at 24.
      SetNote(shown, i, 24 + i % 48, 1);
    }
    shown.Header[HdrTempo] = 132;
    shown.Header[HdrTotalClockCount] = 10000;
    shown.Header[HdrClockCount] = 1234;
    PaintBackground(surface, 4);
    ResetDisplayCaches(&run.Display, 4);
    for (int f = 0; f < 300; ++f) Frame();  // meters and histories settle
  }
  // Draws from the run's own snapshot, so a SetNote on it shows in the next frame.
  void Frame() { DrawFrame(run, surface, run.Snapshot); }
};

BenchDisplay& Display(benchmark::State& state) {
  // Both displays are built on the first call, outside the timed loops, and shared by all three
  // benchmarks, which thus inherit the notes and caches the previous one left.
  static BenchDisplay one(1), two(2);
  return state.range(0) == 2 ? two : one;
}

void BM_FrameNothingChanged(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  for (auto _ : state) d.Frame();
}
BENCHMARK(BM_FrameNothingChanged)->ArgName("zoom")->Arg(1)->Arg(2);

void BM_FrameEveryNoteChanges(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  uint8_t keyOns = 2;
  for (auto _ : state) {
    ++keyOns;
    // Each step moves every note, also when keyOns wraps: slot 0 goes from 24 + 255 % 48 = 39 to
    // 24. The 64 writes are part of the measured time.
    for (int i = 0; i < 64; ++i) SetNote(d.run.Snapshot, i, 24 + (i + keyOns) % 48, keyOns);
    d.Frame();
  }
}
BENCHMARK(BM_FrameEveryNoteChanges)->ArgName("zoom")->Arg(1)->Arg(2);

void BM_FullRedrawAfterReset(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  for (auto _ : state) {
    // Needed in each iteration, as the frame before has filled the caches again.
    ResetDisplayCaches(&d.run.Display, 4);
    d.Frame();
  }
}
BENCHMARK(BM_FullRedrawAfterReset)->ArgName("zoom")->Arg(1)->Arg(2);

}  // namespace
