// The About box (command 40014 when the build sets no home page).
#pragma once
#include <windows.h>

void ShowAboutBox(HWND window);
