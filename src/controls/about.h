// The About box's text, built from its parts: the build gives the version
// and commit, the program's folder where README.txt is, the language its words.
#pragma once
#include <string>

#include "base/texts.h"

struct AboutParts {
  std::wstring Version;     // the release, "0.14.0"
  std::wstring Commit;      // the commit it was built from
  std::wstring ReadmePath;  // README.txt beside the program; empty when not there
};

// The box's text, lines separated by "\n"; its title is UiText(language, TextAboutTitle).
std::wstring AboutText(const AboutParts& parts, Language language);
