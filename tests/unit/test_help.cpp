#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/help.h"
#include "app/settings.h"

namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(ReadStartOptions, HelpIsAskedOnlyByOptionsThatSelectNothingElse) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"p /?", true},       {"p -?", true},       {"p /?x", true},  // what follows the ? is ignored
      {"p --help", true},   {"p --HELP", true},   {"p /4 /?", true},
      {"p /help", false},   {"p -help", false},   // these select the high-speed mode
      {"p --helpme", false}, {"p --", false},     {"p ?", false},
      {"/?", false},        {"p x \"\" /?", false},  // the path, and an argument never seen
  };
  for (const auto& c : cases) EXPECT_EQ(ReadStartOptions(c.first.c_str()).Help, c.second) << c.first;
  EXPECT_TRUE(ReadStartOptions("p /help").HighSpeed);
  EXPECT_EQ(ReadStartOptions("p /4 /?").Units, 4);
}

// The box lists what the command line and the store really take: each
// option it names is read by the parser, each setting is one the program uses.
TEST(HelpText, NamesEveryOptionAndSettingInTheStoredLanguageAndInEnglish) {
  const std::wstring en = HelpText(Language::English, L"C:\\zorvane\\README.txt");
  const std::wstring ja = HelpText(Language::Japanese, L"C:\\zorvane\\README.txt");
  const std::vector<std::pair<std::string, bool (*)(const StartOptions&)>> options = {
      {"/3", [](const StartOptions& o) { return o.Units == 3; }},
      {"/4", [](const StartOptions& o) { return o.Units == 4; }},
      {"/c", [](const StartOptions& o) { return o.Alternate; }},
      {"/h", [](const StartOptions& o) { return o.HighSpeed; }},
      {"/z4", [](const StartOptions& o) { return o.Zoom == 4; }},
      {"/d250", [](const StartOptions& o) { return o.DelayMs == 250; }},
      {"/r", [](const StartOptions& o) { return o.Record; }},
      {"/tstream", [](const StartOptions& o) { return o.Theme == "stream"; }},
      {"/?", [](const StartOptions& o) { return o.Help; }},
      {"--help", [](const StartOptions& o) { return o.Help; }},
  };
  for (const auto& o : options) {
    EXPECT_TRUE(o.second(ReadStartOptions(("p " + o.first).c_str()))) << o.first;
    EXPECT_NE(en.find(Wide(o.first)), std::wstring::npos) << o.first;
  }
  for (const std::string& name : {std::string(KeyboardUnitsName), std::string(PositionXStem) + "1",
                                  std::string(PositionYStem) + "1", std::string(ZoomName),
                                  std::string(DisplayDelayName), std::string("RecordFolder"),
                                  std::string(LanguageName), std::string(ThemeName),
                                  std::string(SettingsKeyPath)})
    EXPECT_NE(en.find(Wide(name)), std::wstring::npos) << name;

  // Japanese first, then the same English options and a line on the
  // settings (whose names the Japanese section gave); the guide's place last.
  const std::wstring jaOptions = UiText(Language::Japanese, TextHelpOptions);
  const std::wstring enOptions = UiText(Language::English, TextHelpOptions);
  const size_t jaAt = ja.find(jaOptions), enAt = ja.find(enOptions);
  EXPECT_NE(jaAt, std::wstring::npos);
  EXPECT_NE(enAt, std::wstring::npos);
  EXPECT_LT(jaAt, enAt);
  EXPECT_LT(ja.find(UiText(Language::Japanese, TextHelpSettings)), enAt);
  EXPECT_GT(ja.find(UiText(Language::English, TextHelpSettingsAbove)), enAt);
  EXPECT_NE(ja.find(L"Language: en"), std::wstring::npos);
  EXPECT_EQ(ja.find(UiText(Language::English, TextHelpSettings)), std::wstring::npos);
  EXPECT_EQ(en.find(jaOptions), std::wstring::npos);
  EXPECT_EQ(en.find(UiText(Language::English, TextHelpSettingsAbove)), std::wstring::npos);
  for (const std::wstring* text : {&en, &ja}) {
    const std::wstring tail = L"\nC:\\zorvane\\README.txt";
    ASSERT_GT(text->size(), tail.size());
    EXPECT_EQ(text->substr(text->size() - tail.size()), tail);
  }
  EXPECT_NE(ja.find(UiText(Language::Japanese, TextAboutReadme)), std::wstring::npos);

  const std::wstring nowhere = HelpText(Language::English, L"");
  const std::wstring missing = UiText(Language::English, TextAboutNoReadme);
  EXPECT_EQ(nowhere.substr(nowhere.size() - missing.size()), missing);
}

// The box is as tall as its lines: in the tests' prefix 16 pixels each,
// plus about 65 for the frame and the button. 36 lines (593 pixels with a
// short path) leave room on a 768-pixel screen with its taskbar for a long
// path's lines too.
TEST(HelpText, FewEnoughLinesForASmallScreen) {
  for (Language l : {Language::Japanese, Language::English}) {
    const std::wstring text = HelpText(l, L"C:\\Users\\someone\\Downloads\\zorvane-0.14.0\\README.txt");
    size_t lines = 1;
    for (wchar_t c : text) lines += c == L'\n';
    EXPECT_LE(lines, 36u) << (l == Language::English ? "English" : "Japanese");
  }
}

}  // namespace
