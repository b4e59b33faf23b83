// The display's frame on the pixel surface for 64 channels: nothing changed,
// every row's note changed, and a full redraw after a cache reset; each at
// zoom 1 and at zoom 2 (the /z2 window, drawn through the zoomed surface).
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/geometry.h"
#include "engine/run_start.h"
#include "panels/frame.h"
#include "base/timing.h"
#include "gfx/pixel_surface.h"
#include "gfx/zoom_surface.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/layout.h"

namespace {

uint8_t* Rec(int slot) { return Snapshot.Records + ChannelRecordSize * slot; }

// Writes only some bytes of the record and leaves the rest as they were, so the records must have
// been cleared once before. The pitch goes in low byte first: note 24 gives 64 + 1536 + 20 = 1620,
// stored as 84 and 6.
void SetNote(int slot, int note, uint8_t keyOns) {
  uint8_t* r = Rec(slot);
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

// The canvas points at this object's own sheets, and the surface is built from the addresses of
// its canvas and zoomed members, so a display must stay where it was constructed.
struct BenchDisplay {
  PixelSheet plain[SheetCount], sheets[SheetCount];
  PixelCanvas canvas;
  ZoomSurface zoomed;
  Surface surface{};
  bool ok = false;

  explicit BenchDisplay(int zoom) {
    ok = LoadPixelSheets(plain);
    for (int s = 0; s < SheetCount; ++s) ScalePixelSheet(plain[s], zoom, &sheets[s]);
    StartDisplayRun(DisplayRunStart{4, false, false});
    InitCanvas(&canvas, zoom * WindowWidthFor(4), zoom * WindowHeight);
    for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = &sheets[s];
    surface = ZoomedSurface(&zoomed, PixelSurface(&canvas), zoom);
    std::memset(&Snapshot, 0, sizeof Snapshot);
    for (int i = 0; i < 64; ++i) {
      Snapshot.KindArray[i] = uint8_t(1 + i % 3);
      Snapshot.ChannelNoArray[i] = uint8_t(1 + i % 16);
      SetNote(i, 24 + i % 48, 1);
    }
    Snapshot.Header[HdrTempo] = 132;
    Snapshot.Header[HdrTotalClockCount] = 10000;
    Snapshot.Header[HdrClockCount] = 1234;
    PaintBackground(surface);
    ResetDisplayCaches();
    for (int f = 0; f < 300; ++f) DrawFrame(surface);  // meters and histories settle
  }
};

// The caches are the process's own, so a display is settled again whenever
// the benchmark switches zoom.
BenchDisplay& Display(benchmark::State& state) {
  // Both displays are built on the first call, one after the other, and share Snapshot, which each
  // constructor clears and fills alike. As last starts null, the first call settles its display
  // again whichever zoom it asks for.
  static BenchDisplay one(1), two(2);
  static BenchDisplay* last = nullptr;
  BenchDisplay& d = state.range(0) == 2 ? two : one;
  if (last != &d) {
    ResetDisplayCaches();
    for (int f = 0; f < 300; ++f) DrawFrame(d.surface);
    last = &d;
  }
  return d;
}

void BM_FrameNothingChanged(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  for (auto _ : state) DrawFrame(d.surface);
}
BENCHMARK(BM_FrameNothingChanged)->ArgName("zoom")->Arg(1)->Arg(2);

void BM_FrameEveryNoteChanges(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  uint8_t keyOns = 2;
  for (auto _ : state) {
    ++keyOns;
    // The notes move up by one each pass: row 0 goes from 27 to 28. When keyOns wraps from 255 to
    // 0 the offset drops from 15 to 0, so every note still changes.
    for (int i = 0; i < 64; ++i) SetNote(i, 24 + (i + keyOns) % 48, keyOns);
    DrawFrame(d.surface);
  }
}
BENCHMARK(BM_FrameEveryNoteChanges)->ArgName("zoom")->Arg(1)->Arg(2);

void BM_FullRedrawAfterReset(benchmark::State& state) {
  BenchDisplay& d = Display(state);
  if (!d.ok) return state.SkipWithError("sheets do not decode");
  for (auto _ : state) {
    // The reset is timed together with the frame; without it, passes after the first would find
    // nothing changed.
    ResetDisplayCaches();
    DrawFrame(d.surface);
  }
}
BENCHMARK(BM_FullRedrawAfterReset)->ArgName("zoom")->Arg(1)->Arg(2);

}  // namespace
