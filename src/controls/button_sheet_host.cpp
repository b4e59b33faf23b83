/*
 * Answers the request for the button sheet's handle with null.
 */
#include "controls/buttons.h"

void* ButtonSheetHandle() { return nullptr; }
