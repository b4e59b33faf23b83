/*
 * Turns theme names and theme text into palettes, and palettes back into text. A theme is a set of
 * colour overrides laid over a complete palette, so it names just the roles it changes. For files,
 * ThemeFolders gives the places, ThemeCandidates the paths to try in them, and FindThemeFile the
 * first that the caller's reader accepts; ParseThemeText then reads the text. Bad lines do not
 * stop the parse: they come back as problems beside the palette made from the good ones.
 */
#include "base/theme.h"

#include <cctype>
#include <cstdio>

namespace {

// One override: the role and the colour that replaces its classic one.
struct RoleColourSet {
  ColourRole Role;
  uint32_t Colour;  // 0x00BBGGRR
};

// Swaps red and blue, so the tables can be written in the usual RRGGBB order: 0xFFD000 becomes
// 0x0000D0FF. Green stays where it is.
constexpr uint32_t Rgb(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// Every digit, letter and number at least 7:1 against what it stands on;
// bright, plainly different marks for the kinds; white edges on black faces.
const RoleColourSet HighContrast[] = {
    {RoleBackground, Rgb(0x000000)},  {RoleIdle, Rgb(0x3A3A3A)},
    {RoleKindFm, Rgb(0xFF3030)},      {RoleKindSsg, Rgb(0x00C8FF)},       {RoleKindPcm, Rgb(0xFFD000)},
    {RoleMaskedFm, Rgb(0x7A1010)},    {RoleMaskedSsg, Rgb(0x005C78)},     {RoleMaskedPcm, Rgb(0x786200)},
    {RoleTagFm, Rgb(0xFF3030)},       {RoleTagSsg, Rgb(0x00C8FF)},        {RoleTagPcm, Rgb(0xFFD000)},
    {RoleKeyBoxInUse, Rgb(0x8C8C8C)}, {RoleKeyBoxSounding, Rgb(0xFFFFFF)},
    {RoleLevelFm, Rgb(0xFF6060)},     {RoleLevelSsg, Rgb(0x40D8FF)},      {RoleLevelPcm, Rgb(0xFFE040)},
    {RoleLevelResting, Rgb(0x9A9A9A)},
    {RolePanMarker, Rgb(0xFFFFFF)},   {RolePitchMarker, Rgb(0xFFFF00)},   {RolePitchMarkerAlt, Rgb(0x00FF60)},
    {RoleMeterLit, Rgb(0xFFFFFF)},    {RoleMeterPeak, Rgb(0xFFFF00)},
    {RoleHistoryKeyOn, Rgb(0xFFFF00)}, {RoleHistoryDot, Rgb(0xFFFFFF)},
    {RoleProgressMarker, Rgb(0xFFFFFF)}, {RoleLoopLamp, Rgb(0xFFFF00)},
    {RoleText, Rgb(0xFFFFFF)},        {RoleTextEdge, Rgb(0xC0C0C0)},      {RoleIdleGlyph, Rgb(0x4A4A4A)},
    {RoleSegmentLit, Rgb(0xFFFFFF)},  {RoleSegmentDim, Rgb(0x303030)},
    {RoleDigits, Rgb(0xFFFFFF)},      {RoleDigitsEdge, Rgb(0xD0D0D0)},
    {RoleKey, Rgb(0xFFFFFF)},         {RoleKeyAlt, Rgb(0xE8E8D0)},        {RoleKeyUnused, Rgb(0x707070)},
    {RoleLitFm, Rgb(0xFF3030)},       {RoleLitSsg, Rgb(0x0090FF)},        {RoleLitPcm, Rgb(0xF0A000)},
    {RoleLitAltFm, Rgb(0xE00000)},    {RoleLitAltSsg, Rgb(0x0060E0)},     {RoleLitAltPcm, Rgb(0xC08000)},
    {RoleBlackKeyShine, Rgb(0x808080)},
    {RoleKnob, Rgb(0xFFFFFF)},        {RoleKnobIdle, Rgb(0x6A6A6A)},      {RoleKnobDot, Rgb(0xFFFF00)},
    {RoleUnitFrame, Rgb(0xE0E0E0)},   {RoleStatusFrame, Rgb(0xE0E0E0)},   {RoleTitleMark, Rgb(0xFF3030)},
    {RoleHatch, Rgb(0x9A9A9A)},       {RolePanScale, Rgb(0xFFFFFF)},      {RolePanMark, Rgb(0xFF3030)},
    {RoleMeterScale, Rgb(0xFFFFFF)},  {RoleLogo, Rgb(0xFFFFFF)},          {RoleLogoRule, Rgb(0xFFFFFF)},
    {RoleWatermark, Rgb(0x9A9A9A)},   {RolePanelCaption, Rgb(0xFFFF00)},  {RoleProgressCaption, Rgb(0xFFFFFF)},
    {RoleFieldBar, Rgb(0xFFFF00)},    {RoleFieldLabel, Rgb(0xFFFFFF)},
    {RoleButtonSlot, Rgb(0x303030)},  {RoleButtonWell, Rgb(0x8C8C8C)},
    {RoleRing, Rgb(0x707070)},        {RoleRingMark, Rgb(0xFFFF00)},
    {RoleButtonFace, Rgb(0x000000)},  {RoleButtonText, Rgb(0xFFFFFF)},    {RoleButtonTextLit, Rgb(0xFFFF00)},
    {RoleButtonTextShade, Rgb(0xFFFFFF)},
    {RoleButtonInk, Rgb(0xFFFFFF)},   {RoleButtonInkLit, Rgb(0xFFFF00)},  {RoleButtonGlow, Rgb(0x6060A0)},
};

// FM, SSG and PCM in three colours a viewer without red, green or blue
// cones still tells apart: vermilion, violet and amber, wherever a kind shows.
const RoleColourSet ColourBlind[] = {
    {RoleKindFm, Rgb(0xC44D11)},   {RoleKindSsg, Rgb(0x8855BB)},   {RoleKindPcm, Rgb(0xFFC200)},
    {RoleMaskedFm, Rgb(0x622608)}, {RoleMaskedSsg, Rgb(0x442A5E)}, {RoleMaskedPcm, Rgb(0x806100)},
    {RoleTagFm, Rgb(0xC44D11)},    {RoleTagSsg, Rgb(0x8855BB)},    {RoleTagPcm, Rgb(0xFFC200)},
    {RoleLevelFm, Rgb(0xC44D11)},  {RoleLevelSsg, Rgb(0x8855BB)},  {RoleLevelPcm, Rgb(0xFFC200)},
    {RoleLitFm, Rgb(0xC44D11)},    {RoleLitSsg, Rgb(0x8855BB)},    {RoleLitPcm, Rgb(0xFFC200)},
    {RoleLitAltFm, Rgb(0xC44D11)}, {RoleLitAltSsg, Rgb(0x8855BB)}, {RoleLitAltPcm, Rgb(0xFFC200)},
    {RolePitchMarker, Rgb(0xFFC200)}, {RolePitchMarkerAlt, Rgb(0x56B4E9)},
    {RoleTitleMark, Rgb(0xC44D11)},   {RolePanMark, Rgb(0xC44D11)},
};

// For a stream: every empty part of the panels one flat key colour, to be
// keyed out, with the widgets, frames and text as the display draws them.
const RoleColourSet Stream[] = {
    {RoleBackground, Rgb(0x00B140)},
};

// Sets points at a static table that is not owned here; it may be null when Count is 0, as for
// "classic", which changes nothing.
struct BuiltIn {
  const char* Name;
  const RoleColourSet* Sets;
  size_t Count;
};
// Takes the table by reference to an array, so its length is deduced and cannot drift from the
// entries.
template <size_t N>
constexpr BuiltIn Theme(const char* name, const RoleColourSet (&sets)[N]) {
  return BuiltIn{name, sets, N};
}
// Names must be lower case, because BuiltInTheme lowers the wanted name and then compares exactly.
const BuiltIn BuiltIns[] = {
    {"classic", nullptr, 0},
    Theme("high-contrast", HighContrast),
    Theme("colour-blind", ColourBlind),
    Theme("stream", Stream),
};
constexpr int BuiltInCount = int(sizeof BuiltIns / sizeof BuiltIns[0]);

// The cast matters for bytes above 0x7F, as in UTF-8 names: where char is signed they are
// negative, and tolower is undefined for such values.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A carriage return is dropped at the end only, which lets files with CRLF line ends parse like LF
// ones. A string of blanks comes back empty.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "#RRGGBB" as 0x00BBGGRR.
bool ParseColour(const std::string& v, uint32_t* out) {
  // The length is tested first, so v[0] exists when it is read. Short forms such as "#F00" are
  // refused, and *out is left alone on failure.
  if (v.size() != 7 || v[0] != '#') return false;
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const int d = HexDigit(v[i]);
    if (d < 0) return false;
    // Each digit moves the earlier ones up four bits: "#FF8000" ends as 0xFF8000, which Rgb turns
    // into 0x000080FF.
    rgb = rgb << 4 | uint32_t(d);
  }
  *out = Rgb(rgb);
  return true;
}

// The comparison is exact, so the caller lowers the name first. "idle" gives 1, an unknown name
// -1.
int RoleNamed(const std::string& name) {
  for (int r = 0; r < ColourRoleCount; ++r)
    if (name == ColourRoleName(r)) return r;
  return -1;
}

}  // namespace

