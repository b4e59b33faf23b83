// The picture after every frame, compared with the stored fixture: the demo
// song on 4 units in both speed modes (with a repaint and unit changes on the
// way) and the end-to-end scenarios, drawn straight on the pixel surface and
// through the mirror that passes on only what changes, as the window does.
// tools/framehash writes the fixture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "panels/buttons.h"
#include "scripted_run.h"
#include "gfx/mirror_surface.h"

namespace {

using HashRuns = std::vector<std::pair<std::string, std::vector<uint32_t>>>;

const HashRuns& Fixture() {
  static HashRuns runs;
  static bool read = false;
  if (!read) {
    std::string error;
    EXPECT_TRUE(ReadFrameHashes(ZORVANE_SOURCE_DIR "/tests/unit/data/frame_hashes.txt", &runs, &error)) << error;
    read = true;
  }
  return runs;
}

const PixelSheet* Sheets() {
  static PixelSheet sheets[SheetCount];
  static bool ok = LoadPixelSheets(sheets);
  return ok ? sheets : nullptr;
}

struct PictureCase {
  size_t run;
  bool mirrored;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << "run " << c.run << (c.mirrored ? " through the mirror" : " plain");
}

class FramePictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FramePictures, EveryFrameMatchesTheFixture) {
  const std::vector<ScriptedRun> runs = FixtureRuns(ZORVANE_SOURCE_DIR);
  const ScriptedRun& run = runs[GetParam().run];
  const PixelSheet* sheets = Sheets();
  ASSERT_NE(sheets, nullptr);
  const std::vector<uint32_t>* want = nullptr;
  for (const auto& r : Fixture())
    if (r.first == run.name) want = &r.second;
  ASSERT_NE(want, nullptr) << run.name << " is not in the fixture";

  long frames = 0, firstWrong = -1;
  bool hashHonest = true;
  RunHooks hooks;
  static MirrorSurface mirror;
  if (GetParam().mirrored) {
    // Each start of the display thread begins with a mirror that knows nothing.
    hooks.frameSurface = [&](DisplayRun& display, const Surface& window, int width, int height) {
      return StartFrameMirror(&mirror, sheets, window, width, height, display);
    };
    hooks.frameDone = [&] { FlushMirror(&mirror); };
  }
  hooks.afterFrame = [&](long k, const PixelCanvas& canvas, uint64_t hash) {
    ++frames;
    if (firstWrong < 0 && (size_t(k) >= want->size() || (*want)[size_t(k)] != uint32_t(hash))) firstWrong = k;
    // The running hash must be the canvas's own, or the comparison means nothing.
    if (k % 700 == 0 && CanvasHash(canvas) != hash) hashHonest = false;
  };
  std::string error;
  ASSERT_TRUE(RunDisplay(run, sheets, hooks, &error)) << error;
  EXPECT_TRUE(hashHonest);
  EXPECT_EQ(size_t(frames), want->size());
  EXPECT_EQ(firstWrong, -1) << run.name << ": first frame whose picture differs";
}

// The buttons are drawn on the window outside the frames, and the mirror is
// not told of it: no frame may ever draw where a button lies.
struct ButtonGuard {
  Surface window{};
  std::vector<std::string>* overlaps;
  const ButtonBarState* bar;
};
ButtonGuard* Guard(void* ctx) { return static_cast<ButtonGuard*>(ctx); }
void Check(void* ctx, int x, int y, int w, int h) {
  for (int i = 0; i < ButtonCount; ++i) {
    const ButtonEntry& b = Guard(ctx)->bar->Buttons[i];
    if (x < b.DestX + b.Width && b.DestX < x + w && y < b.DestY + b.Height && b.DestY < y + h)
      Guard(ctx)->overlaps->push_back("button " + std::to_string(i) + " under a draw at " + std::to_string(x) + ", " +
                                      std::to_string(y));
  }
}
int GuardSelect(void* ctx, int sheet) { return SurfaceSelect(Guard(ctx)->window, sheet); }
void GuardCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  Check(ctx, x, y, w, h);
  SurfaceCopy(Guard(ctx)->window, x, y, w, h, sx, sy);
}
void GuardFill(void* ctx, int x, int y, int w, int h, uint32_t c) {
  Check(ctx, x, y, w, h);
  SurfaceFill(Guard(ctx)->window, x, y, w, h, c);
}
void GuardPixel(void* ctx, int x, int y, uint32_t c) {
  Check(ctx, x, y, 1, 1);
  SurfacePixel(Guard(ctx)->window, x, y, c);
}
const SurfaceOps GuardOps = {GuardSelect, GuardCopy, GuardFill, GuardPixel, nullptr, nullptr, nullptr};

TEST(FramePictures, NoFrameDrawsOverAButton) {
  const PixelSheet* sheets = Sheets();
  ASSERT_NE(sheets, nullptr);
  std::vector<ScriptedRun> runs = FixtureRuns(ZORVANE_SOURCE_DIR);
  runs[0].stretches = {{4, 300, 150}, {1, 100, -1}};  // the demo song, shorter
  runs.erase(runs.begin() + 1);
  for (const ScriptedRun& run : runs) {
    std::vector<std::string> overlaps;
    ButtonGuard guard{{}, &overlaps, nullptr};
    RunHooks hooks;
    hooks.frameSurface = [&](DisplayRun& display, const Surface& window, int, int) {
      guard.window = window;
      guard.bar = &display.ButtonBar;
      return Surface{&GuardOps, &guard};
    };
    std::string error;
    ASSERT_TRUE(RunDisplay(run, sheets, hooks, &error)) << error;
    EXPECT_TRUE(overlaps.empty()) << run.name << ": " << overlaps.front();
  }
}

std::vector<PictureCase> AllRuns() {
  std::vector<PictureCase> cases;
  for (size_t i = 0; i < FixtureRuns(ZORVANE_SOURCE_DIR).size(); ++i)
    for (bool mirrored : {false, true}) cases.push_back({i, mirrored});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, FramePictures, ::testing::ValuesIn(AllRuns()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                           std::string name = FixtureRuns(ZORVANE_SOURCE_DIR)[info.param.run].name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name + (info.param.mirrored ? "_mirrored" : "_plain");
                         });

}  // namespace
