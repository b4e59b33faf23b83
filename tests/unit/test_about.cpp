/*
 * Compares the About box's text with full expected strings and ties its version name to the menu
 * resource. The first test fills an AboutParts for each case, with and without a guide path, and
 * passes it to AboutText in English or Japanese. The second reads the resource script from the
 * source tree and looks for the menu item that carries the same name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "controls/about.h"

namespace {

TEST(AboutText, NamesTheReleaseTheLicenceAndTheGuide) {
  // What the English box says before it names the guide.
  const std::wstring englishHead =
      L"ZORVANE ver0.14\nRelease 0.14.3 (commit 0123456789ab)\n\n"
      L"Free software under the MIT licence: see LICENSE.txt.\n\n";
  const struct Case {
    Language language;
    const wchar_t* readme;
    std::wstring text;
  } cases[] = {
      {Language::English, L"C:\\Tools\\zorvane-0.14.3-win32\\README.txt",
       englishHead + L"The user's guide:\nC:\\Tools\\zorvane-0.14.3-win32\\README.txt"},
      // The folder may be named in any language.
      {Language::English, L"D:\\\u97F3\u697D\\README.txt",
       englishHead + L"The user's guide:\nD:\\\u97F3\u697D\\README.txt"},
      {Language::English, L"",
       englishHead + L"The user's guide is README.txt in the release zip."},
      {Language::Japanese, L"C:\\z\\README.txt",
       L"ZORVANE ver0.14\n\u30EA\u30EA\u30FC\u30B9 0.14.3 (\u30B3\u30DF\u30C3\u30C8 0123456789ab)\n\n"
       L"MIT\u30E9\u30A4\u30BB\u30F3\u30B9\u306E\u30D5\u30EA\u30FC\u30BD\u30D5\u30C8\u30A6\u30A7\u30A2"
       L"\u3067\u3059\uFF08LICENSE.txt \u3092\u53C2\u7167\uFF09\u3002\n\n"
       L"\u4F7F\u3044\u65B9\u306E\u8AAC\u660E:\nC:\\z\\README.txt"},
  };
  for (const Case& c : cases) {
    AboutParts parts;
    parts.Version = L"0.14.3";
    parts.Commit = L"0123456789ab";
    parts.ReadmePath = c.readme;
    // Compared as a bool, so a failure prints the language's number and neither wide string.
    EXPECT_TRUE(AboutText(parts, c.language) == c.text) << int(c.language);
  }
  // The box's title is the same in both languages.
  EXPECT_STREQ(UiText(Language::Japanese, TextAboutTitle), L"About ZORVANE");
  EXPECT_STREQ(UiText(Language::English, TextAboutTitle), L"About ZORVANE");
}

// The box repeats what the About menu's item says.
TEST(AboutText, MenuVersionIsTheMenuItems) {
  // If the script can't be opened, text stays empty, the search below finds nothing and the test
  // fails rather than passing unnoticed.
  std::ifstream in(ZORVANE_SOURCE_DIR "/assets/menus.rc", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string name;  // English texts are ASCII
  for (const wchar_t* c = UiText(Language::English, TextAboutName); *c; ++c) name += static_cast<char>(*c);
  EXPECT_EQ(name, "ZORVANE ver0.14");
  // The quotes, the comma, the single space and the id are all part of the match, so respacing the
  // menu line fails here too.
  EXPECT_NE(text.str().find("MENUITEM \"" + name + "\", 40014"), std::string::npos);
}

}  // namespace
