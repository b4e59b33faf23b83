// Recording and replaying: the tick's hand-over to the queue, the writer's
// work per tick (deltas and deflate), and how fast a recording of the demo
// song is drawn again as frames (what bounds refrender --replay --raw).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/geometry.h"
#include "panels/display_run.h"
#include "panels/buttons.h"
#include "panels/frame.h"
#include "base/timing.h"
#include "gfx/pixel_surface.h"
#include "link/snapshot.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/layout.h"
#include "record/recorder.h"
#include "sim/demo_song.h"
#include "sim/player.h"
#include "sim/work_image.h"

namespace {

constexpr int Units = 4;
constexpr int Ticks = 625;  // 20 s at 32 ms

// The demo song's snapshots, tick by tick, as ZORVANE copies them.
const std::vector<WorkSnapshot>& DemoSnapshots() {
  // Filled on the first call and shared by the benchmarks, which ask for it before their timed
  // loops. A vector that is not empty counts as complete.
  static std::vector<WorkSnapshot> snaps;
  if (!snaps.empty()) return snaps;
  static PlayerState player;
  PlayerLoad(&player, BuildDemoSong(), true);
  std::vector<uint8_t> area(SimAreaSize(SimRecordsOffset));
  WorkSnapshot snapshot = InitialSnapshot();
  for (int t = 0; t < Ticks; ++t) {
    // The first tick advances by nothing, so snapshot 0 shows the song at its start and snapshot
    // 624 shows it at 19968 ms.
    PlayerAdvance(&player, t == 0 ? 0 : 32);
    WorkImage image;
    PlayerImage(player, &image);
    WriteWorkArea(image, area.data(), uint32_t(area.size()), SimRecordsOffset);
    CopyWorkArea(&snapshot, area.data(), area.size(), SimRecordsOffset, Units);
    snaps.push_back(snapshot);
  }
  return snaps;
}

bool Discard(void*, const uint8_t*, size_t) { return true; }
// The context is the vector that collects the recording's bytes in memory, so no disk time is
// measured.
bool Keep(void* c, const uint8_t* d, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(c);
  v->insert(v->end(), d, d + n);
  return true;
}

RecordHeader Header() {
  RecordHeader h;
  h.Units = Units;
  return h;
}

void BM_RecordTickHandOver(benchmark::State& state) {
  const auto& snaps = DemoSnapshots();
  static Recording r;
  StartRecordingTo(&r, Discard, nullptr, Header());
  uint32_t t = 0;
  for (auto _ : state) {
    // The tick number keeps rising while the snapshots repeat: tick 625 takes snapshot 0 again.
    RecordingTick(&r, t, t, Units, snaps[t % Ticks]);
    ++t;
    const RecordItem* item;
    PeekQueue(&r.Queue, &item);  // the writer's side, so the queue never fills
    PopItem(&r.Queue);
  }
  FreeRecording(&r);
}
BENCHMARK(BM_RecordTickHandOver);

void BM_RecordWriterPerTick(benchmark::State& state) {
  const auto& snaps = DemoSnapshots();
  static RecordWriter w;
  std::vector<uint8_t> file;
  BeginRecording(&w, Keep, &file, Header());
  uint32_t t = 0;
  for (auto _ : state) {
    AppendTick(&w, t, t, Units, snaps[t % Ticks]);
    ++t;
  }
  // Must come before the size is read, so that ticks still waiting in an open block count in
  // bytes_per_tick.
  FlushRecordBlock(&w);
  state.counters["bytes_per_tick"] = double(file.size()) / double(t);
}
BENCHMARK(BM_RecordWriterPerTick);

// What the Tick callback needs; it captures nothing and reaches all of this through the visitor's
// context pointer.
struct ReplayBench {
  PixelSheet sheets[SheetCount];
  PixelCanvas canvas;
  Surface surface{};
  std::vector<uint8_t> rgb;
  DisplayRun* run = nullptr;
};

void BM_ReplayDemoFrames(benchmark::State& state) {
  const auto& snaps = DemoSnapshots();
  static RecordWriter w;
  std::vector<uint8_t> file;
  BeginRecording(&w, Keep, &file, Header());
  for (int t = 0; t < Ticks; ++t) AppendTick(&w, uint32_t(t), uint32_t(t), Units, snaps[size_t(t)]);
  FinishRecording(&w, EndStopped);

  static ReplayBench b;
  if (!LoadPixelSheets(b.sheets)) return state.SkipWithError("sheets do not decode");
  static DisplayRun run;
  StartDisplayRun(&run, DisplayRunStart{Units, false, false});
  b.run = &run;
  InitCanvas(&b.canvas, WindowWidthFor(Units), WindowHeight);
  for (int s = 0; s < SheetCount; ++s) b.canvas.sheets[s] = &b.sheets[s];
  b.surface = PixelSurface(&b.canvas);
  RecordVisitor v;
  v.Context = &b;
  // Each frame drawn and turned into the RGB bytes an encoder reads.
  v.Tick = [](void* c, uint32_t, uint32_t, int, const WorkSnapshot& s) {
    ReplayBench* r = static_cast<ReplayBench*>(c);
    DrawFrame(*r->run, r->surface, s);
    // Allocates on the first frame only, as the canvas keeps its size.
    r->rgb.resize(r->canvas.pixels.size() * 3);
    uint8_t* p = r->rgb.data();
    // The lowest byte goes first and the top one is dropped: 0x00332211 becomes 11 22 33.
    for (uint32_t px : r->canvas.pixels) *p++ = uint8_t(px), *p++ = uint8_t(px >> 8), *p++ = uint8_t(px >> 16);
    benchmark::DoNotOptimize(r->rgb.data());
  };
  for (auto _ : state) {
    // Every iteration replays the same file on the same run, so the picture and the caches go back
    // to their start first; otherwise the first tick would be drawn as a change from the last one
    // of the previous pass. This is timed too, once per 625 frames.
    PaintBackground(b.surface, Units);
    ResetDisplayCaches(&run.Display, Units);
    RedrawAllButtonsOn(b.surface, &run.ButtonBar);
    ReadRecording(file.data(), file.size(), v);
  }
  // Each iteration draws 625 frames, so 10 iterations in 5 s are reported as 1250 items per
  // second.
  state.SetItemsProcessed(state.iterations() * Ticks);  // items per second = frames per second
}
BENCHMARK(BM_ReplayDemoFrames)->Unit(benchmark::kMillisecond);

}  // namespace
