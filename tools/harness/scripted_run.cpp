/*
 * Plays the display's frame code on a pixel canvas. For each frame RunDisplay fills a work area
 * from the demo song or a scenario, copies it into the run's snapshot and draws that. Drawing
 * calls on the window's surface pass through HashedCanvas::Around, which keeps a running hash
 * without rescanning the canvas. Hooks can put a mirror between the frame code and the window, and
 * see canvas and hash after each frame. The fixture functions store such hashes as text and read
 * them back. RunDisplay's source and canvas are static, so two runs must not overlap.
 */
#include "scripted_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <memory>

#include "base/geometry.h"
#include "link/snapshot.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/frame.h"
#include "sim/demo_song.h"
#include "sim/player.h"
#include "sim/scenario.h"
#include "sim/work_image.h"

namespace {

// Each pixel adds one mixed term of its index and colour; written out in
// the loop, as the unit tests run unoptimised and hashing is most of their work.
uint64_t SumTerms(const PixelCanvas& c, int x0, int y0, int x1, int y1) {
  uint64_t s = 0;
  const uint32_t* px = c.pixels.data();
  for (int j = y0; j < y1; ++j) {
    const uint64_t row = uint64_t(j) * uint64_t(c.width);
    for (int i = x0; i < x1; ++i) {
      // The pixel's index sits above its 24 colour bits, so equal colours at different places give
      // different terms: index 2 with colour 0x0000FF starts as 0x20000FF. The pixel's top byte is
      // masked off and never affects the hash.
      const uint64_t z = ((row + uint64_t(i)) << 24 | (px[row + uint64_t(i)] & 0xFFFFFF)) * 0xFF51AFD7ED558CCDull;
      s += z ^ (z >> 31);
    }
  }
  return s;
}

// The window's surface: the pixel canvas, with the hash kept up to date from
// the pixels each call may touch.
struct HashedCanvas {
  PixelCanvas* canvas;
  Surface pixels;
  uint64_t hash;

  template <typename Draw>
  void Around(int x, int y, int w, int h, Draw draw) {
    // Clips the rectangle to the canvas: x = -3 with w = 10 covers columns 0 to 6. The right and
    // bottom edges are summed in 64 bits so that large arguments cannot overflow, and a negative
    // size counts as zero.
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const long long right = (long long)x + (w < 0 ? 0 : w), bottom = (long long)y + (h < 0 ? 0 : h);
    const int x1 = int(right < canvas->width ? right : canvas->width);
    const int y1 = int(bottom < canvas->height ? bottom : canvas->height);
    // With nothing inside the canvas the call is still passed on, but the hash stays as it is.
    if (x0 >= x1 || y0 >= y1) return draw();
    // The old terms must come out before the drawing, while the old pixels are still there.
    // Unsigned arithmetic wraps, so the subtraction exactly undoes the earlier addition. A draw
    // that changed pixels outside the given rectangle would leave the hash wrong.
    hash -= SumTerms(*canvas, x0, y0, x1, y1);
    draw();
    hash += SumTerms(*canvas, x0, y0, x1, y1);
  }
};

HashedCanvas* Hashed(void* ctx) { return static_cast<HashedCanvas*>(ctx); }

int HashedSelect(void* ctx, int sheet) { return SurfaceSelect(Hashed(ctx)->pixels, sheet); }
void HashedCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  HashedCanvas* c = Hashed(ctx);
  c->Around(x, y, w, h, [&] { SurfaceCopy(c->pixels, x, y, w, h, sx, sy); });
}
void HashedFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  HashedCanvas* c = Hashed(ctx);
  c->Around(x, y, w, h, [&] { SurfaceFill(c->pixels, x, y, w, h, colour); });
}
void HashedPixel(void* ctx, int x, int y, uint32_t colour) {
  HashedCanvas* c = Hashed(ctx);
  c->Around(x, y, 1, 1, [&] { SurfacePixel(c->pixels, x, y, colour); });
}
void HashedStripes(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  HashedCanvas* c = Hashed(ctx);
  c->Around(x, y, w, h, [&] { SurfaceFillStripes(c->pixels, x, y, w, h, colour, other, vertical, width); });
}
const SurfaceOps HashedOps = {HashedSelect, HashedCopy, HashedFill, HashedPixel, HashedStripes, nullptr, nullptr};

// What the player's work area holds at a given time.
struct PlayerSource {
  Scenario scenario;
  bool demo = false;
  PlayerState player;
  uint32_t offset = SimRecordsOffset;
  uint32_t playedMs = 0;
  std::vector<uint8_t> area;

