/*
 * Reads the handle at call time, so LoadButtonImage must run first.
 */
#include "gfx/button_sheet.h"
#include "gfx/images_win32.h"

void* ButtonSheetHandle() { return Images.ButtonImage; }
