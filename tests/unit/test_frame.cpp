#include "panels/frame.h"

#include "panels/background.h"

#include <atomic>
#include <tuple>
#include <vector>

#include "link/channel_record.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

class FrameTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    SetUnits(4);
    // A busy player: every kind, a mask, notes, rests, bars, pans, effects.
    for (int i = 0; i < 64; ++i) {
      run.Snapshot.KindArray[i] = uint8_t(i % 4);
      run.Snapshot.ChannelNoArray[i] = uint8_t(i % 20);
      run.Snapshot.MaskArray[i] = uint8_t(i % 7 == 0);
      if (i % 5 == 4) continue;  // some channels unused
      Sound(i, i % 9 == 0 ? 96 : i + 20);
      Set16(i, FBar, 4 * i);
      Set8(i, FPan, uint8_t(4 * i));
      Set8(i, FTone, uint8_t(i));
      Set8(i, FVolume, uint8_t(2 * i));
      Set16(i, FEffect1, 0x10 << (i % 5));
      SetFlags(i, ChannelInUse | (uint32_t(i % 4) << 12));
      Set8(i, FKeyOn, 1);  // every in-use channel has just keyed on
    }
    run.Snapshot.Header[HdrTempo] = 120;
    run.Snapshot.Header[HdrTotalClockCount] = 1000;
    run.Snapshot.Header[HdrClockCount] = 250;
    ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  }
};

TEST_F(FrameTest, UnchangedFramesDrawOnlyMeterAndHistorySteps) {
  DrawFrame(run, surface, run.Snapshot);
  EXPECT_GT(canvas.copies, 64u * 8);  // the first frame draws everything

  // Until the meters settle, later frames only fill meter lines and set
  // history pixels; once settled, nothing at all is drawn.
  uint32_t copies = 0, fills = 0;
  for (int f = 0; f < 200; ++f) {
    ResetCounts();
    DrawFrame(run, surface, run.Snapshot);
    copies += canvas.copies;
    fills += canvas.fills;
    EXPECT_LE(canvas.fills, 64u * 2) << "frame " << f;  // at most one line and one peak per meter
  }
  EXPECT_EQ(copies, 0u);
  uint32_t expectedFills = 0;
  for (int i = 0; i < 64; ++i)
    if (i % 5 != 4) expectedFills += uint32_t((2 * i) / 4 % 32) + ((2 * i) / 4 % 32 > 0);  // each lit line and the peak
  EXPECT_EQ(fills, expectedFills);

  ResetCounts();
  DrawFrame(run, surface, run.Snapshot);
  DrawFrame(run, surface, run.Snapshot);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(canvas.selects, 4u);  // the two sheets of each frame
}

TEST_F(FrameTest, FrameCountsSoundingChannelsAndShowsThem) {
  DrawFrame(run, surface, run.Snapshot);
  int want[4] = {};
  for (int i = 0; i < 64; ++i)
    if (i % 5 != 4 && i % 9 != 0) ++want[i % 4];
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(run.Display.SoundingCounts[k], want[k]) << "kind " << k;
  EXPECT_EQ(run.Display.Panel.Cache.ShownFmCount, want[1]);
  EXPECT_EQ(run.Display.Panel.Cache.ShownPcmCount, want[3]);
  EXPECT_EQ(run.Display.FrameCounter, 1u);
}

TEST_F(FrameTest, AResetAskedForMidRunLandsAtTheStartOfTheNextFrame) {
  DrawFrame(run, surface, run.Snapshot);
  DrawFrame(run, surface, run.Snapshot);
  RequestDisplayCacheReset(&run.Display);
  EXPECT_EQ(run.Display.RowCaches[0].ForceRedraw, 0);  // not applied by the asking thread
  PaintBackground(surface, run.Layout.UnitCount.load());
  ResetCounts();
  DrawFrame(run, surface, run.Snapshot);
  EXPECT_GT(canvas.copies, 64u * 8);
  EXPECT_EQ(run.Display.Panel.Cache.VersionTextPending, 0);
  ResetCounts();
  DrawFrame(run, surface, run.Snapshot);
  EXPECT_EQ(canvas.copies, 0u);  // asked once, applied once
}

