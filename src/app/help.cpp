#include "app/help.h"

std::wstring HelpText(Language language, const std::wstring& readmePath) {
  std::wstring out = std::wstring(UiText(language, TextHelpOptions)) + L"\n\n" + UiText(language, TextHelpSettings);
  // A user who cannot read the stored language still finds the options, and
  // how to have the box in English. The settings' names are the same in
  // both; listing them twice would make the box too tall for a small screen.
  if (language != Language::English)
    out += std::wstring(L"\n\n") + UiText(Language::English, TextHelpOptions) + L"\n" +
           UiText(Language::English, TextHelpSettingsAbove);
  out += L"\n\n";
  if (readmePath.empty()) {
    out += UiText(language, TextAboutNoReadme);
  } else {
    out += std::wstring(UiText(language, TextAboutReadme)) + L"\n" + readmePath;
  }
  return out;
}
