// The About box (command 40014 when the build sets no home page).
#pragma once
#include <windows.h>

#include <string>

#include "base/texts.h"

void ShowAboutBox(HWND window, Language language);

// README.txt in the program's own folder, or empty when it is not there.
std::wstring ReadmeBesideProgram();
