/*
 * Joins the About text from name, release and commit, licence and guide; an empty ReadmePath puts
 * a sentence in place of the path.
 */
#include "controls/about.h"

std::wstring AboutText(const AboutParts& parts, Language language) {
  auto text = [language](TextId id) { return std::wstring(UiText(language, id)); };
  std::wstring out = text(TextAboutName) + L"\n";
  out += text(TextAboutRelease) + L" " + parts.Version + L" (" + text(TextAboutCommit) + L" " + parts.Commit + L")\n\n";
  out += text(TextAboutLicence) + L"\n\n";
  if (parts.ReadmePath.empty()) {
    out += text(TextAboutNoReadme);
  } else {
    out += text(TextAboutReadme) + L"\n" + parts.ReadmePath;
  }
  return out;
}
