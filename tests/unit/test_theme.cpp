// Themes: the built-in ones as designed (contrast, colour-blind viewers),
// theme files read line by line with every fault named, and where a theme
// named by the user is looked for.
#include "base/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

bool PrintTables() { return std::getenv("ZORVANE_PRINT_TABLES") != nullptr; }

// EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. The palette
// starts zeroed, so its colours are defined even if the lookup fills nothing in.
Palette Theme(const char* name) {
  Palette p{};
  EXPECT_TRUE(BuiltInTheme(name, &p)) << name;
  return p;
}

// Colours are 0x00BBGGRR, so i = 0 is red, 1 green and 2 blue: channel 0 of 0x302010 is 0x10, or
// 16/255.
double Channel(uint32_t c, int i) { return double(c >> (8 * i) & 255) / 255.0; }
double Linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
// The inverse of Linear. It clamps first because the deficiency matrices have negative entries and
// can push a channel below 0 or above 1.
double Encoded(double v) {
  v = std::min(1.0, std::max(0.0, v));
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(uint32_t c) {
  return 0.2126 * Linear(Channel(c, 0)) + 0.7152 * Linear(Channel(c, 1)) + 0.0722 * Linear(Channel(c, 2));
}
// The lighter colour goes on top, so the order of the arguments does not matter. Results run from
// 1 for equal luminance to 1.05 / 0.05 = 21 for black on white.
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Themes, BuiltInsAreClassicFirstAndEachTheirOwn) {
  ASSERT_GE(BuiltInThemeCount(), 4);
  EXPECT_STREQ(BuiltInThemeName(0), "classic");
  Palette classic;
  ASSERT_TRUE(BuiltInTheme("Classic", &classic));
  for (int r = 0; r < ColourRoleCount; ++r) EXPECT_EQ(classic.Colours[r], ClassicPalette().Colours[r]);
  for (int i = 1; i < BuiltInThemeCount(); ++i) {
    Palette p;
    ASSERT_TRUE(BuiltInTheme(BuiltInThemeName(i), &p));
    int changed = 0;
    // Adds 1 for each role whose colour differs from classic; a theme needs at least one.
    for (int r = 0; r < ColourRoleCount; ++r) changed += p.Colours[r] != classic.Colours[r];
    EXPECT_GT(changed, 0) << BuiltInThemeName(i);
  }
  Palette none;
  EXPECT_FALSE(BuiltInTheme("no-such-theme", &none));
  EXPECT_EQ(BuiltInThemeName(BuiltInThemeCount()), nullptr);
}

// Every digit, letter and number of the high-contrast theme stands out at
// least 7:1 against the face it stands on.
TEST(Themes, HighContrastTextIsSevenToOneAgainstItsFace) {
  const Palette p = Theme("high-contrast");
  struct Pair {
    ColourRole text, face;
    const char* where;
  } pairs[] = {
      {RoleText, RoleBackground, "small letters and numbers, captions, the player's version"},
      {RoleSegmentLit, RoleBackground, "channel numbers"},
      {RoleDigits, RoleBackground, "the status panel's large digits"},
      {RolePanelCaption, RoleBackground, "the status panel's captions"},
      {RoleFieldLabel, RoleBackground, "the status fields' labels"},
      {RoleProgressCaption, RoleBackground, "the percent sign"},
      {RolePanScale, RoleBackground, "the pan scale's L and R"},
      {RoleLogo, RoleBackground, "the name in the logo"},
      {RoleWatermark, RoleBackground, "the name as a watermark"},
      {RoleButtonText, RoleButtonFace, "PLAY, STOP, PAUSE, FADE: the top rows"},
      {RoleButtonTextShade, RoleButtonFace, "the same: the bottom rows"},
      {RoleButtonTextLit, RoleButtonFace, "the same, lit"},
  };
  for (const Pair& q : pairs) {
    // The background of this theme is black, so text on it needs a luminance L with (L + 0.05) /
    // 0.05 >= 7, that is at least 0.30.
    const double ratio = Contrast(RoleColour(p, q.text), RoleColour(p, q.face));
    if (PrintTables()) std::printf("contrast %-16s on %-16s %5.1f:1  (%s)\n", ColourRoleName(q.text),
                                   ColourRoleName(q.face), ratio, q.where);
    EXPECT_GE(ratio, 7.0) << ColourRoleName(q.text) << " on " << ColourRoleName(q.face) << ": " << q.where;
  }
}

