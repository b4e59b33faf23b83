// The About box's title and text, built from their parts: the build gives the
// version and commit, the program's folder where README.txt is.
#pragma once
#include <string>

struct AboutParts {
  std::string Version;     // the release, "0.14.0"
  std::string Commit;      // the commit it was built from
  std::string ReadmePath;  // README.txt beside the program; empty when not there
};

extern const char AboutTitle[];        // "About ZORVANE"
extern const char AboutMenuVersion[];  // "ver0.14", as the About menu's item shows it

// The box's text, lines separated by "\n" (UTF-8).
std::string AboutText(const AboutParts& parts);
