// Fuzz target for the theme-file reader. Any text must read the same every
// time, every fault it reports must name a line of the file and hold that
// line as it stands (trimmed), one fault a line at most, in order; the
// colours it gives must write out as a file that reads back as them without
// a fault. The classic roles' own lines make the classic palette: after the
// text (whatever base it names, its faults as before) and on their own, in
// an order and with blanks taken from the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/theme.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool SameColours(const Palette& a, const Palette& b) {
  return std::equal(std::begin(a.Colours), std::end(a.Colours), std::begin(b.Colours));
}

bool SameProblems(const std::vector<ThemeProblem>& a, const std::vector<ThemeProblem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Line != b[i].Line || a[i].Fault != b[i].Fault || a[i].Text != b[i].Text) return false;
  return true;
}

// The file's lines as a reader counts them: split at each newline, a
// byte-order mark no part of the first.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < text.size(); ++i) {
    if (text[i] == '\n') lines.emplace_back();
    else lines.back() += text[i];
  }
  return lines;
}

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ParsedTheme t = ParseThemeText(text);

  const ParsedTheme again = ParseThemeText(text);
  Require(SameColours(t.Colours, again.Colours) && SameProblems(t.Problems, again.Problems));

  const std::vector<std::string> lines = LinesOf(text);
  int last = 0;
  for (const ThemeProblem& p : t.Problems) {
    Require(p.Line > last && p.Line <= int(lines.size()));
    Require(p.Text == Trimmed(lines[size_t(p.Line - 1)]));
    last = p.Line;
  }

  const ParsedTheme written = ParseThemeText(ThemeText(t.Colours));
  Require(written.Problems.empty() && SameColours(written.Colours, t.Colours));

  const std::string classic = ThemeText(ClassicPalette());
  const ParsedTheme after = ParseThemeText(text + "\n" + classic);
  Require(SameColours(after.Colours, ClassicPalette()) && SameProblems(after.Problems, t.Problems));

  // The classic lines alone, reordered and spaced by the input.
  std::vector<std::string> roles = LinesOf(classic);
  roles.pop_back();  // after the last newline
  std::string shuffled;
  for (size_t i = 0; !roles.empty(); ++i) {
    const uint8_t b = i < size ? data[i] : 0;
    const size_t pick = b % roles.size();
    std::string line = roles[pick];
    roles.erase(roles.begin() + long(pick));
    if (b & 0x40) line = " \t" + line;
    if (b & 0x80) line += "  # kept";
    if (b & 0x20) line += "\r";
    shuffled += line + (b & 0x10 ? "\n\n" : "\n");
  }
  const ParsedTheme alone = ParseThemeText(shuffled);
  Require(alone.Problems.empty() && SameColours(alone.Colours, ClassicPalette()));
  return 0;
}
