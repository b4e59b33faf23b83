// What the mirror itself costs the display thread per frame, for the
// simulated player's demo song on 4 units (from frame 100 on): the frames are
// drawn onto a surface that does nothing, once straight and once through the
// mirror, and the difference is the mirror's work. Each with the processor's
// caches as the last frame left them, and with them emptied between frames,
// as the display thread finds them after 32 ms of other programs' work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "scripted_run.h"
#include "gfx/mirror_surface.h"

namespace {

constexpr long Frames = 1600, Skipped = 100;
using Clock = std::chrono::steady_clock;

// Draws nothing; copies always draw (as a selected sheet on GDI would).
int NullSelect(void*, int) { return 1; }
void NullCopy(void*, int, int, int, int, int, int) {}
void NullFill(void*, int, int, int, int, uint32_t) {}
void NullPixel(void*, int, int, uint32_t) {}
void NullStripes(void*, int, int, int, int, uint32_t, uint32_t, int, int) {}
const SurfaceOps NullOps = {NullSelect, NullCopy, NullFill, NullPixel, NullStripes, nullptr, nullptr};

// Passes every call on, and starts the frame's clock at its first call.
struct FrameClock {
  Surface inner;
  bool running = false;
  Clock::time_point start;
};
FrameClock* F(void* c) {
  FrameClock* f = static_cast<FrameClock*>(c);
  if (!f->running) {
    f->running = true;
    f->start = Clock::now();
  }
  return f;
}
int ClockSelect(void* c, int s) { return F(c)->inner.ops->SelectSheet(F(c)->inner.ctx, s); }
void ClockCopy(void* c, int x, int y, int w, int h, int sx, int sy) {
  F(c)->inner.ops->CopyBlock(F(c)->inner.ctx, x, y, w, h, sx, sy);
}
void ClockFill(void* c, int x, int y, int w, int h, uint32_t colour) {
  F(c)->inner.ops->FillRect(F(c)->inner.ctx, x, y, w, h, colour);
}
void ClockPixel(void* c, int x, int y, uint32_t colour) { F(c)->inner.ops->SetPixel(F(c)->inner.ctx, x, y, colour); }
Surface ClockDirect(void* c) { return SurfaceDirect(F(c)->inner); }
int ClockShows(void* c, int x, int y, int w, int h, uint32_t* colour) {
  return SurfaceShows(F(c)->inner, x, y, w, h, colour) ? 1 : 0;
}
const SurfaceOps ClockOps = {ClockSelect, ClockCopy, ClockFill, ClockPixel, nullptr, ClockDirect, ClockShows};

// Microseconds a frame takes, from its first drawing call to its end.
double FrameMicroseconds(bool highSpeed, bool mirrored, bool cold) {
  static PixelSheet sheets[SheetCount];
  static const bool loaded = LoadPixelSheets(sheets);
  if (!loaded) return -1;
  static MirrorSurface mirror;
  // Larger than the processor's caches.
  static std::vector<uint8_t> sweep(64u << 20);
  const Surface null{&NullOps, nullptr};
  FrameClock clock;
  double total = 0;
  RunHooks hooks;
  hooks.frameSurface = [&](DisplayRun& run, const Surface&, int width, int height) {
    clock.inner = null;
    if (mirrored) clock.inner = StartFrameMirror(&mirror, sheets, null, width, height, run);
    return Surface{&ClockOps, &clock};
  };
  hooks.frameDone = [&] {
    if (mirrored) FlushMirror(&mirror);
  };
  hooks.afterFrame = [&](long k, const PixelCanvas&, uint64_t) {
    if (clock.running && k >= Skipped) total += std::chrono::duration<double, std::micro>(Clock::now() - clock.start).count();
    clock.running = false;
    if (cold)
      for (size_t i = 0; i < sweep.size(); i += 64) sweep[i]++;
  };
  ScriptedRun run{"demo", "", highSpeed, false, {{4, Frames, -1}}};
  std::string error;
  if (!RunDisplay(run, sheets, hooks, &error)) return -1;
  return total / double(Frames - Skipped);
}

void BM_DemoSongMirrorWork(benchmark::State& state) {
  const bool highSpeed = state.range(0) != 0, cold = state.range(1) != 0;
  double straight = 0, mirrored = 0;
  for (auto _ : state) {
    straight = FrameMicroseconds(highSpeed, false, cold);
    mirrored = FrameMicroseconds(highSpeed, true, cold);
    if (straight < 0 || mirrored < 0) return state.SkipWithError("the demo run failed");
  }
  state.counters["frame_us"] = straight;
  state.counters["mirror_us"] = mirrored - straight;
  state.SetLabel(std::string(highSpeed ? "high-speed" : "normal") + (cold ? ", caches emptied between frames" : ", caches warm"));
}
BENCHMARK(BM_DemoSongMirrorWork)
    ->ArgNames({"high", "cold"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