int BuiltInThemeCount() { return BuiltInCount; }

const char* BuiltInThemeName(int index) { return index >= 0 && index < BuiltInCount ? BuiltIns[index].Name : nullptr; }

// Starts from the classic palette and then applies the overrides, so roles a theme does not list
// keep their classic colours. For an unknown name *out is not touched.
bool BuiltInTheme(const std::string& name, Palette* out) {
  const std::string want = Lower(name);
  for (const BuiltIn& t : BuiltIns) {
    if (want != t.Name) continue;
    *out = ClassicPalette();
    for (size_t i = 0; i < t.Count; ++i) out->Colours[t.Sets[i].Role] = t.Sets[i].Colour;
    return true;
  }
  return false;
}

// Always returns a complete palette: empty text gives the classic one with no problems.
ParsedTheme ParseThemeText(const std::string& text) {
  struct RoleLine {
    int role;
    uint32_t colour;
  };
  ParsedTheme result;
  result.Colours = ClassicPalette();
  // Role lines wait here until the whole text is read. A base line replaces the entire palette, so
  // applying colours at once would lose those above it; this way "fm = #FFFFFF" followed by "base
  // = stream" still shows white.
  std::vector<RoleLine> roles;
  bool baseSeen = false;
  size_t at = 0;
  // A byte-order mark is no part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  // at may equal the size, which gives one last, empty line after a final newline; it is skipped
  // below. When no newline is left, end is the size and at becomes size + 1, which ends the loop.
  for (int line = 1; at <= text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(at, end - at);
    at = end + 1;
    std::string s = Trim(raw);
    const std::string shown = s;
    // Keeps the trimmed line as it was typed, before the key is lowered, together with its number
    // counted from 1.
    auto problem = [&](ThemeFault f) { result.Problems.push_back(ThemeProblem{line, f, shown}); };
    if (s.empty() || s[0] == '#') continue;
    const size_t eq = s.find('=');
    if (eq == std::string::npos) {
      problem(ThemeFault::Unreadable);
      continue;
    }
    // The value is one word; a comment may follow it after a blank.
    const std::string key = Lower(Trim(s.substr(0, eq))), rest = Trim(s.substr(eq + 1));
    // In "fm = #FF0000 # red" the rest is "#FF0000 # red", so word is 7, the value "#FF0000" and
    // after "# red". Without a blank, word is npos and the value is the whole rest.
    const size_t word = rest.find_first_of(" \t");
    const std::string value = rest.substr(0, word);
    const std::string after = word == std::string::npos ? std::string() : Trim(rest.substr(word));
    // A key of two words, a missing value, or a second word that does not start a comment makes
    // the line unreadable.
    if (key.empty() || key.find_first_of(" \t") != std::string::npos || value.empty() ||
        (!after.empty() && after[0] != '#')) {
      problem(ThemeFault::Unreadable);
      continue;
    }
    if (key == "base") {
      Palette base;
      // Only a base that was found sets baseSeen, so a misspelt one can still be followed by a
      // good one. After that, the first base stays in force.
      if (baseSeen) {
        problem(ThemeFault::SecondBase);
      } else if (!BuiltInTheme(value, &base)) {
        problem(ThemeFault::UnknownBase);
      } else {
        result.Colours = base;
        baseSeen = true;
      }
      continue;
    }
    const int role = RoleNamed(key);
    uint32_t colour = 0;
    // The name is judged before the colour, so a line with both wrong is reported once, as an
    // unknown role.
    if (role < 0) {
      problem(ThemeFault::UnknownRole);
    } else if (!ParseColour(value, &colour)) {
      problem(ThemeFault::BadColour);
    } else {
      roles.push_back(RoleLine{role, colour});
    }
  }
  // Applied in file order on top of the base, so when a role is given twice the later line wins.
  for (const RoleLine& r : roles) result.Colours.Colours[r.role] = r.colour;
  return result;
}

