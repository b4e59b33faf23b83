/*
 * Collects the version, commit and README path, lets AboutText turn them into words and shows the
 * result in a message box that blocks until closed.
 */
#include "controls/about_win32.h"

#include <string>

#include "controls/about.h"
#include "zorvane_version.h"

// Wide calls: the folder may be named in any language.
std::wstring ReadmeBesideProgram() {
  wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
  // A length equal to the buffer size means the path was cut short, so it fails like 0.
  if (n == 0 || n >= sizeof path / sizeof path[0]) return std::wstring();
  std::wstring readme(path, n);
  const size_t slash = readme.find_last_of(L"\\/");
  // The slash is kept, so the name can be appended directly.
  readme = (slash == std::wstring::npos ? std::wstring() : readme.substr(0, slash + 1)) + L"README.txt";
  const DWORD attributes = GetFileAttributesW(readme.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::wstring();
  return readme;
}

namespace {

// Copies each char's value unchanged, which is right for ASCII only.
std::wstring Widened(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

}  // namespace

void ShowAboutBox(HWND window, Language language) {
  AboutParts parts;
  parts.Version = Widened(ZORVANE_VERSION);
  parts.Commit = Widened(ZORVANE_COMMIT);
  parts.ReadmePath = ReadmeBesideProgram();
  MessageBoxW(window, AboutText(parts, language).c_str(), UiText(language, TextAboutTitle), MB_OK | MB_ICONINFORMATION);
}
