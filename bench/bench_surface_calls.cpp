// Surface calls per frame for the simulated player's demo song on 4 units,
// in both speed modes: as the frame code makes them (the plain pixel
// surface), and as they reach the surface below the mirror, which passes on
// only what changes a pixel. Counted from frame 100 on, past the first full
// redraw.
#include <benchmark/benchmark.h>

#include <string>

#include "scripted_run.h"

namespace {

constexpr long Frames = 1600, Skipped = 100;

void BM_DemoSongSurfaceCalls(benchmark::State& state) {
  const bool highSpeed = state.range(0) != 0, mirrored = state.range(1) != 0;
  static PixelSheet sheets[SheetCount];
  static const bool loaded = LoadPixelSheets(sheets);
  if (!loaded) return state.SkipWithError("sheets do not decode");
  ScriptedRun run{"demo", "", highSpeed, false, {{4, Frames, -1}}};
  SurfaceCalls calls;
  for (auto _ : state) {
    std::string error;
    if (!CountSurfaceCalls(run, sheets, mirrored, Skipped, &calls, &error)) return state.SkipWithError(error.c_str());
  }
  const double frames = double(state.iterations()) * double(Frames - Skipped);
  state.counters["fills"] = double(calls.fills) / frames;
  state.counters["copies"] = double(calls.copies) / frames;
  state.counters["pixels"] = double(calls.pixels) / frames;
  state.counters["selects"] = double(calls.selects) / frames;
  // Runs of lines the mirror passes as one call.
  state.counters["stripes"] = double(calls.stripes) / frames;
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