// Colour vision deficiency, full severity (Machado, Oliveira and Fernandes
// 2009), applied to linear RGB.
const double Deficiencies[3][3][3] = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};
// Same order as the matrices above: both are indexed by the deficiency number.
const char* const DeficiencyNames[3] = {"protanopia", "deuteranopia", "tritanopia"};

struct Lab {
  double L, a, b;
};

Lab ToLab(const double rgb[3]) {
  const double r = Linear(rgb[0]), g = Linear(rgb[1]), b = Linear(rgb[2]);
  // Dividing by the D65 white point, whose Y is 1, makes white come out as x = y = z = 1, hence L
  // = 100 with a and b at 0 but for rounding.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  // Dark values take a straight line instead of the cube root, which is too steep near 0. Both
  // pieces give 6/29 at the threshold 216/24389, so there is no jump.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return Lab{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Applies the matrix in linear light, then encodes again because ToLab starts by decoding. Each
// matrix row adds up to 1 within rounding, so greys stay as they are.
Lab Seen(uint32_t colour, int deficiency) {
  double linear[3], out[3];
  for (int i = 0; i < 3; ++i) linear[i] = Linear(Channel(colour, i));
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += Deficiencies[deficiency][i][j] * linear[j];
    out[i] = Encoded(v);
  }
  return ToLab(out);
}

// CIEDE2000 colour difference.
double DeltaE2000(const Lab& p, const Lab& q) {
  const double pi = 3.14159265358979323846, deg = pi / 180;
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cb = (c1 + c2) / 2;
  // Stretches the a axis for colours near grey: g is 0.5 at zero chroma and falls towards 0 for
  // strong colours.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = std::atan2(b, a) / deg;
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dl = q.L - p.L, dc = c2p - c1p;
  double dh = 0;
  // Takes the short way round the circle: from 350 to 10 degrees the raw difference is -340, which
  // becomes +20. It stays 0 when either colour is grey.
  if (c1p * c2p != 0) dh = std::fabs(h2 - h1) <= 180 ? h2 - h1 : h2 - h1 > 180 ? h2 - h1 - 360 : h2 - h1 + 360;
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(dh / 2 * deg);
  const double lb = (p.L + q.L) / 2, cbp = (c1p + c2p) / 2;
  // Mean hue, also the short way round: 350 and 10 average to 0, not 180. With a grey, whose hue
  // is 0, the sum is already the other colour's hue, so it is not halved.
  double hb = h1 + h2;
  if (c1p * c2p != 0)
    hb = std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2 : h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  const double t = 1 - 0.17 * std::cos((hb - 30) * deg) + 0.24 * std::cos(2 * hb * deg) +
                   0.32 * std::cos((3 * hb + 6) * deg) - 0.20 * std::cos((4 * hb - 63) * deg);
  // A bell curve around hue 275, in the blues, where the formula lets chroma and hue differences
  // interact; far from there it is near 0, and so is rt.
  const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * (lb - 50) * (lb - 50) / std::sqrt(20 + (lb - 50) * (lb - 50));
  const double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t, rt = -std::sin(2 * dTheta * deg) * rc;
  // rt is never positive, so the cross term lowers the result when the chroma and hue differences
  // have the same sign and raises it when their signs differ.
  return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) + rt * (dc / sc) * (dH / sh));
}

