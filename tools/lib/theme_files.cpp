/*
 * Resolves a theme name to a palette for the tools. The output starts as the classic colours, then
 * a built-in theme is tried, then the candidate files in order, and the first file found is
 * parsed. One entry point hands the problems back as text; the other prints them to standard
 * error.
 */
#include "theme_files.h"

#include <cstdio>
#include <cstdlib>

#include "base/theme.h"

namespace {

bool ReadText(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  // Keeps at most 1 MiB, 256 buffers of 4096 bytes; what follows is left out and the read still
  // counts as good.
  text->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text->size() < (1u << 20)) text->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

bool LoadToolTheme(const std::string& name, const std::string& programPath, Palette* out,
                   std::vector<std::string>* problems) {
  *out = ClassicPalette();
  // Built-in names win over a theme file of the same name.
  if (BuiltInTheme(name, out)) return true;
  std::string appData;
#ifdef _WIN32
  // The variable may be unset, and a std::string must not be built from a null pointer.
  if (const char* a = std::getenv("APPDATA")) appData = a;
#endif
  std::string path, text;
  if (!FindThemeFile(ThemeCandidates(name, ThemeFolders(appData, FolderOf(programPath))), ReadText, &path, &text))
    return false;
  const ParsedTheme theme = ParseThemeText(text);
  for (const ThemeProblem& p : theme.Problems) problems->push_back(DescribeThemeProblem(path, p));
  *out = theme.Colours;
  return true;
}

bool LoadThemeOrSay(const std::string& name, const std::string& programPath, Palette* out) {
  std::vector<std::string> problems;
  const bool found = LoadToolTheme(name, programPath, out, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "refrender: %s (the rest of the theme is used)\n", p.c_str());
  if (!found) std::fprintf(stderr, "refrender: theme %s was not found; the classic colours are drawn\n", name.c_str());
  return found;
}
