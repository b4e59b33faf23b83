// Every text the program shows, one table per language. Japanese is the
// default; the stored "Language" setting chooses (app/settings.h).
#pragma once

enum class Language { Japanese, English };

enum TextId {
  TextBootErrorTitle,
  TextPlayerMissing,  // warning 1
  TextPlayerInfo,     // warning 2
  TextSharedMemory,   // warning 3
  // The channel menu.
  TextMenuToggleMask,
  TextMenuMaskOthers,
  TextMenuClearMasks,
  TextMenuInvertMasks,
  TextMenuDoubleClick,  // the submenu
  TextMenuDoubleClickToggles,
  TextMenuDoubleClickMasksOthers,
  // The About menu's item.
  TextMenuAbout,
  // The About box.
  TextAboutTitle,
  TextAboutName,         // the name and "ver0.14"
  TextAboutRelease,      // label before the release version
  TextAboutCommit,       // label before the commit
  TextAboutLicence,
  TextAboutReadme,       // before the path of README.txt beside the program
  TextAboutNoReadme,     // when it is not there
  // A theme that cannot be had, or lines of one that cannot be used.
  TextThemeTitle,
  TextThemeNotFound,     // before the name
  TextThemeLookedFor,    // before the files looked for
  TextThemeProblems,     // before the lines
  TextThemeLineBefore,   // between a file and a line's number
  TextThemeLineAfter,    // after the number
  TextThemeUnreadable,
  TextThemeUnknownRole,
  TextThemeBadColour,
  TextThemeUnknownBase,
  TextThemeSecondBase,
  TextThemeMore,         // after the count of lines not listed
  // The help box (/?): its title, the options, the settings, and in the
  // English text after another language's, the settings in one line.
  TextHelpTitle,
  TextHelpOptions,
  TextHelpSettings,
  TextHelpSettingsAbove,
  TextCount
};

// Never null, never empty.
const wchar_t* UiText(Language language, TextId id);
