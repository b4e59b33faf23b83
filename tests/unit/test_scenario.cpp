/*
 * Scripts in a small text language are parsed into a Scenario, built into a raw byte area for a
 * given time, and read back at fixed byte positions. Area() does the building and Rec() finds one
 * channel's record, so the tests pin the layout itself. The parser's refusals are checked by the
 * line number that opens the error text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/scenario.h"
#include "sim/work_image.h"

namespace {

// Records start here whatever the script says: the first test asks for 1024 and still finds them
// at 512. The last per-channel table ends at 288 + 64 = 352, clear of the records.
constexpr uint32_t Offset = 512;

// The builder is told of size bytes, but eight more follow. All start as 0xCC, so a write past the
// end shows, and so does a byte that was left unset.
std::vector<uint8_t> Area(const Scenario& sc, uint32_t ms, uint32_t size = SimAreaSize(Offset)) {
  std::vector<uint8_t> a(size + 8, 0xCC);
  BuildScenarioArea(sc, ms, a.data(), size, Offset);
  return a;
}

const uint8_t* Rec(const std::vector<uint8_t>& a, int slot) { return &a[Offset + 48 * slot]; }

TEST(Scenario, FixesEveryKindOfField) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario(R"(# a still picture
records_offset 1024
header StatusFlags 1
header Tempo -5
header LoopCount 0xFFFFFFFF
kind 0-15 1
kind all 2      # later lines win
kind 3 3
chno 0-3 7
mask 63 1
rec all ChannelFlags 0x1001
rec 2 Pitch -64
rec 2 Detune 10000
rec 2 BarLevel 65535
rec 2 KeyOnCount 255
rec 2 Note 40
rec 2 Tone 1
rec 2 Volume 127
rec 2 Pan 129
rec 2 Effect1 0x8010
rec 2 Effect4 0x0200
)",
                            &sc, &error))
      << error;
  EXPECT_EQ(sc.recordsOffset, 1024u);
  auto a = Area(sc, 0);
  EXPECT_EQ(GetU32(&a[0]), 1u);
  EXPECT_EQ(int32_t(GetU32(&a[24])), -5);
  EXPECT_EQ(GetU32(&a[28]), 0xFFFFFFFFu);
  // Slot 0 is covered by "kind 0-15 1" and then by "kind all 2", so it ends at 2; slot 3 is set
  // once more, to 3.
  EXPECT_EQ(a[32 + 0], 2);
  EXPECT_EQ(a[32 + 3], 3);
  EXPECT_EQ(a[160 + 3], 7);
  EXPECT_EQ(a[160 + 4], 0);
  EXPECT_EQ(a[288 + 63], 1);
  EXPECT_EQ(GetU32(Rec(a, 63)), 0x1001u);
  const uint8_t* r = Rec(a, 2);
  EXPECT_EQ(int16_t(GetU16(r + 8)), -64);
  EXPECT_EQ(GetU16(r + 10), 10000);
  EXPECT_EQ(GetU16(r + 18), 65535);
  EXPECT_EQ(r[20], 255);
  EXPECT_EQ(r[21], 40);
  EXPECT_EQ(r[22], 1);
  EXPECT_EQ(r[23], 127);
  EXPECT_EQ(r[24], 129);
  EXPECT_EQ(GetU16(r + 32), 0x8010);
  EXPECT_EQ(GetU16(r + 38), 0x0200);
  EXPECT_EQ(a[Offset + 48 * 2 + 4], 0);  // reserved bytes stay 0
}

TEST(Scenario, StepsAtTimesAndRepeats) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario("rec 0 Note 10\nat 100\nrec 0 Note 20\nrec 0 KeyOnCount 1\nat 250\nrec 0 Note 30\n"
                            "repeat 400\n",
                            &sc, &error))
      << error;
  EXPECT_EQ(sc.repeatMs, 400u);
  struct Case {
    uint32_t ms;
    int note, keyOn;
  } cases[] = {{0, 10, 0}, {99, 10, 0}, {100, 20, 1}, {249, 20, 1}, {250, 30, 1}, {399, 30, 1},
               {400, 10, 0}, {500, 20, 1}, {4250, 30, 1}};
  // The repeat wraps the time: 4250 % 400 = 250, which is the third step with Note 30. KeyOnCount
  // is still 1 there, because a step changes only the fields it names.
  for (const auto& c : cases) {
    auto a = Area(sc, c.ms);
    EXPECT_EQ(Rec(a, 0)[21], c.note) << c.ms;
    EXPECT_EQ(Rec(a, 0)[20], c.keyOn) << c.ms;
    // The step count, by which the sim logs each step, changes with the area.
    EXPECT_EQ(ScenarioStepsInEffect(sc, c.ms), c.note / 10) << c.ms;
  }
  Scenario still;
  ASSERT_TRUE(ParseScenario("at 100\nrec 1 Note 5\n", &still, &error));
  EXPECT_EQ(Rec(Area(still, 50), 1)[21], 0);
  EXPECT_EQ(Rec(Area(still, 100000), 1)[21], 5);  // no repeat: held for good
}

TEST(Scenario, WritesStayInsideTheArea) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario("mask all 1\nrec all ChannelFlags 0xFFFFFFFF\nrec all Effect4 0xFFFF\n", &sc, &error));
  // The sizes end in the header (1, 31), in the mask table (300), in the second record (600) and
  // one byte short of the full area.
  for (uint32_t size : {1u, 31u, 300u, 600u, SimAreaSize(Offset) - 1}) {
    auto a = Area(sc, 0, size);
    for (size_t i = size; i < a.size(); ++i) ASSERT_EQ(a[i], 0xCC) << size;
  }
}

TEST(Scenario, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"header Tempo 1\nheader Bogus 1\n", "line 2"},
      {"kind 64 1", "line 1"},
      {"kind 5-3 1", "line 1"},
      {"kind 0 256", "line 1"},
      {"rec 0 Note -1", "line 1"},
      {"rec 0 Pitch 65536", "line 1"},
      {"rec 0 Pitch -32769", "line 1"},
      {"rec 0 Volume", "line 1"},
      {"\n\nrec 0 Sparkle 1", "line 3"},
      {"at 100\nat 50", "line 2"},
      {"repeat 0", "line 1"},
      {"header ElapsedTime 4294967296", "line 1"},
      {"header ElapsedTime 12abc", "line 1"},
      {"frobnicate", "line 1"},
  };
  for (const auto& c : cases) {
    Scenario sc;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, &sc, &error)) << c.text;
    // A search limited to position 0 matches only at the very start, so the message has to begin
    // with the line number.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
