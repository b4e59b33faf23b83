// Themes for the tools: a built-in theme by name, or a theme file by its
// path or by name in a `themes` folder beside the program (and, on Windows,
// in the user's %APPDATA%\ZORVANE\themes, as zorvane.exe looks).
#pragma once
#include <string>
#include <vector>

#include "base/palette.h"

// The colours of theme `name` into *out. False, with *out the classic
// colours, when there is no such theme. Lines of a file that cannot be used
// are left out and described in `problems`, one line each.
bool LoadToolTheme(const std::string& name, const std::string& programPath, Palette* out,
                   std::vector<std::string>* problems);
// LoadToolTheme, saying on standard error what cannot be used, and that the
// classic colours are drawn when there is no such theme.
bool LoadThemeOrSay(const std::string& name, const std::string& programPath, Palette* out);
