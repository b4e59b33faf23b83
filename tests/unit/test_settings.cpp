#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Splits the value into four bytes, lowest first. The cast to unsigned gives negative numbers
// their two's complement pattern: -40 becomes D8 FF FF FF.
Bytes Dword(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

// A registry key in memory: raw bytes per name, as a query would see them.
struct MemoryStore {
  std::map<std::string, Bytes> values;
  // Names in the order of the write calls, for numbers and texts alike. It is not cleared between
  // saves unless a test does so.
  std::vector<std::string> written;

  // On entry size is the room in data, on success the number of bytes copied. A missing or
  // oversized value fails and leaves both untouched. A value that is too short succeeds with its
  // real length, so the caller must check the size.
  static bool Read(void* context, const char* name, uint8_t* data, uint32_t* size) {
    auto& self = *static_cast<MemoryStore*>(context);
    auto it = self.values.find(name);
    if (it == self.values.end() || it->second.size() > *size) return false;
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
    *size = static_cast<uint32_t>(it->second.size());
    return true;
  }
  static bool Write(void* context, const char* name, uint32_t value) {
    auto& self = *static_cast<MemoryStore*>(context);
    self.values[name] = Dword(static_cast<int32_t>(value));
    self.written.push_back(name);
    return true;
  }
  // Texts live in a map of their own, so a number and a text of the same name do not meet.
  std::map<std::string, std::string> texts;
  static bool ReadText(void* context, const char* name, std::string* value) {
    auto& self = *static_cast<MemoryStore*>(context);
    auto it = self.texts.find(name);
    if (it == self.texts.end()) return false;
    *value = it->second;
    return true;
  }
  static bool WriteText(void* context, const char* name, const std::string& value) {
    auto& self = *static_cast<MemoryStore*>(context);
    self.texts[name] = value;
    self.written.push_back(name);
    return true;
  }
  // The callbacks are static and find their object through the context pointer, so the returned
  // store is valid only while this MemoryStore lives.
  SettingsStore Store() { return SettingsStore{this, Read, Write, ReadText, WriteText}; }
};

class SettingsTest : public ::testing::Test {
 protected:
  // Loading overwrites opt, which lasts through all cases of a test, so values and flags go back
  // to "not given" before the next load.
  void ResetZoomAndDelay() {
    opt.Zoom = 1;
    opt.ZoomGiven = false;
    opt.DelayMs = 0;
    opt.DelayGiven = false;
  }
  MemoryStore memory;
  RunOptions opt;  // as the command line left it
};

TEST(PositionValueName, AppendsTheUnitCount) {
  char name[40];
  PositionValueName(PositionXStem, 2, name, sizeof name);
  EXPECT_STREQ(name, "DisplayPositionX2");
  PositionValueName(PositionYStem, 4, name, sizeof name);
  EXPECT_STREQ(name, "DisplayPositionY4");
}

// Four bytes are taken as a number whatever they were meant to be; other lengths count as absent,
// including 8 bytes that begin with a valid number.
TEST_F(SettingsTest, ValueIsPresentOnlyWithExactlyFourBytes) {
  struct Case {
    Bytes stored;
    bool present;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {Dword(3), true, 3},
      {Dword(-40), true, -40},
      {{0x78, 0x56, 0x34, 0x12}, true, 0x12345678},  // little-endian whatever the type
      {{'a', 'b', 'c', 0}, true, 0x00636261},         // a 3-letter text is 4 bytes
      {{}, false, 0},
      {{1, 0}, false, 0},
      {{'a', 'b', 'c', 'd', 0}, false, 0},
      {{1, 0, 0, 0, 0, 0, 0, 0}, false, 0},
  };
  for (const auto& c : cases) {
    memory.values["V"] = c.stored;
    int32_t value = 0;
    EXPECT_EQ(ReadSettingDword(memory.Store(), "V", &value), c.present) << c.stored.size() << " bytes";
    // The value is compared only on success, so the test lays down nothing about what a failed
    // read leaves in it.
    if (c.present) EXPECT_EQ(value, c.value);
  }
  int32_t value = 0;
  EXPECT_FALSE(ReadSettingDword(memory.Store(), "Missing", &value));
}

// A stored unit count from 1 to 4 replaces the command line's; 0 and 5 are ignored. The count that
// results picks the position names, so with 4 stored, DisplayPositionX4 is read and
// DisplayPositionX2 is not. Each coordinate is taken separately and without a range check: -300
// and 5000 both pass.
TEST_F(SettingsTest, LoadTakesValidValuesOnly) {
  struct Case {
    const char* name;
    int32_t commandLineUnits;
    std::map<std::string, Bytes> stored;
    int32_t units;
    Point32 position;
  };
  const std::vector<Case> cases = {
      {"no key at all", 2, {}, 2, {16, 16}},
      {"stored count wins over the command line", 4, {{"KeyboardUnits", Dword(2)}}, 2, {16, 16}},
      {"zero is ignored", 2, {{"KeyboardUnits", Dword(0)}}, 2, {16, 16}},
      {"five is ignored, positions for the command-line count",
       3,
       {{"KeyboardUnits", Dword(5)}, {"DisplayPositionX3", Dword(40)}, {"DisplayPositionY3", Dword(50)},
        {"DisplayPositionX2", Dword(1)}},
       3,
       {40, 50}},
      {"positions read for the stored count",
       2,
       {{"KeyboardUnits", Dword(4)}, {"DisplayPositionX4", Dword(-300)}, {"DisplayPositionY4", Dword(5000)},
        {"DisplayPositionX2", Dword(7)}, {"DisplayPositionY2", Dword(8)}},
       4,
       {-300, 5000}},
      {"one coordinate alone", 1, {{"DisplayPositionY1", Dword(-1)}}, 1, {16, -1}},
      {"wrong sizes count as absent",
       2,
       {{"KeyboardUnits", {1, 0}}, {"DisplayPositionX2", {'t', 'e', 'x', 't', 0}},
        {"DisplayPositionY2", Dword(99)}},
       2,
       {16, 99}},
  };
  for (const auto& c : cases) {
    opt.Units = c.commandLineUnits;
    // Absent values leave the options as they were, so the starting position must be restored for
    // each case.
    opt.Position = {16, 16};
    memory.values = c.stored;
    LoadSettingsFrom(memory.Store(), &opt);
    EXPECT_EQ(opt.Units, c.units) << c.name;
    EXPECT_EQ(opt.Position.x, c.position.x) << c.name;
    EXPECT_EQ(opt.Position.y, c.position.y) << c.name;
    // Loading must not write, not even to replace a bad value.
    EXPECT_TRUE(memory.written.empty()) << c.name;
  }
}

// Positions are kept per unit count, so saving for 3 units leaves the pair stored for 2 as it was.
// The list comparison also fixes the order of the writes.
TEST_F(SettingsTest, SaveWritesOnlyTheThreeValuesInForce) {
  memory.values = {{"DisplayPositionX2", Dword(100)}, {"DisplayPositionY2", Dword(200)}};
  opt.Units = 3;
  opt.Position = {-20, 30};
  SaveSettingsTo(memory.Store(), opt, opt.Units);
  EXPECT_EQ(memory.written, (std::vector<std::string>{"KeyboardUnits", "DisplayPositionX3", "DisplayPositionY3"}));
  EXPECT_EQ(memory.values["KeyboardUnits"], Dword(3));
  EXPECT_EQ(memory.values["DisplayPositionX3"], Dword(-20));
  EXPECT_EQ(memory.values["DisplayPositionY3"], Dword(30));
  EXPECT_EQ(memory.values["DisplayPositionX2"], Dword(100));
  EXPECT_EQ(memory.values["DisplayPositionY2"], Dword(200));
}

// The command line wins over the store for the zoom and the delay (unlike
// the unit count); stored values out of range are ignored.
TEST_F(SettingsTest, ZoomAndDelayFromTheStoreUnlessGiven) {
  // Zoom is accepted from 1 to 4 and the delay from 0 to 1000 milliseconds, both ends included; 5
  // and 1001 leave the defaults.
  struct Case {
    const char* name;
    int32_t givenZoom, givenDelay;  // 0 / -1: not on the command line
    std::map<std::string, Bytes> stored;
    int32_t zoom, delay;
  };
  const std::vector<Case> cases = {
      {"nothing anywhere", 0, -1, {}, 1, 0},
      {"stored", 0, -1, {{"Zoom", Dword(3)}, {"DisplayDelay", Dword(250)}}, 3, 250},
      {"command line wins", 2, 100, {{"Zoom", Dword(4)}, {"DisplayDelay", Dword(900)}}, 2, 100},
      {"given 1 and 0 win too", 1, 0, {{"Zoom", Dword(4)}, {"DisplayDelay", Dword(900)}}, 1, 0},
      {"out of range ignored", 0, -1, {{"Zoom", Dword(5)}, {"DisplayDelay", Dword(1001)}}, 1, 0},
      {"zero zoom and negative delay ignored", 0, -1, {{"Zoom", Dword(0)}, {"DisplayDelay", Dword(-1)}}, 1, 0},
      {"edges taken", 0, -1, {{"Zoom", Dword(4)}, {"DisplayDelay", Dword(1000)}}, 4, 1000},
      {"wrong size ignored", 0, -1, {{"Zoom", {2}}, {"DisplayDelay", {1, 0, 0, 0, 0}}}, 1, 0},
  };
  for (const auto& c : cases) {
    ResetZoomAndDelay();
    // The Given flags are needed because a given zoom of 1 or delay of 0 equals the default and
    // could not be told from an absent option by value. That is also why -1, not 0, marks a
    // missing delay in the table.
    if (c.givenZoom) opt.Zoom = c.givenZoom, opt.ZoomGiven = true;
    if (c.givenDelay >= 0) opt.DelayMs = c.givenDelay, opt.DelayGiven = true;
    memory.values = c.stored;
    LoadSettingsFrom(memory.Store(), &opt);
    EXPECT_EQ(opt.Zoom, c.zoom) << c.name;
    EXPECT_EQ(opt.DelayMs, c.delay) << c.name;
  }
}

// Only what the command line gave is stored; a run without the options
// writes exactly what it always did.
TEST_F(SettingsTest, ZoomAndDelayAreSavedWhenGiven) {
  struct Case {
    bool zoomGiven, delayGiven;
    std::vector<std::string> written;
  } cases[] = {
      {false, false, {"KeyboardUnits", "DisplayPositionX2", "DisplayPositionY2"}},
      {true, false, {"KeyboardUnits", "DisplayPositionX2", "DisplayPositionY2", "Zoom"}},
      {false, true, {"KeyboardUnits", "DisplayPositionX2", "DisplayPositionY2", "DisplayDelay"}},
      {true, true, {"KeyboardUnits", "DisplayPositionX2", "DisplayPositionY2", "Zoom", "DisplayDelay"}},
  };
  for (const Case& c : cases) {
    // Both the values and the log are emptied, or entries from the previous case would satisfy or
    // spoil the comparison.
    memory.values.clear();
    memory.written.clear();
    // The values are set in every case, so only the flags can explain why a name is or is not
    // written.
    opt.Zoom = 3, opt.ZoomGiven = c.zoomGiven;
    opt.DelayMs = 480, opt.DelayGiven = c.delayGiven;
    SaveSettingsTo(memory.Store(), opt, opt.Units);
    EXPECT_EQ(memory.written, c.written);
    if (c.zoomGiven) EXPECT_EQ(memory.values["Zoom"], Dword(3));
    if (c.delayGiven) EXPECT_EQ(memory.values["DisplayDelay"], Dword(480));
  }
  // Stored at close, used at the next start.
  ResetZoomAndDelay();
  // The last case wrote both values, so they are still in the store for this load.
  LoadSettingsFrom(memory.Store(), &opt);
  EXPECT_EQ(opt.Zoom, 3);
  EXPECT_EQ(opt.DelayMs, 480);
}

// The theme as the zoom: the command line's wins and is stored; without it
// the stored one is used and left as it was.
TEST_F(SettingsTest, ThemeIsStoredWhenGivenAndReadWhenNot) {
  memory.texts["Theme"] = "stream";
  RunOptions plain;
  LoadSettingsFrom(memory.Store(), &plain);
  EXPECT_EQ(plain.Theme, "stream");
  SaveSettingsTo(memory.Store(), plain, plain.Units);
  // A theme taken from the store must not count as given, or saving would write it back.
  EXPECT_EQ(std::count(memory.written.begin(), memory.written.end(), "Theme"), 0);

  RunOptions given;
  // Backslashes and bytes above 0x7F must come through unchanged. The dot ends the last hex
  // escape, which would otherwise take in any hex digits that followed.
  given.Theme = "C:\\themes\\\xE3\x81\x82.txt", given.ThemeGiven = true;
  // The store still holds "stream" here, so this shows the given theme winning over a stored one.
  LoadSettingsFrom(memory.Store(), &given);
  EXPECT_EQ(given.Theme, "C:\\themes\\\xE3\x81\x82.txt");
  SaveSettingsTo(memory.Store(), given, given.Units);
  EXPECT_EQ(memory.texts["Theme"], "C:\\themes\\\xE3\x81\x82.txt");
}

TEST_F(SettingsTest, SavedValuesLoadBack) {
  opt.Units = 1;
  opt.Position = {-5000, 123456};
  SaveSettingsTo(memory.Store(), opt, opt.Units);
  // Different values are put in first, so the checks pass only if the load really replaces them.
  // The stored count of 1 must also be applied before the position names are chosen.
  opt.Units = 2;
  opt.Position = {16, 16};
  LoadSettingsFrom(memory.Store(), &opt);
  EXPECT_EQ(opt.Units, 1);
  EXPECT_EQ(opt.Position.x, -5000);
  EXPECT_EQ(opt.Position.y, 123456);
}

// Case is ignored but the whole text must match: "OFF" is accepted, while "off " with its trailing
// space and the shortened "in" fall back to loopback, as do an empty and an absent text.
TEST_F(SettingsTest, RecordSoundIsLoopbackUnlessItSaysInputOrOff) {
  const std::vector<std::pair<const char*, SoundSource>> cases = {
      {"loopback", SoundSource::Loopback}, {"input", SoundSource::Input},  {"off", SoundSource::Off},
      {"OFF", SoundSource::Off},           {"Input", SoundSource::Input},  {"", SoundSource::Loopback},
      {"none", SoundSource::Loopback},     {"off ", SoundSource::Loopback}, {"in", SoundSource::Loopback},
  };
  EXPECT_EQ(LoadRecordSoundFrom(memory.Store()), SoundSource::Loopback);  // not stored
  for (const auto& c : cases) {
    memory.texts["RecordSound"] = c.first;
    EXPECT_EQ(LoadRecordSoundFrom(memory.Store()), c.second) << "'" << c.first << "'";
  }
  // Loading the other settings leaves it alone, and nothing writes it.
  LoadSettingsFrom(memory.Store(), &opt);
  // RecordSound still holds a text from the loop above, so a save that copied it back would show
  // up in the log.
  SaveSettingsTo(memory.Store(), opt, 2);
  EXPECT_EQ(std::count(memory.written.begin(), memory.written.end(), "RecordSound"), 0);
}

}  // namespace
