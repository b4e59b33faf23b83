// The theme a run is drawn in: a built-in one, or a theme file looked for in
// the user's application data folder and beside the program.
#pragma once
#include "base/palette.h"
#include "base/run_options.h"

// The colours of options->Theme (classic when it is empty). A theme that
// cannot be found, or lines of a file that cannot be used, are named in one
// box in the user's language (and in English); a theme not found draws in
// the classic colours and is not stored: options->ThemeGiven is cleared.
Palette ThemeForRun(RunOptions* options);
