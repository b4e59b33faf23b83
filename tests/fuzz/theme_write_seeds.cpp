// Writes every built-in theme as a theme file into the folder given, as
// seeds for the theme-file reader's fuzz target.
#include <cstdio>
#include <string>

#include "base/theme.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < BuiltInThemeCount(); ++i) {
    Palette p;
    if (!BuiltInTheme(BuiltInThemeName(i), &p)) return 1;
    const std::string text = ThemeText(p);
    const std::string path = std::string(argv[1]) + "/" + BuiltInThemeName(i) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 1;
  }
  return 0;
}
