// --rows: which rows a range plays (as the window drew them, delay and unit
// changes included), the rows asked for by place, and the frame that draws
// them packed: each place the very pixels of its row in the window, the
// status panel the window's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/geometry.h"
#include "link/channel_record.h"
#include "panels/frame.h"
#include "panels/layout.h"
#include "test_rows_fixture.h"
#include "video_row_map.h"

using namespace panels_test;

namespace {

std::vector<int> Rows(const RowMap& m) { return std::vector<int>(m.Channels, m.Channels + m.Count); }

TEST(RowMap, RowsAreAskedForAsUsedOrByTheirPlace) {
  const struct {
    const char* text;
    bool ok;
    std::vector<int> rows;  // 0-based
  } cases[] = {
      {"1", true, {0}},
      {"1-3,17", true, {0, 1, 2, 16}},
      {"64", true, {63}},
      {"5-5,3,1-2", true, {0, 1, 2, 4}},  // kept in the window's order, once each
      {"2,2", true, {1}},
      {"0", false, {}},
      {"65", false, {}},
      {"8-1", false, {}},
      {"1,,2", false, {}},
      {"1-", false, {}},
      {"", false, {}},
      {"1,", false, {}},
      {"x", false, {}},
      {" 1", false, {}},
      {"used ", false, {}},
  };
  for (const auto& c : cases) {
    RowChoice choice;
    std::string error;
    ASSERT_EQ(ParseRowChoice(c.text, &choice, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("such as 1-8,17"), std::string::npos) << error;
      continue;
    }
    EXPECT_FALSE(choice.used);
    const RowMap map = ChosenRows(choice, RowSurvey());
    EXPECT_EQ(Rows(map), c.rows) << c.text;
    // As handed to the frame sources: the same rows again.
    RowChoice again;
    ASSERT_TRUE(ParseRowChoice(RowListText(map), &again, &error)) << RowListText(map);
    EXPECT_EQ(Rows(ChosenRows(again, RowSurvey())), c.rows) << RowListText(map);
  }
  RowChoice used;
  std::string error;
  ASSERT_TRUE(ParseRowChoice("used", &used, &error));
  EXPECT_TRUE(used.used);
  RowMap map;
  for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 31, 40}) map.Channels[map.Count++] = uint8_t(c);
  EXPECT_EQ(RowListText(map), "1-9,17-18,32,41");
  EXPECT_EQ(UnitsForRows(map), 1);
  map.Count = 17;
  EXPECT_EQ(UnitsForRows(map), 2);
  map.Count = 0;
  EXPECT_EQ(UnitsForRows(map), 1);
}

// A recording's ticks as the survey sees them.
struct Ticks {
  WorkSnapshot s = InitialSnapshot();
  RowSurvey survey;
  uint8_t* Rec(int c) { return SnapshotRecord(s, c); }
  void Play(int c, int note) {
    Rec(c)[0] = uint8_t(ChannelInUse);
    Rec(c)[21] = uint8_t(note);
  }
  void Off(int c) { Rec(c)[0] = 0; }
  void KeyOn(int c) { ++Rec(c)[20]; }
  void Tick(bool inRange) { RowSurveyTick(&survey, s, inRange); }
  std::vector<int> Used() {
    RowChoice used;
    used.used = true;
    return Rows(ChosenRows(used, survey));
  }
};