TEST(Themes, DeltaE2000MatchesThePublishedPairs) {
  // From Sharma, Wu and Dalal's test data for the formula.
  struct Case {
    Lab p, q;
    double e;
  } cases[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  // The expected results have four decimals, which sets the tolerance. The first two pairs are
  // blues near hue 270, so they exercise the rotation term.
  for (const Case& c : cases) EXPECT_NEAR(DeltaE2000(c.p, c.q), c.e, 1e-4);
}

// The kinds of the colour-blind theme stay apart under each deficiency:
// every pair of FM, SSG and PCM at least 20 apart wherever a kind shows.
TEST(Themes, ColourBlindKindsStayApartUnderEachDeficiency) {
  const Palette p = Theme("colour-blind");
  struct Where {
    const char* what;
    ColourRole fm, ssg, pcm;
  } places[] = {
      {"lit key", RoleLitFm, RoleLitSsg, RoleLitPcm},
      {"lit key, alternate colouring", RoleLitAltFm, RoleLitAltSsg, RoleLitAltPcm},
      {"kind bar", RoleKindFm, RoleKindSsg, RoleKindPcm},
      {"kind mark under the meter", RoleTagFm, RoleTagSsg, RoleTagPcm},
      {"level bar", RoleLevelFm, RoleLevelSsg, RoleLevelPcm},
  };
  for (const Where& w : places) {
    const uint32_t c[3] = {RoleColour(p, w.fm), RoleColour(p, w.ssg), RoleColour(p, w.pcm)};
    const char* const kinds[3] = {"FM", "SSG", "PCM"};
    for (int d = 0; d < 3; ++d)
      for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
          // Both colours go through the simulation before they are compared, so the distance is
          // the one such a viewer sees.
          const double e = DeltaE2000(Seen(c[i], d), Seen(c[j], d));
          if (PrintTables())
            std::printf("%-30s %-13s %s-%s %5.1f\n", w.what, DeficiencyNames[d], kinds[i], kinds[j], e);
          EXPECT_GE(e, 20.0) << w.what << ", " << DeficiencyNames[d] << ": " << kinds[i] << " and " << kinds[j];
        }
  }
}