TEST_F(FrameTest, OnlyTheShownChannelsAreVisited) {
  SetUnits(1);
  ResetDisplayCaches(&run.Display, run.Layout.UnitCount.load());
  const ChannelRowCache beyond = run.Display.RowCaches[16];
  DrawFrame(run, surface, run.Snapshot);
  EXPECT_EQ(0, std::memcmp(&beyond, &run.Display.RowCaches[16], sizeof beyond));
  EXPECT_NE(run.Display.RowCaches[15].ShownTone, -1);
}

// Every call through the seam, in order; at one chosen call it clears the
// run flag the frame watches, as a stop of the display thread does.
using Call = std::tuple<int, int, int, int, int, int, int>;  // op, x, y, w, h, sx or colour, sy

struct Recorder {
  Surface inner;
  std::vector<Call> calls;
  long stopAt = -1;
  std::atomic<int32_t> goOn{1};

  static Recorder* Of(void* ctx) { return static_cast<Recorder*>(ctx); }
  void Add(const Call& c) {
    if (long(calls.size()) == stopAt) goOn.store(0);
    calls.push_back(c);
  }
  static int Select(void* ctx, int sheet) {
    Of(ctx)->Add(Call{0, sheet, 0, 0, 0, 0, 0});
    return SurfaceSelect(Of(ctx)->inner, sheet);
  }
  static void Copy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
    Of(ctx)->Add(Call{1, x, y, w, h, sx, sy});
    SurfaceCopy(Of(ctx)->inner, x, y, w, h, sx, sy);
  }
  static void Fill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
    Of(ctx)->Add(Call{2, x, y, w, h, int(colour), 0});
    SurfaceFill(Of(ctx)->inner, x, y, w, h, colour);
  }
  static void Pixel(void* ctx, int x, int y, uint32_t colour) {
    Of(ctx)->Add(Call{3, x, y, 1, 1, int(colour), 0});
    SurfacePixel(Of(ctx)->inner, x, y, colour);
  }
};
const SurfaceOps RecorderOps = {Recorder::Select, Recorder::Copy, Recorder::Fill, Recorder::Pixel, nullptr, nullptr, nullptr};

constexpr int Panel = 64, NoOwner = -1, SelectCall = -2;

// The channel whose row area or meter column a call draws in, or the panel.
int Owner(const DisplayRun& run, const Call& c, int units) {
  if (std::get<0>(c) == 0) return SelectCall;
  const int x = std::get<1>(c), y = std::get<2>(c);
  if (x >= units * 342) return Panel;
  for (int i = 0; i < units * 16; ++i) {
    const ChannelRowCache& r = run.Display.RowCaches[i];
    if (x >= r.RowX && x < r.RowX + 327 && y >= r.RowY && y < r.RowY + 35) return i;
    if (x >= r.MeterX && x <= r.MeterX + 18 && y >= r.MeterY && y <= 682) return i;
  }
  return NoOwner;
}

// Runs of consecutive calls drawn by one row (or the panel), in frame order.
struct CallRun {
  int owner, pass;  // pass 0 the opening select, 1 and 2 the row passes, 3 the panel
  size_t begin, end;
};

std::vector<CallRun> RunsOf(const DisplayRun& run, const std::vector<Call>& calls, int units) {
  std::vector<CallRun> runs;
  int pass = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const int owner = Owner(run, calls[i], units);
    if (!runs.empty() && runs.back().owner == owner) {
      runs.back().end = i + 1;
      continue;
    }
    if (owner == Panel || (owner == SelectCall && pass > 0)) pass = 3;
    else if (owner >= 0 && pass == 0) pass = 1;
    else if (owner >= 0 && pass == 1 && owner <= runs.back().owner) pass = 2;
    runs.push_back(CallRun{owner, pass, i, i + 1});
  }
  return runs;
}

struct StopCase {
  const char* name;
  int pass;    // -1: no stop at all
  int run;     // which run of the pass, -1 the last
  int offset;  // which call of the run, -1 the last
};

void PrintTo(const StopCase& k, std::ostream* os) { *os << k.name; }

