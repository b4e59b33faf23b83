#include "controls/about.h"

const char AboutTitle[] = "About ZORVANE";
const char AboutMenuVersion[] = "ver0.14";

namespace {

const char NameLine[] = "ZORVANE";
const char ReleaseLine[] = "Release";
const char CommitWord[] = "commit";
const char LicenceLine[] = "Free software under the MIT licence: see LICENSE.txt.";
const char ReadmeLine[] = "The user's guide:";
const char NoReadmeLine[] = "The user's guide is README.txt in the release zip.";

}  // namespace

std::string AboutText(const AboutParts& parts) {
  std::string text = std::string(NameLine) + " " + AboutMenuVersion + "\n";
  text += std::string(ReleaseLine) + " " + parts.Version + " (" + CommitWord + " " + parts.Commit + ")\n\n";
  text += std::string(LicenceLine) + "\n\n";
  if (parts.ReadmePath.empty()) {
    text += NoReadmeLine;
  } else {
    text += std::string(ReadmeLine) + "\n" + parts.ReadmePath;
  }
  return text;
}