// A separator, a colon or a ".txt" ending in any case marks a path: "C:mine" and "mine.TXT" are
// paths, "stream" is not. The size must exceed 4, so ".txt" alone counts as a name.
bool ThemeNameIsPath(const std::string& name) {
  if (name.find_first_of("/\\:") != std::string::npos) return true;
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".txt";
}

namespace {

// Joined with the folder's own separator, so the result reads as one path.
// `folder` is not empty.
std::string InFolder(const std::string& folder, const std::string& name) {
  const char last = folder.back();
  // A backslash is used only when the folder has backslashes and no slash; "themes", with neither,
  // gets a slash. A folder already ending in a separator gets no second one.
  const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
  return folder + (last == '/' || last == '\\' ? "" : std::string(1, separator)) + name;
}

}  // namespace

// A path stands for itself and ignores the folders. A plain name is tried in each non-empty
// folder, in their order: "mine" in "C:\Z" becomes "C:\Z\mine.txt".
std::vector<std::string> ThemeCandidates(const std::string& name, const std::vector<std::string>& folders) {
  if (name.empty()) return {};
  if (ThemeNameIsPath(name)) return {name};
  std::vector<std::string> out;
  for (const std::string& folder : folders)
    if (!folder.empty()) out.push_back(InFolder(folder, name + ".txt"));
  return out;
}

