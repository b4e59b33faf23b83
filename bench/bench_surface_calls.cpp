// Surface calls per frame for the simulated player's demo song on 4 units,
// in both speed modes: as the frame code makes them (the plain pixel
// surface), and as they reach the surface below the mirror, which passes on
// only what changes a pixel. Counted from frame 100 on, past the first full
// redraw.
#include <benchmark/benchmark.h>

#include <string>

#include "display_run.h"
#include "gfx/mirror_surface.h"

namespace {

constexpr long Frames = 1600, Skipped = 100;

void BM_DemoSongSurfaceCalls(benchmark::State& state) {
  const bool highSpeed = state.range(0) != 0, mirrored = state.range(1) != 0;
  static PixelSheet sheets[SheetCount];
  static const bool loaded = LoadPixelSheets(sheets);
  if (!loaded) return state.SkipWithError("sheets do not decode");
  DisplayRun run{"demo", "", highSpeed, false, {{4, Frames, -1}}};
  static MirrorSurface mirror;
  uint64_t calls[5] = {}, last[5] = {};
  for (auto _ : state) {
    RunHooks hooks;
    if (mirrored)
      hooks.frameSurface = [&](const Surface& window, int width, int height) {
        return StartFrameMirror(&mirror, sheets, window, width, height);
      };
    if (mirrored) hooks.frameDone = [&] { FlushMirror(&mirror); };
    hooks.afterFrame = [&](long k, const PixelCanvas& c, uint64_t) {
      const uint64_t now[5] = {c.fills, c.copies, c.pixelsSet, c.selects, c.stripes};
      for (int i = 0; i < 5; ++i) {
        if (k >= Skipped) calls[i] += now[i] - last[i];
        last[i] = now[i];
      }
    };
    std::string error;
    if (!RunDisplay(run, sheets, hooks, &error)) return state.SkipWithError(error.c_str());
  }
  const double frames = double(state.iterations()) * double(Frames - Skipped);
  state.counters["fills"] = double(calls[0]) / frames;
  state.counters["copies"] = double(calls[1]) / frames;
  state.counters["pixels"] = double(calls[2]) / frames;
  state.counters["selects"] = double(calls[3]) / frames;
  // Runs of lines the mirror passes as one call.
  state.counters["stripes"] = double(calls[4]) / frames;
  state.SetLabel(std::string(highSpeed ? "high-speed" : "normal") + (mirrored ? ", through the mirror" : ", plain"));
}
BENCHMARK(BM_DemoSongSurfaceCalls)
    ->ArgNames({"high", "mirror"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
