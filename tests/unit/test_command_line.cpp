#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace {

// Runs the tokenizer with the given limits and returns its tokens as strings. The copies are
// needed because the tokens point into a buffer that is freed on return.
std::vector<std::string> Tokenize(const std::string& text, int capacity = CommandLineTokenCapacity,
                                  int bufferSize = CommandLineBufferSize) {
  // Heap buffers of the exact size, so a write past either end is caught.
  std::vector<char*> tokens(static_cast<size_t>(capacity));
  std::vector<char> buffer(static_cast<size_t>(bufferSize));
  const int count = TokenizeCommandLine(text.c_str(), tokens.data(), capacity, buffer.data(), bufferSize);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    // Each token must start inside the buffer; one pointing into the caller's text would fail
    // here.
    EXPECT_GE(tokens[i], buffer.data());
    EXPECT_LT(tokens[i], buffer.data() + bufferSize);
    out.emplace_back(tokens[i]);
  }
  return out;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Gives "p", then a1 to a(n-1), then last, so last is argument n and token n + 1, counting the
// program path.
std::string ManyArguments(int n, const std::string& last) {
  std::string s = "p";
  for (int i = 1; i < n; ++i) s += " a" + std::to_string(i);
  return s + " " + last;
}

struct TokenCase {
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

TEST(TokenizeCommandLine, SplitsByTheTable) {
  // Lengths chosen around the end of the buffer. "p" and its terminator take 2 bytes and 257
  // letters with theirs take 258, which fills the 260 bytes. With 256 letters one byte is left,
  // room for a terminator but no character; with 255 two are left, and "b" fits.
  const std::string a255 = Repeat('a', 255), a256 = Repeat('a', 256), a257 = Repeat('a', 257);
  // An empty pair of quotes ends the split only where a new token would start. In ab""c the first
  // quote joins the token ab and the second closes it, so c still follows; after the closed "a"
  // the pair stands alone, and b is lost.
  const std::vector<TokenCase> cases = {
      {"empty text", "", {}},
      {"only separators", " \t  ", {}},
      {"program path only", "zorvane.exe", {"zorvane.exe"}},
      {"spaces and tabs separate", "  p \t a\t\tb  ", {"p", "a", "b"}},
      {"quoted path keeps its spaces", "\"C:\\Program Files\\z.exe\" /3", {"C:\\Program Files\\z.exe", "/3"}},
      {"backslash is ordinary", "p a\\\"b c\"", {"p", "a\\b c"}},
      {"closing quote ends the token at once", "p \"a b\"c", {"p", "a b", "c"}},
      {"quote mid-token keeps what came before", "p ab\"c d\"e", {"p", "abc d", "e"}},
      {"leading blanks inside quotes are kept", "p \" x\"", {"p", " x"}},
      {"unterminated quote runs to the end", "p \"a b", {"p", "a b"}},
      {"empty quoted argument ends the split", "p x \"\" /4", {"p", "x"}},
      {"empty quotes glued to a token", "p ab\"\"c", {"p", "ab", "c"}},
      {"empty quotes right after a closed token", "p \"a\"\"\" b", {"p", "a"}},
      {"high bytes are ordinary", "p \xE9\xFF", {"p", "\xE9\xFF"}},
      {"buffer filled exactly, no room for more", "p " + a257 + " b", {"p", a257}},
      {"one byte left is not enough for a token", "p " + a256 + " b", {"p", a256}},
      {"two bytes left hold one more character", "p " + a255 + " b", {"p", a255, "b"}},
      {"last token cut, nothing read after it", "p " + a255 + " bc d", {"p", a255, "b"}},
      {"long token cut at the buffer's end", "p " + Repeat('a', 300) + " b", {"p", a257}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokenize(c.text), c.expected) << c.name;
}

TEST(TokenizeCommandLine, StopsAfterTheListCapacity) {
  std::vector<std::string> sixteen = {"p"};
  for (int i = 1; i < 16; ++i) sixteen.push_back("a" + std::to_string(i));
  // The line has 17 tokens, p, a1 to a15 and x, and the list holds 16, so x is dropped without an
  // error.
  EXPECT_EQ(Tokenize(ManyArguments(16, "x")), sixteen);
  EXPECT_EQ(Tokenize("a b c d", 2), (std::vector<std::string>{"a", "b"}));
}

TEST(TokenizeCommandLine, ATinyBufferHoldsNothingOrOneCharacter) {
  // One byte has room for the terminator alone, so there is no token. Two bytes hold "a" and its
  // terminator, and the rest of the line is given up.
  EXPECT_TRUE(Tokenize("abc", CommandLineTokenCapacity, 1).empty());
  EXPECT_EQ(Tokenize("abc d", CommandLineTokenCapacity, 2), (std::vector<std::string>{"a"}));
}

struct OptionCase {
  std::string line;
  // 0 means that no unit option was found.
  int32_t units;
  bool alternate, highSpeed;
};

TEST(ReadStartOptions, AppliesTheFourOptionsInOrder) {
  const std::vector<OptionCase> cases = {
      {"p", 0, false, false},
      {"/4", 0, false, false},  // the program path is never an option
      {"p /3", 3, false, false},
      {"p -4", 4, false, false},
      {"p /3 /4", 4, false, false},
      {"p /4 /3", 3, false, false},
      {"p /34", 3, false, false},  // only the second character counts
      {"p /c", 0, true, false},
      {"p -C", 0, true, false},
      {"p /H", 0, false, true},
      {"p -h", 0, false, true},
      {"p -help", 0, false, true},
      {"p /5 /x / - 3 h c", 0, false, false},
      {"p \"/4\"", 4, false, false},  // quotes are dropped before the test
      {"p x \"\" /4", 0, false, false},
      {"p /h /c /3", 3, true, true},
      {"p /\x13 /\x03", 0, false, false},  // control bytes are no digits, whatever their low bits
      {ManyArguments(15, "/4"), 4, false, false},  // the 15th argument is seen
      {ManyArguments(16, "/4"), 0, false, false},  // the 16th is not
  };
  for (const auto& c : cases) {
    const StartOptions o = ReadStartOptions(c.line.c_str());
    EXPECT_EQ(o.Units, c.units) << c.line;
    EXPECT_EQ(o.Alternate, c.alternate) << c.line;
    EXPECT_EQ(o.HighSpeed, c.highSpeed) << c.line;
  }
}

// A number follows the letter at once; what comes after the digits is
// ignored, and a missing or out-of-range number makes the option count for nothing.
TEST(ReadStartOptions, ZoomAndDelayTakeTheNumberAfterTheLetter) {
  struct Case {
    std::string line;
    // -1 stands for no delay given, since 0 is a delay that can be asked for.
    int32_t zoom, delayMs;
  };
  // Zoom takes 1 to 3 and delay 0 to 1000. The whole run of digits is read before the range is
  // tested, so /z12 is refused rather than taken as 1, and a number too long for 32 bits is
  // refused rather than wrapped into range. Leading zeros don't matter: /d007 is 7.
  const std::vector<Case> cases = {
      {"p", 0, -1},
      {"p /z2", 2, -1},
      {"p -Z3", 3, -1},
      {"p /z4 /z1", 1, -1},   // in the order given
      {"p /z1", 1, -1},
      {"p /z0 /z5 /z /zoom /z-2 /z12", 0, -1},
      {"p /z3 /z5", 3, -1},   // a bad one leaves the earlier one
      {"p /z2x", 2, -1},
      {"p /d500", 0, 500},
      {"p -D0", 0, 0},
      {"p /d1000", 0, 1000},
      {"p /d1001 /d-5 /d /dx /d99999999999", 0, -1},
      {"p /d250ms", 0, 250},
      {"p /d007", 0, 7},
      {"p /d300 /d1500", 0, 300},
      {"p /z2 /d120 /4", 2, 120},
  };
  for (const auto& c : cases) {
    const StartOptions o = ReadStartOptions(c.line.c_str());
    EXPECT_EQ(o.Zoom, c.zoom) << c.line;
    EXPECT_EQ(o.DelayMs, c.delayMs) << c.line;
  }
  // Zoom and delay must not swallow or disturb an option that comes after them.
  EXPECT_EQ(ReadStartOptions("p /z2 /d120 /4").Units, 4);
}

TEST(ReadStartOptions, RecordOptionStandsBesideTheOthers) {
  // The same rules hold as for the other letters: /rec counts as /r, an r without a slash or dash
  // doesn't, and neither does /r in the program path's place or after an empty quoted argument.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"p /r", true}, {"p -R", true}, {"p /rec", true}, {"/r", false},
      {"p /4 /h /c", false}, {"p r", false}, {"p x \"\" /r", false},
  };
  for (const auto& c : cases) {
    const StartOptions o = ReadStartOptions(c.first.c_str());
    EXPECT_EQ(o.Record, c.second) << c.first;
    // Recording on its own must leave the unit count as not given.
    if (c.second) EXPECT_EQ(o.Units, 0) << c.first;
  }
  const StartOptions all = ReadStartOptions("p /r /4 /h");
  EXPECT_TRUE(all.Record && all.HighSpeed);
  EXPECT_EQ(all.Units, 4);
}

// The theme's name or path is everything after the letter, as given; the
// last one counts.
TEST(ReadStartOptions, ThemeTakesTheRestOfItsToken) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"p", ""},
      {"p /t", ""},
      {"p /thigh-contrast", "high-contrast"},
      {"p -TMine", "Mine"},
      {"p \"/tC:\\My Themes\\x.txt\" /4", "C:\\My Themes\\x.txt"},
      {"p /t\"C:\\A B\\y.txt\"", "C:\\A B\\y.txt"},
      {"p /tstream /tclassic", "classic"},
      {"p /tstream /t", "stream"},
      {"p /t\xE3\x81\x82", "\xE3\x81\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadStartOptions(c.first.c_str()).Theme, c.second) << c.first;
}