// The application data folder comes first, so its theme wins over one of the same name beside the
// program. An empty argument is skipped, which InFolder relies on.
std::vector<std::string> ThemeFolders(const std::string& appData, const std::string& programFolder) {
  std::vector<std::string> out;
  if (!appData.empty()) out.push_back(InFolder(InFolder(appData, "ZORVANE"), "themes"));
  if (!programFolder.empty()) out.push_back(InFolder(programFolder, "themes"));
  return out;
}

// Stops at the first file that read accepts. *path is set only then; *text is passed to every
// attempt, so after a false result its content depends on read.
bool FindThemeFile(const std::vector<std::string>& files,
                   const std::function<bool(const std::string& path, std::string* text)>& read, std::string* path,
                   std::string* text) {
  for (const std::string& file : files) {
    if (!read(file, text)) continue;
    *path = file;
    return true;
  }
  return false;
}

// Writes every role, so parsing the result gives the same colours back.
std::string ThemeText(const Palette& p) {
  std::string text;
  char line[64];
  for (int r = 0; r < ColourRoleCount; ++r) {
    const uint32_t c = p.Colours[r];
    // Red is the low byte and is printed first, undoing the order Rgb made. The longest name,
    // "window_button_pressed", makes a line of 32 characters, well within the buffer.
    std::snprintf(line, sizeof line, "%s = #%02X%02X%02X\n", ColourRoleName(r), unsigned(c & 0xFF),
                  unsigned(c >> 8 & 0xFF), unsigned(c >> 16 & 0xFF));
    text += line;
  }
  return text;
}

std::string DescribeThemeProblem(const std::string& file, const ThemeProblem& p) {
  const char* why = "";
  switch (p.Fault) {
    case ThemeFault::Unreadable: why = "not a line of the form role = #RRGGBB"; break;
    case ThemeFault::UnknownRole: why = "no such colour role"; break;
    case ThemeFault::BadColour: why = "the colour is not #RRGGBB"; break;
    case ThemeFault::UnknownBase: why = "no built-in theme of that name"; break;
    case ThemeFault::SecondBase: why = "a second base"; break;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", p.Line);
  return file + ", line " + number + ": " + why + ": " + p.Text;
}
