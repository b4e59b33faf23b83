// The player's shared work area on Win32: opened once at start-up, mapped
// afresh by every refresh tick.
#pragma once
#include <windows.h>

// Opens "KELTRA_PUBLIC_WORK" read-only into WorkMapping; false if it cannot.
bool OpenWorkArea();
// Closes WorkMapping; call only after the timer and the display thread stopped.
void CloseWorkArea();

// The refresh timer's periodic callback: snapshot under the player's mutex,
// then wake the display thread.
void CALLBACK SnapshotTick(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

// Readable bytes of the view that starts at `view` (committed, readable
// pages of its own allocation only).
size_t ReadableViewBytes(const void* view);