  void At(uint32_t ms) {
    if (demo) {
      // The player is moved on by the time since the last call, so successive times must not
      // decrease: the unsigned difference would wrap. Calls at 20 and then 30 advance it by 10. A
      // scenario is built from the absolute time instead.
      PlayerAdvance(&player, ms - playedMs);
      playedMs = ms;
      WorkImage image;
      PlayerImage(player, &image);
      WriteWorkArea(image, area.data(), uint32_t(area.size()), offset);
    } else {
      BuildScenarioArea(scenario, ms, area.data(), uint32_t(area.size()), offset);
    }
  }
};

// The window painted as the paint handling does it: the background, a cache
// reset for the next frame, the buttons.
void Repaint(DisplayRun& run, const Surface& window) {
  // The painting below goes straight to the window, past any mirror, whose InitMirror call was
  // given the address of this display's WindowDrawnElsewhere.
  NoteWindowDrawnElsewhere(&run.Display);
  PaintBackground(window, run.Layout.UnitCount.load());
  RequestDisplayCacheReset(&run.Display);
  RedrawAllButtonsOn(window, &run.ButtonBar);
}

}  // namespace

Surface StartFrameMirror(MirrorSurface* mirror, const PixelSheet sheets[SheetCount], const Surface& below, int width,
                         int height, DisplayRun& run) {
  // Sheets not listed below, such as SheetButton, stay null; Repaint draws the buttons on the
  // window itself.
  const PixelSheet* table[SheetCount] = {};
  for (int s : {SheetUnitPanel, SheetStatusPanel, SheetAnimation, SheetLargeDigits, SheetSmallGlyphs}) table[s] = &sheets[s];
  InitMirror(mirror, width, height, table, &run.Display.WindowDrawnElsewhere);
  SetMirrorBackground(mirror, PaintBackground, run.Layout.UnitCount.load());
  return MirrorSurfaceOver(mirror, below);
}

bool CountSurfaceCalls(const ScriptedRun& run, const PixelSheet sheets[SheetCount], bool mirrored, long skipped,
                       SurfaceCalls* total, std::string* error) {
  static MirrorSurface mirror;
  RunHooks hooks;
  if (mirrored) {
    hooks.frameSurface = [&](DisplayRun& display, const Surface& window, int width, int height) {
      return StartFrameMirror(&mirror, sheets, window, width, height, display);
    };
    // RunDisplay calls this before afterFrame, so what the flush sends down is counted with its
    // own frame.
    hooks.frameDone = [] { FlushMirror(&mirror); };
  }
  SurfaceCalls last;
  hooks.afterFrame = [&](long k, const PixelCanvas& c, uint64_t) {
    const SurfaceCalls now = {c.fills, c.copies, c.pixelsSet, c.selects, c.stripes};
    // Skipped frames still move `last` forward, so the first counted frame adds only its own
    // difference. With skipped = 1 and fills at 100 and then 130, the total gains 30. The sums are
    // added to what the caller passes in.
    if (k >= skipped) {
      total->fills += now.fills - last.fills;
      total->copies += now.copies - last.copies;
      total->pixels += now.pixels - last.pixels;
      total->selects += now.selects - last.selects;
      total->stripes += now.stripes - last.stripes;
    }
    last = now;
  };
  return RunDisplay(run, sheets, hooks, error);
}

std::vector<ScriptedRun> FixtureRuns(const std::string& sourceDir) {
  const std::string scenarios = sourceDir + "/tests/e2e/scenarios/";
  // The demo song on 4 units with a repaint, then 3 units, then 4 again.
  const std::vector<RunStretch> demo = {{4, 1400, 800}, {3, 200, -1}, {4, 600, 450}};
  // An empty scenario path selects the demo song. Frame indices run on through the stretches, so
  // each demo run has 1400 + 200 + 600 = 2200 frames.
  return {
      {"demo-normal", "", false, false, demo},
      {"demo-high-speed", "", true, false, demo},
      {"display_idle", scenarios + "display_idle.scn", false, false, {{2, 150, 120}}},
      {"display_busy", scenarios + "display_busy.scn", false, false, {{4, 150, 120}}},
      {"display_alt", scenarios + "display_alt.scn", false, true, {{1, 150, 120}}},
  };
}

uint64_t CanvasHash(const PixelCanvas& canvas) {
  return SumTerms(canvas, 0, 0, canvas.width, canvas.height);
}

