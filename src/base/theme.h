// Themes: the display in other colours. A theme is a palette, built in by
// name or read from a text file of `role = #RRGGBB` lines.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/palette.h"

// The built-in themes, classic (the display's own look) first.
int BuiltInThemeCount();
const char* BuiltInThemeName(int index);
// The built-in theme `name` (any case) into *out; false when there is none.
bool BuiltInTheme(const std::string& name, Palette* out);

// What is wrong with a line of a theme file.
enum class ThemeFault {
  Unreadable,   // not `role = #RRGGBB`, `base = NAME`, a comment or blank
  UnknownRole,  // a role the palette does not have
  BadColour,    // a colour that is not #RRGGBB
  UnknownBase,  // a base that is no built-in theme
  SecondBase,   // a base after the first
};
struct ThemeProblem {
  int Line;  // from 1
  ThemeFault Fault;
  std::string Text;  // the line as it stands
};

// A theme file's text: the palette starts from `base = NAME` (classic when
// none is named) wherever that line stands, then every role line sets its
// role. A line that cannot be used is left out and named; the rest holds.
struct ParsedTheme {
  Palette Colours;
  std::vector<ThemeProblem> Problems;
};
ParsedTheme ParseThemeText(const std::string& text);

// Whether a theme name names a file by its path rather than by a name to
// look up (a separator, a drive, or the .txt ending).
bool ThemeNameIsPath(const std::string& name);
// The files a theme `name` (not built in) may be, in the order to try: the
// path itself, or NAME.txt in each of `folders`.
std::vector<std::string> ThemeCandidates(const std::string& name, const std::vector<std::string>& folders);
// The folders a theme's name is looked for in, in that order: the user's
// own, ZORVANE\themes in `appData` (none when that is empty), then `themes`
// in `programFolder`. A user's copy of a shipped theme, kept under its
// name, is the one drawn.
std::vector<std::string> ThemeFolders(const std::string& appData, const std::string& programFolder);
// The first of `files` that `read` reads, its path into *path and its text
// into *text; false when none can be read.
bool FindThemeFile(const std::vector<std::string>& files,
                   const std::function<bool(const std::string& path, std::string* text)>& read, std::string* path,
                   std::string* text);
// A theme file that sets every role to its colour in `p`.
std::string ThemeText(const Palette& p);
// One line for a problem, in English: "FILE, line N: why: TEXT".
std::string DescribeThemeProblem(const std::string& file, const ThemeProblem& p);