TEST(ThemeFile, LinesAndTheirFaults) {
  struct Case {
    const char* text;
    std::vector<std::pair<ColourRole, uint32_t>> set;  // roles that must hold these colours
    // Line numbers start at 1 and the faults must come in file order. A second base is SecondBase
    // even when its name is unknown, as in the case with three base lines.
    std::vector<std::pair<int, ThemeFault>> faults;
  } cases[] = {
      {"", {}, {}},
      {"# a comment\n\n   \nidle = #102030\n", {{RoleIdle, 0x302010}}, {}},
      {"idle=#a0B0c0", {{RoleIdle, 0xC0B0A0}}, {}},
      {"\xEF\xBB\xBFidle = #010203\r\nfm = #FF0000   # red\r\n", {{RoleIdle, 0x030201}, {RoleKindFm, 0x0000FF}}, {}},
      {"IDLE = #010203", {{RoleIdle, 0x030201}}, {}},
      {"idle #102030\nidle = \n= #102030\nidle = #102030 trailing\nfm ssg = #000000",
       {{RoleIdle, ClassicRoleColour(RoleIdle)}},
       {{1, ThemeFault::Unreadable}, {2, ThemeFault::Unreadable}, {3, ThemeFault::Unreadable},
        {4, ThemeFault::Unreadable}, {5, ThemeFault::Unreadable}}},
      {"frame = #102030\nfm = #12345\nfm = 102030\nssg = #GG0000\npcm = #1020304\nidle = #112233",
       {{RoleIdle, 0x332211}, {RoleKindFm, ClassicRoleColour(RoleKindFm)}},
       {{1, ThemeFault::UnknownRole}, {2, ThemeFault::BadColour}, {3, ThemeFault::BadColour},
        {4, ThemeFault::BadColour}, {5, ThemeFault::BadColour}}},
      // The base holds wherever it stands; a role line after or before wins over it.
      {"idle = #010101\nbase = stream\n", {{RoleIdle, 0x010101}, {RoleBackground, 0x40B100}}, {}},
      {"base = High-Contrast\nbase = stream\nbase = nowhere",
       {{RoleBackground, 0x000000}, {RoleText, 0xFFFFFF}},
       {{2, ThemeFault::SecondBase}, {3, ThemeFault::SecondBase}}},
      {"base = nowhere\nfm = #00FF00", {{RoleKindFm, 0x00FF00}, {RoleText, ClassicRoleColour(RoleText)}},
       {{1, ThemeFault::UnknownBase}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedTheme t = ParseThemeText(c.text);
    for (const auto& s : c.set) EXPECT_EQ(t.Colours.Colours[s.first], s.second) << ColourRoleName(s.first);
    ASSERT_EQ(t.Problems.size(), c.faults.size());
    for (size_t i = 0; i < c.faults.size(); ++i) {
      EXPECT_EQ(t.Problems[i].Line, c.faults[i].first);
      EXPECT_EQ(t.Problems[i].Fault, c.faults[i].second) << "line " << t.Problems[i].Line;
    }
  }
  // Every role a file may name, by the name the README lists.
  std::string all;
  // One colour for all roles, but with three different bytes, so swapped red and blue would show.
  for (int r = 0; r < ColourRoleCount; ++r) all += std::string(ColourRoleName(r)) + " = #0A0B0C\n";
  const ParsedTheme t = ParseThemeText(all);
  EXPECT_TRUE(t.Problems.empty());
  for (int r = 0; r < ColourRoleCount; ++r) EXPECT_EQ(t.Colours.Colours[r], 0x0C0B0Au) << ColourRoleName(r);
  EXPECT_EQ(DescribeThemeProblem("mine.txt", ThemeProblem{4, ThemeFault::UnknownRole, "frame = #102030"}),
            "mine.txt, line 4: no such colour role: frame = #102030");
}

// A palette written as a theme file reads back as itself.
TEST(ThemeFile, APaletteWrittenOutReadsBack) {
  Palette p;
  // Neighbouring roles differ in all three bytes (role 0 gets 0x0A0B0C, role 1 gets 0x0D1013), so
  // a mixed-up role or channel shows. The mask keeps the top byte 0, since a theme file has only
  // six digits for a colour.
  for (int r = 0; r < ColourRoleCount; ++r) p.Colours[r] = uint32_t(r * 0x030507 + 0x0A0B0C) & 0xFFFFFF;
  const ParsedTheme t = ParseThemeText(ThemeText(p));
  EXPECT_TRUE(t.Problems.empty());
  for (int r = 0; r < ColourRoleCount; ++r) EXPECT_EQ(t.Colours.Colours[r], p.Colours[r]) << ColourRoleName(r);
}

// The example the release carries in its themes folder reads whole.
TEST(ThemeFile, TheShippedExampleReadsWithoutAProblem) {
  std::ifstream f(std::string(ZORVANE_SOURCE_DIR) + "/assets/themes/example.txt", std::ios::binary);
  // The extra brackets around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // An empty text parses without problems, so a file that did not open would otherwise pass the
  // next check.
  ASSERT_FALSE(text.empty());
  const ParsedTheme t = ParseThemeText(text);
  EXPECT_TRUE(t.Problems.empty()) << (t.Problems.empty() ? "" : DescribeThemeProblem("example.txt", t.Problems[0]));
  EXPECT_NE(t.Colours.Colours[RoleBackground], ClassicRoleColour(RoleBackground));
}

// The README lists every role a theme file may name, and only those, each
// with what it colours.
TEST(ThemeFile, TheReadmeListsEveryRole) {
  std::ifstream f(std::string(ZORVANE_SOURCE_DIR) + "/README.md");
  std::string line;
  bool inTable = false;
  std::set<std::string> listed;
  while (std::getline(f, line)) {
    // Names are collected only after this header, so it must stay word for word as in the README.
    if (line.rfind("| Role | What it colours |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.empty() || line[0] != '|') break;
    const size_t end = line.find('|', 1);
    const std::string first = line.substr(1, end - 1);
    // One cell may name several roles. Moving a to the closing backtick makes the next search
    // start after it; otherwise the text between two names would be taken for a name.
    for (size_t a = first.find('`'); a != std::string::npos; a = first.find('`', a + 1)) {
      const size_t b = first.find('`', a + 1);
      listed.insert(first.substr(a + 1, b - a - 1));
      a = b;
    }
    EXPECT_GT(line.size(), end + 4) << "no meaning for " << first;
  }
  std::set<std::string> roles;
  for (int r = 0; r < ColourRoleCount; ++r) roles.insert(ColourRoleName(r));
  // Comparing whole sets catches both a role missing from the README and a name there that is no
  // role. A table that was not found leaves the set empty and fails too.
  EXPECT_EQ(listed, roles);
}

TEST(ThemeFile, WhereANamedThemeIsLookedFor) {
  // One folder without a closing slash, one empty and one with a slash: the empty one must be
  // skipped and no slash doubled.
  const std::vector<std::string> folders = {"C:\\Users\\u\\AppData\\Roaming\\ZORVANE\\themes", "", "D:/zorvane/themes/"};
  struct Case {
    const char* name;
    std::vector<std::string> files;
  } cases[] = {
      {"mine", {"C:\\Users\\u\\AppData\\Roaming\\ZORVANE\\themes\\mine.txt", "D:/zorvane/themes/mine.txt"}},
      {"mine.txt", {"mine.txt"}},
      {"C:\\themes\\x", {"C:\\themes\\x"}},
      {"sub/x", {"sub/x"}},
      {"", {}},
  };
  // A bare name is tried in each folder with .txt added. A name with an extension or a slash of
  // either kind is tried alone, just as given; an empty name gives no candidates.
  for (const Case& c : cases) EXPECT_EQ(ThemeCandidates(c.name, folders), c.files) << c.name;
}

// Where a name is looked for, on a faked file system: the user's folder
// first, so their copy of a shipped theme kept under its name wins.
TEST(ThemeFile, TheUsersFolderBeforeTheProgramsFolder) {
  const std::string appData = "C:\\Users\\u\\AppData\\Roaming", program = "C:\\zorvane";
  const std::string user = appData + "\\ZORVANE\\themes\\mine.txt", shipped = program + "\\themes\\mine.txt";
  EXPECT_EQ(ThemeFolders(appData, program),
            (std::vector<std::string>{appData + "\\ZORVANE\\themes", program + "\\themes"}));
  EXPECT_EQ(ThemeFolders("", "/opt/zorvane/"), (std::vector<std::string>{"/opt/zorvane/themes"}));
  struct Case {
    const char* what;
    std::string appData, name;
    std::map<std::string, std::string> files;
    bool found;
    std::string path, text;
  } cases[] = {
      {"in both folders", appData, "mine", {{user, "users"}, {shipped, "shipped"}}, true, user, "users"},
      {"beside the program only", appData, "mine", {{shipped, "shipped"}}, true, shipped, "shipped"},
      {"the user's only", appData, "mine", {{user, "users"}}, true, user, "users"},
      {"in neither", appData, "mine", {{program + "\\themes\\other.txt", "x"}}, false, "", ""},
      {"no application data folder", "", "mine", {{user, "users"}, {shipped, "shipped"}}, true, shipped, "shipped"},
      {"a path, whatever the folders hold", appData, "D:\\mine.txt",
       {{user, "users"}, {"D:\\mine.txt", "path"}}, true, "D:\\mine.txt", "path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> tried;
    const auto read = [&](const std::string& path, std::string* text) {
      tried.push_back(path);
      const auto f = c.files.find(path);
      if (f == c.files.end()) return false;
      *text = f->second;
      return true;
    };
    std::string path, text;
    EXPECT_EQ(FindThemeFile(ThemeCandidates(c.name, ThemeFolders(c.appData, program)), read, &path, &text), c.found);
    EXPECT_EQ(path, c.path);
    if (c.found) EXPECT_EQ(text, c.text);
    // The search must stop at the first hit, so the last path tried is the one found; when nothing
    // is found, it is the one in the program's folder. Since back() needs a non-empty list, each
    // case must give at least one candidate.
    EXPECT_EQ(tried.back(), c.found ? c.path : shipped) << "the last file tried";
  }
}

}  // namespace
