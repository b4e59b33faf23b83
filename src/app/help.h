// The help box that /?, -? and --help show instead of starting the display.
#pragma once
#include <string>

#include "base/texts.h"

// The box's text, lines separated by "\n": the options and the settings in
// `language`, then, when that is another language, the options in English
// and a line on the settings, and where the user's guide is (`readmePath`,
// empty when it is not beside the program).
// Its title is UiText(language, TextHelpTitle).
std::wstring HelpText(Language language, const std::wstring& readmePath);
