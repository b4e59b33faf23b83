// Scripted runs of the display on the pixel surface: the simulated player
// (its demo song or a scenario) at each frame's time, the frame code, and
// repaints and unit changes done the way the window's paint handling and the
// display thread's restart do them. The per-frame picture test and the tool
// that writes its hashes share this, so both see the same frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/mirror_surface.h"
#include "gfx/pixel_surface.h"
#include "panels/display_run.h"

// A stretch of frames at one unit count; each stretch after the first begins
// with a change of units (the window resized and painted anew, the display
// thread started again).
struct RunStretch {
  int units;
  long frames;
  long repaintAt;  // the window is repainted before this frame of the stretch; -1 never
};

struct ScriptedRun {
  std::string name;
  std::string scenario;  // empty: the demo song
  bool highSpeed = false;
  bool alternate = false;
  std::vector<RunStretch> stretches;
  const Palette* colours = nullptr;  // the run's palette; null: classic (the sheets must be in it too)
};

// The runs the picture fixture holds; scenario paths are under `sourceDir`.
std::vector<ScriptedRun> FixtureRuns(const std::string& sourceDir);

// Order-free hash of a canvas: a sum of one mixed term per pixel, so that a
// drawing call can update it from the pixels it touches alone.
uint64_t CanvasHash(const PixelCanvas& canvas);

struct RunHooks {
  // The surface the frames of `run` draw on, given the window's own
  // surface; asked once per stretch, as each start of the display thread
  // begins afresh. Unset: the frames draw on the window's surface itself.
  std::function<Surface(DisplayRun& run, const Surface& window, int width, int height)> frameSurface;
  // After each frame's drawing, before the frame is looked at.
  std::function<void()> frameDone;
  // After every frame, with the frame's index over the whole run.
  std::function<void(long frame, const PixelCanvas& canvas, uint64_t hash)> afterFrame;
};

// The mirror as the display thread of `run` starts it, over `below`: knowing
// nothing of a width x height window but the five sheets' pixels and the
// background they paint. For RunHooks::frameSurface; FlushMirror ends each frame.
Surface StartFrameMirror(MirrorSurface* mirror, const PixelSheet sheets[SheetCount], const Surface& below, int width,
                         int height, DisplayRun& run);

// Runs `run` in a fresh display run with `sheets` as the sprite sheets;
// false with a reason if the scenario cannot be read.
bool RunDisplay(const ScriptedRun& run, const PixelSheet sheets[SheetCount], const RunHooks& hooks,
                std::string* error);

// The surface calls a run's frames make, summed from frame `skipped` on (past
// the first full redraw): as the frame code makes them, or with `mirrored`
// as they reach the window below the mirror.
struct SurfaceCalls {
  uint64_t fills = 0, copies = 0, pixels = 0, selects = 0, stripes = 0;
};
bool CountSurfaceCalls(const ScriptedRun& run, const PixelSheet sheets[SheetCount], bool mirrored, long skipped,
                       SurfaceCalls* total, std::string* error);

// The fixture file: for each run a line "run NAME FRAMES" followed by the
// frames' hashes (low 32 bits, 8 hex digits, eight to a line).
bool WriteFrameHashes(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint32_t>>>& runs,
                      std::string* error);
bool ReadFrameHashes(const std::string& path, std::vector<std::pair<std::string, std::vector<uint32_t>>>* runs,
                     std::string* error);