TEST(RowMap, TheRowsThatSoundInTheRangeAsTheWindowShowedThem) {
  Ticks t;
  ASSERT_TRUE(StartRowSurvey(&t.survey, 2, 0));
  for (int c = 0; c < 64; ++c) t.s.KindArray[c] = uint8_t(1 + c % 3), t.s.ChannelNoArray[c] = uint8_t(c + 1);
  t.Rec(9)[20] = 7;  // a key-on count the first tick already shows: no key-on
  t.Rec(4)[0] = uint8_t(ChannelInUse), t.Rec(4)[21] = 96;  // in use, resting throughout
  t.Play(20, 40);                                          // sounds before the range only
  t.Tick(false);
  t.Off(20);
  t.Tick(false);
  // In the range: a held note, a key-on without a lit key, and a channel the
  // window does not show.
  t.Play(3, 50);
  t.KeyOn(7);
  t.Play(40, 60);
  t.Tick(true);
  t.Off(3);
  t.Tick(true);
  // The window grows: now channel 40 shows, and sounds.
  RowSurveyUnits(&t.survey, 3);
  t.s.KindArray[3] = 2;  // a label changing after the row sounded
  t.Tick(true);
  t.Off(40);
  t.Play(30, 10);
  t.Tick(false);  // after the range
  EXPECT_EQ(t.Used(), (std::vector<int>{3, 7, 40}));
  RowChoice used;
  used.used = true;
  const std::string info = RowInfoText(ChosenRows(used, t.survey), t.survey);
  EXPECT_EQ(info, "rows_kept 3\nrows 4,8,41\nrow 4 FM 4\nrow 8 SSG 8\nrow 41 SSG 41\n") << info;
}

TEST(RowMap, TheDelayedFramesAreTheOnesThatCount) {
  // Drawn two ticks late: a note recorded just before the range is seen in
  // it, one recorded at the range's end is seen after it.
  Ticks t;
  ASSERT_TRUE(StartRowSurvey(&t.survey, 4, 2));
  t.Tick(false);
  t.Play(1, 30);
  t.Tick(false);
  t.Off(1);
  t.Tick(false);
  t.Tick(true);
  t.Tick(true);
  t.Play(2, 30);
  t.Tick(true);
  t.Off(2);
  t.Tick(false);
  t.Tick(false);
  EXPECT_EQ(t.Used(), std::vector<int>{1});
}

class MappedFrameTest : public DisplayTest {
 protected:
  DisplayRun packed;
  void SetUp() override {
    DisplayTest::SetUp();
    SetUnits(4);
    StartDisplayRun(&packed, DisplayRunStart{1, false, false});
    for (int i = 0; i < 64; ++i) {
      run.Snapshot.KindArray[i] = uint8_t(i % 4);
      run.Snapshot.ChannelNoArray[i] = uint8_t(i % 20 + 1);
      run.Snapshot.MaskArray[i] = uint8_t(i % 7 == 0);
      if (i % 5 == 4) continue;
      Sound(i, i % 9 == 0 ? 96 : i + 20);
      Set16(i, FBar, 4 * i);
      Set8(i, FPan, uint8_t(4 * i));
      Set8(i, FVolume, uint8_t(2 * i));
      Set16(i, FEffect1, 0x10 << (i % 5));
      Set8(i, FKeyOn, 1);
    }
    run.Snapshot.ChannelNoArray[44] = 0;  // an empty row: no kind, no number, not in use
    run.Snapshot.Header[HdrTempo] = 120;
    ResetDisplayCaches(&run.Display, 4);
  }
  // The frames of the window and of `map` in `units` units, side by side,
  // as the snapshot goes through `frames` changes.
  void Draw(const RowMap& map, int units, int32_t windowChannels, int frames, std::vector<uint32_t>* window,
            std::vector<uint32_t>* places) {
    const WorkSnapshot start = run.Snapshot;
    LayoutUnits(&run, windowChannels / RowsPerUnit);
    ResetDisplayCaches(&run.Display, windowChannels / RowsPerUnit);
    LayoutUnits(&packed, units);
    ResetDisplayCaches(&packed.Display, units);
    std::vector<WorkSnapshot> shots;
    for (int f = 0; f < frames; ++f) {
      shots.push_back(run.Snapshot);
      for (int i = 0; i < 64; i += 3) {
        if (i == 44) continue;
        Sound(i, (i + 7 * f) % 97);
        Set8(i, FKeyOn, uint8_t(f / 2));
        Set16(i, FBar, (4 * i + 40 * f) % 255);
      }
    }
    Clear();
    for (const WorkSnapshot& s : shots) DrawFrame(run, surface, s);
    *window = canvas.pixels;
    Clear();
    for (const WorkSnapshot& s : shots) DrawMappedFrame(packed, surface, s, map, windowChannels);
    *places = canvas.pixels;
    run.Snapshot = start;
  }
  static std::vector<uint32_t> Area(const std::vector<uint32_t>& p, int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    for (int j = 0; j < h; ++j)
      out.insert(out.end(), p.begin() + (y + j) * WindowWidthFor(4) + x, p.begin() + (y + j) * WindowWidthFor(4) + x + w);
    return out;
  }
  // A row's area and its meter column, at its place.
  static std::vector<uint32_t> RowAt(const std::vector<uint32_t>& p, int place) {
    const int u = place / RowsPerUnit, k = place % RowsPerUnit;
    std::vector<uint32_t> row = Area(p, UnitWidth * u + RowLeft, FirstRowY + RowPitch * k, RowWidth, RowHeight);
    const std::vector<uint32_t> meter = Area(p, UnitWidth * u + 14 + 20 * k, 593, 19, 90);
    row.insert(row.end(), meter.begin(), meter.end());
    return row;
  }
};

