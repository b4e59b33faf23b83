/*
 * Settles the palette for a run from the theme's name. An empty or built-in name needs no file;
 * any other name is turned into a list of candidate files, and the one found is read and parsed.
 * Problems are gathered into one message box, which holds up the caller until the user closes it.
 * Names and paths stay UTF-8 between the functions and become UTF-16 at the Win32 calls.
 */
#include "app/theme_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/text_win32.h"
#include "base/texts.h"
#include "base/theme.h"

namespace {

// Theme files are a few lines; anything far larger is not one.
constexpr DWORD MaxThemeBytes = 1 << 20;
// Keeps the box short: with 11 problems, 8 are listed and the last line starts with "+3".
constexpr size_t MostLinesShown = 8;

std::string ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut, so it is treated like a failed call: an empty
  // folder name.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::wstring p(path, n);
  const size_t slash = p.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : Utf8FromWide(p.substr(0, slash));
}

std::string AppDataFolder() {
  wchar_t appData[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) return std::string();
  return Utf8FromWide(appData);
}

// Handed to FindThemeFile as its reader. False when the file cannot be opened, is over the limit
// or comes back short; an empty file succeeds with empty text.
bool ReadThemeFile(const std::string& path, std::string* text) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The limit is tested before the buffer is made, so a huge file costs no memory and the later
  // casts to DWORD lose nothing.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= MaxThemeBytes;
  if (ok) {
    text->assign(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    ok = size.QuadPart == 0 || (ReadFile(file, &(*text)[0], DWORD(size.QuadPart), &read, nullptr) &&
                                read == DWORD(size.QuadPart));
  }
  CloseHandle(file);
  return ok;
}

TextId FaultText(ThemeFault f) {
  switch (f) {
    case ThemeFault::Unreadable: return TextThemeUnreadable;
    case ThemeFault::UnknownRole: return TextThemeUnknownRole;
    case ThemeFault::BadColour: return TextThemeBadColour;
    case ThemeFault::UnknownBase: return TextThemeUnknownBase;
    case ThemeFault::SecondBase: return TextThemeSecondBase;
  }
  // Reached by a fault value the switch does not list.
  return TextThemeUnreadable;
}

// The message in one language: what happened, then the name and the files
// looked for, or the lines.
std::wstring Message(Language l, const std::string& file, const std::vector<ThemeProblem>* problems,
                     const std::vector<std::string>& lookedFor) {
  // A null `problems` means no file was found; otherwise `file` is the one that was read and
  // `lookedFor` plays no part.
  if (!problems) {
    std::wstring m = std::wstring(UiText(l, TextThemeNotFound)) + L"\n" + WideFromUtf8(file);
    // A path names its one file already.
    if (lookedFor.size() != 1 || lookedFor[0] != file) {
      m += L"\n" + std::wstring(UiText(l, TextThemeLookedFor));
      for (const std::string& f : lookedFor) m += L"\n" + WideFromUtf8(f);
    }
    return m;
  }
  std::wstring m = UiText(l, TextThemeProblems);
  for (size_t i = 0; i < problems->size() && i < MostLinesShown; ++i) {
    const ThemeProblem& p = (*problems)[i];
    m += L"\n" + WideFromUtf8(file) + UiText(l, TextThemeLineBefore) + std::to_wstring(p.Line) +
         UiText(l, TextThemeLineAfter) + L" " + UiText(l, FaultText(p.Fault)) + L": " + WideFromUtf8(p.Text);
  }
  if (problems->size() > MostLinesShown)
    m += L"\n+" + std::to_wstring(problems->size() - MostLinesShown) + L" " + UiText(l, TextThemeMore);
  return m;
}

void Tell(Language language, const std::string& file, const std::vector<ThemeProblem>* problems,
          const std::vector<std::string>& lookedFor = {}) {
  std::wstring text = Message(language, file, problems, lookedFor);
  // A user whose language is not English gets the whole message twice, the English one below.
  if (language != Language::English) text += L"\n\n" + Message(Language::English, file, problems, lookedFor);
  MessageBoxW(nullptr, text.c_str(), UiText(language, TextThemeTitle), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

Palette ThemeForRun(RunOptions* options) {
  Palette colours = ClassicPalette();
  const std::string& name = options->Theme;
  if (name.empty() || BuiltInTheme(name, &colours)) return colours;
  const std::vector<std::string> files = ThemeCandidates(name, ThemeFolders(AppDataFolder(), ProgramFolder()));
  std::string path, text;
  if (FindThemeFile(files, ReadThemeFile, &path, &text)) {
    const ParsedTheme theme = ParseThemeText(text);
    // The box names the file's path rather than the theme's name. The parsed colours are used all
    // the same, and ThemeGiven stays as it was.
    if (!theme.Problems.empty()) Tell(options->TextLanguage, path, &theme.Problems);
    return theme.Colours;
  }
  Tell(options->TextLanguage, name, nullptr, files);
  // With the flag cleared, SaveSettingsTo skips the Theme value and the stored one stays.
  options->ThemeGiven = false;  // a name that led nowhere is not kept
  return colours;
}