// Every field checked for each line: an option sets its own and leaves the
// others as they start.
TEST(ParseCommandLine, SetsTheOptionsByTheTable) {
  const struct {
    const char* line;
    int32_t units;
    bool highSpeed, alternate, recordAtStart;
    int32_t zoom;
    bool zoomGiven;
    int32_t delayMs;
    bool delayGiven;
    const char* theme;
  } cases[] = {
      {"\"C:\\z\\zorvane.exe\"", 2, false, false, false, 1, false, 0, false, ""},
      {"zorvane.exe /z3 /d0", 2, false, false, false, 3, true, 0, true, ""},
      {"zorvane.exe /4 -H /c /r", 4, true, true, true, 1, false, 0, false, ""},
      {"zorvane.exe /tstream", 2, false, false, false, 1, false, 0, false, "stream"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    ParseCommandLine(c.line, &o);
    EXPECT_EQ(o.Units, c.units) << c.line;
    EXPECT_EQ(o.HighSpeed, c.highSpeed) << c.line;
    EXPECT_EQ(o.Alternate, c.alternate) << c.line;
    EXPECT_EQ(o.RecordAtStart, c.recordAtStart) << c.line;
    EXPECT_EQ(o.Zoom, c.zoom) << c.line;
    EXPECT_EQ(o.ZoomGiven, c.zoomGiven) << c.line;
    EXPECT_EQ(o.DelayMs, c.delayMs) << c.line;
    EXPECT_EQ(o.DelayGiven, c.delayGiven) << c.line;
    EXPECT_EQ(o.Theme, c.theme) << c.line;
    EXPECT_EQ(o.ThemeGiven, c.theme[0] != 0) << c.line;
  }
}

}  // namespace
