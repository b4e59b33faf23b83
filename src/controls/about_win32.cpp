#include "controls/about_win32.h"

#include <string>

#include "controls/about.h"
#include "zorvane_version.h"

namespace {

std::wstring Wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  return w;
}

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

// README.txt in the program's own folder, if it is there. Wide calls: the
// folder may be named in any language.
std::string ReadmeBesideProgram() {
  wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
  if (n == 0 || n >= sizeof path / sizeof path[0]) return std::string();
  std::wstring readme(path, n);
  const size_t slash = readme.find_last_of(L"\\/");
  readme = (slash == std::wstring::npos ? std::wstring() : readme.substr(0, slash + 1)) + L"README.txt";
  const DWORD attributes = GetFileAttributesW(readme.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::string();
  return Utf8(readme);
}

}  // namespace

void ShowAboutBox(HWND window) {
  AboutParts parts;
  parts.Version = ZORVANE_VERSION;
  parts.Commit = ZORVANE_COMMIT;
  parts.ReadmePath = ReadmeBesideProgram();
  MessageBoxW(window, Wide(AboutText(parts)).c_str(), Wide(AboutTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}