class FrameStopTest : public FrameTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FrameStopTest, AStopAskedDuringARowEndsTheFrameAfterThatRow) {
  const StopCase& k = GetParam();
  // The state the frame starts from, to run it twice: whole, then cut.
  ChannelRowCache rows[64];
  std::memcpy(rows, run.Display.RowCaches, sizeof rows);
  static RowLineCaches lines;
  lines = run.Display.RowLines;
  const StatusPanelCache panel = run.Display.Panel.Cache;
  const int32_t animation[3] = {run.Display.Panel.AnimationFrame, run.Display.Panel.PendingAnimationFrame, run.Display.Panel.AnimationCountdown};
  const std::vector<uint32_t> pixels = canvas.pixels;
  auto restore = [&] {
    std::memcpy(run.Display.RowCaches, rows, sizeof rows);
    run.Display.RowLines = lines;
    run.Display.Panel.Cache = panel;
    run.Display.Panel.AnimationFrame = animation[0];
    run.Display.Panel.PendingAnimationFrame = animation[1];
    run.Display.Panel.AnimationCountdown = animation[2];
    canvas.pixels = pixels;
    run.Display.FrameCounter = 0;
  };

  Recorder whole;
  whole.inner = surface;
  ASSERT_TRUE(DrawFrame(run, Surface{&RecorderOps, &whole}, run.Snapshot, &whole.goOn));
  const std::vector<uint32_t> wholePicture = canvas.pixels;
  const std::vector<CallRun> runs = RunsOf(run, whole.calls, 4);
  ASSERT_EQ(runs.front().pass, 0);
  ASSERT_EQ(runs.back().pass, 3);
  for (const CallRun& r : runs) ASSERT_NE(r.owner, NoOwner) << "call " << r.begin << " lies in no row";

  // Where to stop, and the end of the row it falls in.
  size_t end = whole.calls.size();
  long stopAt = -1;
  int lastRowDrawn = -1;  // in the second pass
  if (k.pass >= 0) {
    std::vector<CallRun> ofPass;
    for (const CallRun& r : runs)
      if (r.pass == k.pass) ofPass.push_back(r);
    ASSERT_FALSE(ofPass.empty());
    const CallRun& r = k.run < 0 ? ofPass.back() : ofPass.at(size_t(k.run));
    stopAt = long(k.offset < 0 ? r.end - 1 : r.begin + size_t(k.offset));
    ASSERT_LT(size_t(stopAt), r.end);
    if (k.pass < 3) end = r.end;
    if (k.pass == 2) lastRowDrawn = r.owner;
  }
  const bool complete = end == whole.calls.size();

  restore();
  Recorder cut;
  cut.inner = surface;
  cut.stopAt = stopAt;
  EXPECT_EQ(DrawFrame(run, Surface{&RecorderOps, &cut}, run.Snapshot, &cut.goOn), complete);
  // Exactly the calls of the whole frame up to the end of that row.
  EXPECT_EQ(cut.calls, std::vector<Call>(whole.calls.begin(), whole.calls.begin() + long(end)));
  EXPECT_EQ(run.Display.FrameCounter, complete ? 1u : 0u);
  if (complete) return;

  // The caches claim nothing the cut frame did not draw: the next frame
  // draws the rows the second pass did not reach and the panel exactly as
  // the whole frame did. (Rows it reached step their history and meter again.)
  DrawFrame(run, surface, run.Snapshot);
  auto same = [&](int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) {
        const size_t i = size_t(yy) * canvas.width + xx;
        if (canvas.pixels[i] != wholePicture[i]) return false;
      }
    return true;
  };
  for (int i = lastRowDrawn + 1; i < 64; ++i) {
    const ChannelRowCache& r = run.Display.RowCaches[i];
    EXPECT_TRUE(same(r.RowX, r.RowY, 327, 35)) << "row " << i;
    EXPECT_TRUE(same(r.MeterX, r.MeterY, 19, 90)) << "meter " << i;
  }
  EXPECT_TRUE(same(4 * 342, 0, 232, 700)) << "status panel";
}

INSTANTIATE_TEST_SUITE_P(
    Points, FrameStopTest,
    ::testing::Values(StopCase{"Never", -1, 0, 0}, StopCase{"AtTheOpeningSelect", 0, 0, 0},
                      StopCase{"FirstStrip", 1, 0, 0}, StopCase{"MidwayThroughTheStrips", 1, 20, 3},
                      StopCase{"LastStrip", 1, -1, -1}, StopCase{"FirstRow", 2, 0, 0},
                      StopCase{"InsideARow", 2, 30, 5}, StopCase{"LastCallOfTheLastRow", 2, -1, -1},
                      StopCase{"InTheStatusPanel", 3, 0, 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