TEST_F(MappedFrameTest, EachPlaceIsItsRowOfTheWindowPixelForPixel) {
  RowMap map;
  for (int c : {1, 2, 5, 17, 18, 33, 40, 41, 42, 43, 45, 46, 47, 48, 49, 50, 51, 63})
    map.Channels[map.Count++] = uint8_t(c);
  std::vector<uint32_t> window, places;
  Draw(map, 2, 64, 5, &window, &places);
  for (int i = 0; i < map.Count; ++i)
    EXPECT_EQ(RowAt(places, i), RowAt(window, map.Channels[i])) << "place " << i << ", row " << int(map.Channels[i]);
  // The places after the rows: empty rows, drawn as the window draws a
  // channel of no kind that is not in use.
  for (int i = map.Count; i < 2 * RowsPerUnit; ++i) EXPECT_EQ(RowAt(places, i), RowAt(window, 44)) << "place " << i;
  // The status panel is the window's, its counts the player's.
  EXPECT_EQ(Area(places, 2 * UnitWidth, 0, StatusPanelWidth, WindowHeight),
            Area(window, 4 * UnitWidth, 0, StatusPanelWidth, WindowHeight));
  EXPECT_EQ(packed.Display.Panel.Cache.ShownFmCount, run.Display.Panel.Cache.ShownFmCount);
  EXPECT_EQ(packed.Display.Panel.Cache.ShownSsgCount, run.Display.Panel.Cache.ShownSsgCount);
  EXPECT_EQ(packed.Display.Panel.Cache.ShownPcmCount, run.Display.Panel.Cache.ShownPcmCount);
}

TEST_F(MappedFrameTest, ARowTheWindowDoesNotShowIsLeftAsItIs) {
  RowMap map;
  for (int c : {3, 40, 20}) map.Channels[map.Count++] = uint8_t(c);
  std::vector<uint32_t> window, places;
  Draw(map, 1, 32, 3, &window, &places);
  EXPECT_EQ(RowAt(places, 0), RowAt(window, 3));
  EXPECT_EQ(RowAt(places, 2), RowAt(window, 20));
  for (const uint32_t p : RowAt(places, 1)) ASSERT_EQ(p, Untouched);
  // The window's counts: its 32 channels, not the places' rows.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(packed.Display.SoundingCounts[k], run.Display.SoundingCounts[k]) << k;
  EXPECT_EQ(packed.Display.Panel.Cache.ShownFmCount, run.Display.Panel.Cache.ShownFmCount);
  EXPECT_GT(run.Display.SoundingCounts[1] + run.Display.SoundingCounts[2] + run.Display.SoundingCounts[3], 3)
      << "more sound than the places hold";
}

}  // namespace
