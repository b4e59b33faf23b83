/*
 * Gives null on each call, whatever images have been loaded.
 */
#include "gfx/button_sheet.h"

void* ButtonSheetHandle() { return nullptr; }
