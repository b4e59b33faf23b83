#include "app/help.h"

namespace {

std::wstring Section(Language language) {
  return std::wstring(UiText(language, TextHelpOptions)) + L"\n\n" + UiText(language, TextHelpSettings);
}

}  // namespace

std::wstring HelpText(Language language, const std::wstring& readmePath) {
  std::wstring out = Section(language);
  // A user who cannot read the stored language still finds the options.
  if (language != Language::English) out += L"\n\n" + Section(Language::English);
  out += L"\n\n";
  if (readmePath.empty()) {
    out += UiText(language, TextAboutNoReadme);
  } else {
    out += std::wstring(UiText(language, TextAboutReadme)) + L"\n" + readmePath;
  }
  return out;
}
