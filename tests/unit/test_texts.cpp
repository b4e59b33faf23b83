/*
 * Checks that the program's texts agree wherever they are written down: the table behind UiText,
 * the exit codes in the README and the menu resources. Utf8 turns table texts into bytes that can
 * be compared with file contents and literals, while Ascii guards the English half of the table.
 * The README and menu tests read their files from the source tree through ZORVANE_SOURCE_DIR, so
 * that tree must be there at run time. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/settings.h"
#include "controls/commands.h"
#include "controls/menu_texts.h"

namespace {

// Encodes each wchar_t by itself into one to three bytes. U+3042 takes the last branch and becomes
// E3 81 82: the top 4 bits, then 6, then 6.
std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// An empty text counts as ASCII, so the caller checks separately that there is a first character.
bool Ascii(const wchar_t* text) {
  for (; *text; ++text)
    if (static_cast<uint32_t>(*text) >= 0x80) return false;
  return true;
}

TEST(Texts, EveryTextInBothLanguagesEnglishNeedsNoCjkFont) {
  for (int id = 0; id < TextCount; ++id) {
    SCOPED_TRACE(id);
    const wchar_t* ja = UiText(Language::Japanese, static_cast<TextId>(id));
    const wchar_t* en = UiText(Language::English, static_cast<TextId>(id));
    // ASSERT rather than EXPECT, because the lines below read the first character through these
    // pointers.
    ASSERT_NE(ja, nullptr);
    ASSERT_NE(en, nullptr);
    EXPECT_NE(ja[0], 0);
    EXPECT_NE(en[0], 0);
    EXPECT_TRUE(Ascii(en)) << Utf8(en);
  }
  // What the language changes, and what stays as it is.
  for (TextId id : {TextPlayerMissing, TextPlayerInfo, TextSharedMemory, TextMenuToggleMask, TextMenuDoubleClick,
                    TextAboutLicence, TextAboutReadme, TextAboutNoReadme})
    EXPECT_NE(Utf8(UiText(Language::Japanese, id)), Utf8(UiText(Language::English, id))) << id;
  for (TextId id : {TextBootErrorTitle, TextMenuAbout, TextAboutTitle, TextAboutName})
    EXPECT_EQ(Utf8(UiText(Language::Japanese, id)), Utf8(UiText(Language::English, id))) << id;
  EXPECT_EQ(Utf8(UiText(Language::Japanese, TextPlayerMissing)),
            "起動中のKELTRAが見つからないか、またはバージョンが合いません。");
  EXPECT_EQ(Utf8(UiText(Language::English, TextAboutTitle)), "About ZORVANE");
  EXPECT_EQ(Utf8(UiText(Language::English, TextAboutName)), "ZORVANE ver0.14");
}

// The README's table of exit codes quotes each start-up warning in both
// languages: the table and the program say the same, code by code.
TEST(Texts, StartUpWarningsAsTheReadmeQuotesThem) {
  std::ifstream in(std::string(ZORVANE_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in);
  const struct {
    int exitCode;
    TextId text;
  } warnings[] = {{ExitPlayerMissing, TextPlayerMissing}, {ExitPlayerInfo, TextPlayerInfo},
                  {ExitSharedMemory, TextSharedMemory}};
  std::map<int, std::vector<std::string>> quoted;  // exit code: the quotes of its row
  // A row counts only when its first cell is a single digit; the greedy middle group takes all the
  // cells up to the last bar.
  const std::regex row(R"re(^\| (\d) \|(.*)\|\s*$)re"), quote(R"re("([^"]+)")re");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    // A named copy, because the regex iterators keep pointing into the string while the loop runs.
    const std::string cells = m[2];
    for (auto q = std::sregex_iterator(cells.begin(), cells.end(), quote); q != std::sregex_iterator(); ++q)
      quoted[std::stoi(m[1])].push_back((*q)[1]);
  }
  for (const auto& w : warnings) {
    SCOPED_TRACE(w.exitCode);
    // For a code with no row, operator[] gives an empty list, so the count fails here before the
    // two elements are read. The Japanese quote must come first in the row.
    ASSERT_EQ(quoted[w.exitCode].size(), 2u);
    EXPECT_EQ(quoted[w.exitCode][0], Utf8(UiText(Language::Japanese, w.text)));
    EXPECT_EQ(quoted[w.exitCode][1], Utf8(UiText(Language::English, w.text)));
  }
}

TEST(Texts, LanguageValue) {
  struct Case {
    // A std::string built with a length keeps its NUL bytes. A value is English with or without
    // the closing NUL and in either case of letters; empty, longer or unknown values fall back to
    // Japanese.
    std::string bytes;
    Language expected;
  } cases[] = {
      {std::string("en\0", 3), Language::English}, {"en", Language::English},
      {std::string("EN\0", 3), Language::English}, {std::string("ja\0", 3), Language::Japanese},
      {"", Language::Japanese},                    {"english", Language::Japanese},
      {std::string("e\0n", 3), Language::Japanese}, {"fr", Language::Japanese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(LanguageFromValue(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size())),
              c.expected);
  }
}

// Every item the menu resources show takes its words from the table, and the
// Japanese table holds the resources' own words.
TEST(Texts, MenuResourcesItemsAllComeFromTheTable) {
  std::ifstream in(std::string(ZORVANE_SOURCE_DIR) + "/assets/menus.rc");
  ASSERT_TRUE(in);
  std::stringstream all;
  all << in.rdbuf();
  const std::string rc = all.str();
  const std::regex menuStart(R"re((\d+) MENU)re");
  const std::regex item(R"re(^\s*MENUITEM\s+"([^"]*)",\s*(\d+))re");
  const std::regex separator(R"re(^\s*MENUITEM\s+SEPARATOR)re");
  const std::regex popup(R"re(^\s*POPUP\s+"([^"]*)")re");
  std::istringstream lines(rc);
  std::string line;
  int kind = 0, depth = 0, position = 0, checked = 0;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, menuStart)) {
      const int resource = std::stoi(m[1]);
      kind = resource == MenuResourceFor(ChannelMenuKind) ? ChannelMenuKind
             : resource == MenuResourceFor(AboutMenuKind) ? AboutMenuKind : 0;
      ASSERT_NE(kind, 0) << line;
      depth = 0;
      continue;
    }
    // The menu's own BEGIN brings the depth to 1 and its popup's BEGIN to 2. A POPUP line is
    // judged before its own BEGIN, so it has the depth of what encloses it.
    if (line.find("BEGIN") != std::string::npos) ++depth;
    if (line.find("END") != std::string::npos) --depth;
    int count = 0;
    const MenuItemText* texts = MenuItemTexts(kind, &count);
    // Submenus are looked up by position and ordinary items by command number, so the flag must
    // match as well as the value.
    auto find = [&](bool byPosition, uint32_t at) -> const MenuItemText* {
      for (int i = 0; i < count; ++i)
        if (texts[i].ByPosition == byPosition && texts[i].Item == at) return &texts[i];
      return nullptr;
    };
    const bool inTopPopup = depth == 2;
    if (std::regex_search(line, m, popup)) {
      if (depth == 1) {  // the popup TrackPopupMenu shows: its own title is never seen
        position = 0;
        continue;
      }
      const MenuItemText* t = find(true, static_cast<uint32_t>(position));
      ASSERT_NE(t, nullptr) << line;
      EXPECT_EQ(Utf8(UiText(Language::Japanese, t->Text)), std::string(m[1])) << line;
      ++checked;
    } else if (std::regex_search(line, m, item)) {
      const MenuItemText* t = find(false, static_cast<uint32_t>(std::stoul(m[2])));
      ASSERT_NE(t, nullptr) << line;
      EXPECT_EQ(Utf8(UiText(Language::Japanese, t->Text)), std::string(m[1])) << line;
      ++checked;
    } else if (!std::regex_search(line, m, separator)) {
      // A separator gets past this and is counted below: in a popup of item, separator, submenu,
      // the submenu is at position 2.
      continue;
    }
    if (inTopPopup) ++position;
  }
  int channel = 0, about = 0;
  MenuItemTexts(ChannelMenuKind, &channel);
  MenuItemTexts(AboutMenuKind, &about);
  EXPECT_EQ(checked, channel + about);  // and the table names nothing the menus lack
}

}  // namespace
