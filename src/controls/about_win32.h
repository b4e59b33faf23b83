// The About box (command 40014 when the build sets no home page).
#pragma once
#include <windows.h>

#include "base/texts.h"

void ShowAboutBox(HWND window, Language language);
