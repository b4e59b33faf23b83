#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "controls/about.h"

namespace {

TEST(AboutText, NamesTheReleaseTheLicenceAndTheGuide) {
  struct Case {
    const char* readme;
    const char* lastLines;
  } cases[] = {
      {"C:\\Tools\\zorvane-0.14.3-win32\\README.txt",
       "The user's guide:\nC:\\Tools\\zorvane-0.14.3-win32\\README.txt"},
      // The folder may be named in any language; the text stays UTF-8.
      {"D:\\\xe9\x9f\xb3\xe6\xa5\xbd\\README.txt", "The user's guide:\nD:\\\xe9\x9f\xb3\xe6\xa5\xbd\\README.txt"},
      {"", "The user's guide is README.txt in the release zip."},
  };
  for (const Case& c : cases) {
    AboutParts parts;
    parts.Version = "0.14.3";
    parts.Commit = "0123456789ab";
    parts.ReadmePath = c.readme;
    EXPECT_EQ(AboutText(parts), std::string("ZORVANE ver0.14\n"
                                            "Release 0.14.3 (commit 0123456789ab)\n\n"
                                            "Free software under the MIT licence: see LICENSE.txt.\n\n") +
                                    c.lastLines)
        << c.readme;
  }
  EXPECT_STREQ(AboutTitle, "About ZORVANE");
}

// The box repeats what the About menu's item says.
TEST(AboutText, MenuVersionIsTheMenuItems) {
  std::ifstream in(ZORVANE_SOURCE_DIR "/assets/menus.rc", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(std::string("MENUITEM \"ZORVANE ") + AboutMenuVersion + "\", 40014"), std::string::npos);
}

}  // namespace
