// The CSV export of a recording: a line per row and tick where what the row
// shows changed, the fields as the row shows them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/snapshot.h"
#include "record/export_csv.h"
#include "sim/scenario.h"
#include "sim/work_image.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

WorkSnapshot ScenarioSnapshot(const std::string& name) {
  Scenario sc;
  std::string error;
  EXPECT_TRUE(LoadScenarioFile(std::string(ZORVANE_SOURCE_DIR) + "/tests/e2e/scenarios/" + name, &sc, &error)) << error;
  std::vector<uint8_t> area(SimAreaSize(SimRecordsOffset));
  BuildScenarioArea(sc, 0, area.data(), uint32_t(area.size()), SimRecordsOffset);
  WorkSnapshot s = InitialSnapshot();
  CopyWorkArea(&s, area.data(), area.size(), SimRecordsOffset, 4);
  return s;
}

uint8_t* Rec(WorkSnapshot* s, int channel) { return s->Records + ChannelRecordSize * channel; }

TEST(CsvExport, AStillScenarioGivesEveryRowOnceAndOneChangeOneRow) {
  WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
  static CsvExport csv;
  CsvBegin(&csv);
  for (uint32_t t = 0; t < 10; ++t) {
    if (t == 5) Rec(&s, 20)[23] = 90;   // Volume of channel 20
    if (t == 7) Rec(&s, 30)[18] ^= 1;   // BarLevel: not a column, so no row
    CsvTick(&csv, 1000 + t, 5000 + 32 * t, 4, s);
  }
  const auto lines = Lines(csv.text);
  ASSERT_EQ(lines[0],
            "tick,ms,play_time,channel,kind,number,key,note,tone,volume,detune,pan,effects,key_on_count,masked,frame");
  ASSERT_EQ(lines.size(), 1u + 64 + 1);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(Fields(lines[i]).size(), 16u) << lines[i];
  for (int c = 0; c < 64; ++c) EXPECT_EQ(Fields(lines[1 + c])[3], std::to_string(c));
  // What the rows show, from the scenario file.
  const std::map<int, std::string> expected = {
      {1, "0,0,123.45,1,FM,1,49,o5C+,12,100,-5,128,.....,5,0,0"},   // a sharp
      {3, "0,0,123.45,3,FM,1,95,o8B,12,100,-5,128,.....,5,1,0"},    // masked
      {4, "0,0,123.45,4,FM,1,,R,12,100,-5,128,.....,5,0,0"},        // a rest
      {8, "0,0,123.45,8,FM,1,40,o4E,12,100,-5,128,HV..P,5,0,0"},    // effects, bit 12
      {10, "0,0,123.45,10,FM,1,40,o4E,12,100,9999,128,HV..P,5,0,0"}, // detune as shown
      {16, "0,0,123.45,16,FM,,40,o4E,12,100,-5,60,.....,5,0,0"},    // channel number 0
      {40, "0,0,123.45,40,PCM,7,40,o4E,12,100,-5,128,WPN.P,5,0,0"},
      {60, "0,0,123.45,60,-,7,,,,,,128,.....,5,0,0"},               // not in use
  };
  for (const auto& [c, row] : expected) EXPECT_EQ(lines[1 + c], row);
  EXPECT_EQ(lines.back(), "5,160,123.45,20,FM,7,72,o7C,12,90,-5,60,.....,5,1,5");
}

// The CSV names every key of an octave as the row does.
TEST(CsvExport, EveryNoteNameOfAnOctave) {
  const char* const names[12] = {"o4C", "o4C+", "o4D", "o4D+", "o4E", "o4F", "o4F+", "o4G", "o4G+", "o4A", "o4A+", "o4B"};
  uint8_t rec[ChannelRecordSize] = {};
  rec[0] = 1;  // in use
  for (int k = 0; k < 12; ++k) {
    rec[21] = uint8_t(36 + k);
    EXPECT_EQ(ExportNoteName(RowViewOf(rec, 1)), names[k]) << "key " << 36 + k;
  }
}

TEST(CsvExport, ARowThatComesBackWithMoreUnitsGetsALineAgain) {
  WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
  static CsvExport csv;
  CsvBegin(&csv);
  CsvTick(&csv, 0, 0, 2, s);
  CsvTick(&csv, 1, 32, 1, s);
  CsvTick(&csv, 2, 64, 2, s);
  EXPECT_EQ(Lines(csv.text).size(), 1u + 32 + 16);
}

// With a display delay of d ticks the window drew tick n's state at tick
// n + d, and the first tick's from the start: `tick` is when the state was
// recorded, `frame` the frame (named by its tick) that first shows it.
TEST(CsvExport, TheFrameThatFirstShowsAChangeIsTheDelayAfterItsTick) {
  struct Case {
    uint32_t delay;
    std::vector<uint32_t> ticks;  // as recorded; a change at each but the first
    std::vector<std::string> frames;  // of the change lines: the first tick's, then one a tick
  };
  const Case cases[] = {
      {0, {7, 8, 9, 10}, {"0", "1", "2", "3"}},
      {2, {7, 8, 9, 10, 11, 12}, {"0", "3", "4", "5", "", ""}},  // the last two: the recording ended first
      {3, {7, 8}, {"0", ""}},
      {1, {7, 9, 12, 13}, {"0", "5", "6", ""}},  // frames are named by the ticks the window drew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", " << c.ticks.size() << " ticks");
    WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
    static CsvExport csv;
    CsvBegin(&csv, c.delay);
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      Rec(&s, 20)[23] = uint8_t(10 + i);  // Volume of channel 20
      CsvTick(&csv, c.ticks[i], 32 * uint32_t(i), 4, s);
    }
    CsvFinish(&csv);
    std::vector<std::string> ticks, frames;
    for (const std::string& line : Lines(csv.text)) {
      const std::vector<std::string> f = Fields(line);
      ASSERT_EQ(f.size(), 16u) << line;
      if (f[3] != "20") continue;
      ticks.push_back(f[0]);
      frames.push_back(f[15]);
    }
    EXPECT_EQ(frames, c.frames);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], std::to_string(c.ticks[i] - c.ticks[0]));
  }
}

// ElapsedTime is in hundredths of a second: two digits after the point.
TEST(CsvExport, PlayTimeInSecondsWithItsHundredths) {
  const struct {
    uint32_t hundredths;
    const char* shown;
  } cases[] = {{1205, "12.05"}, {12345, "123.45"}, {0, "0.00"}, {5, "0.05"}, {100, "1.00"}, {4294967295u, "42949672.95"}};
  WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
  for (const auto& c : cases) {
    static CsvExport csv;
    CsvBegin(&csv);
    s.Header[HdrElapsedTime] = c.hundredths;
    CsvTick(&csv, 0, 0, 1, s);
    const auto lines = Lines(csv.text);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[1])[2], c.shown) << c.hundredths;
  }
}

}  // namespace