bool RunDisplay(const ScriptedRun& run, const PixelSheet sheets[SheetCount], const RunHooks& hooks,
                std::string* error) {
  static PlayerSource src;  // large: keep it off the stack
  // Being static, it still holds the previous run's player, offset and played time until this
  // reset.
  src = PlayerSource();
  if (run.scenario.empty()) {
    src.demo = true;
    PlayerLoad(&src.player, BuildDemoSong(), true);
  } else {
    if (!LoadScenarioFile(run.scenario, &src.scenario, error)) return false;
    const uint32_t asked = src.scenario.recordsOffset;
    // An offset below SimArraysEnd or above 1 MiB is ignored without an error, and the default
    // SimRecordsOffset stays.
    if (asked >= SimArraysEnd && asked <= (1u << 20)) src.offset = asked;
  }
  // Sized only now, because the area's size depends on the offset chosen above.
  src.area.assign(SimAreaSize(src.offset), 0);

  // Without stretches the run starts with 2 units, draws no frame and still returns true.
  const int firstUnits = run.stretches.empty() ? 2 : run.stretches.front().units;
  const std::unique_ptr<DisplayRun> display(new DisplayRun);
  DisplayRunStart start;
  start.Units = firstUnits, start.HighSpeed = run.highSpeed, start.Alternate = run.alternate;
  start.Player = PlayerWithVersion(7, 9, 'a');
  start.Colours = run.colours;
  StartDisplayRun(display.get(), start);
  DisplayRun& d = *display;

  static PixelCanvas canvas;
  HashedCanvas hashed{&canvas, PixelSurface(&canvas), 0};
  const Surface window{&HashedOps, &hashed};
  long k = 0;
  for (const RunStretch& stretch : run.stretches) {
    // Comes first, since Repaint and StartFrameMirror take the unit count from the run's layout.
    LayoutUnits(&d, stretch.units);
    const int width = WindowWidthFor(stretch.units);
    InitCanvas(&canvas, width, WindowHeight);
    for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = &sheets[s];
    // The canvas was set up without going through Around, so the hash is computed in full once per
    // stretch and only updated from here on.
    hashed.hash = CanvasHash(canvas);
    // The display thread starts (resetting the caches) and the window is
    // shown, which paints it.
    ResetDisplayCaches(&d.Display, stretch.units);
    // Only the frames use the hook's surface; Repaint is given the window even when a mirror is in
    // place.
    const Surface frames = hooks.frameSurface ? hooks.frameSurface(d, window, width, WindowHeight) : window;
    Repaint(d, window);
    for (long f = 0; f < stretch.frames; ++f, ++k) {
      // f counts within the stretch and k over the whole run: the demo's third stretch repaints at
      // f = 450, which is k = 1400 + 200 + 450 = 2050.
      if (f == stretch.repaintAt) Repaint(d, window);
      // Time follows k, so the song plays on across a change of units and never steps back, as
      // PlayerSource::At needs.
      src.At(uint32_t(k * d.Timing.TimerPeriod));
      CopyWorkArea(&d.Snapshot, src.area.data(), src.area.size(), src.offset, stretch.units);
      if (k == 0) PrimeSeenKeyOnCounts(&d.Display, d.Snapshot);  // as the first mapped tick does
      DrawFrame(d, frames, d.Snapshot);
      // Must precede afterFrame: drawing held back by a mirror reaches the canvas and its hash
      // only with the flush.
      if (hooks.frameDone) hooks.frameDone();
      if (hooks.afterFrame) hooks.afterFrame(k, canvas, hashed.hash);
    }
  }

  return true;
}

bool WriteFrameHashes(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint32_t>>>& runs,
                      std::string* error) {
  std::ofstream out(path);
  if (!out) return *error = "cannot write " + path, false;
  out << "# Canvas hash after every frame of the display runs (tools/framehash).\n";
  for (const auto& run : runs) {
    out << "run " << run.first << ' ' << run.second.size() << '\n';
    char word[16];
    for (size_t i = 0; i < run.second.size(); ++i) {
      std::snprintf(word, sizeof word, "%08x", unsigned(run.second[i]));
      // Breaks the line after every eighth hash and after the last, so 10 hashes give lines of 8
      // and 2.
      out << word << ((i % 8 == 7 || i + 1 == run.second.size()) ? '\n' : ' ');
    }
  }
  // Closing first flushes the buffered text, so a write that fails this late is still caught by
  // the check below.
  out.close();
  if (!out) return *error = "cannot write " + path, false;
  return true;
}

bool ReadFrameHashes(const std::string& path, std::vector<std::pair<std::string, std::vector<uint32_t>>>* runs,
                     std::string* error) {
  std::ifstream in(path);
  if (!in) return *error = "cannot read " + path, false;
  // Cleared only once the file is open; a failed open leaves the caller's runs as they were.
  runs->clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    if (line.compare(0, 4, "run ") == 0) {
      std::string tag, name;
      size_t count = 0;
      // The name ends at the first blank, so run names must not contain spaces. The count only
      // reserves room; hashes are collected until the next run line.
      words >> tag >> name >> count;
      runs->push_back({name, {}});
      runs->back().second.reserve(count);
      continue;
    }
    if (runs->empty()) return *error = path + ": hashes before the first run line", false;
    std::string word;
    while (words >> word) runs->back().second.push_back(uint32_t(std::stoul(word, nullptr, 16)));
  }
  return true;
}
