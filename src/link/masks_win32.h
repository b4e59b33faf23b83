// Mask requests and dropped files, sent to the player.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "link/work_area.h"

// The toggle and the inversion start from the masks `shown` holds.
void ToggleChannelMask(const WorkSnapshot& shown, int32_t n);
void MaskOtherChannels(int32_t n);
void ClearChannelMasks();
void InvertChannelMasks(const WorkSnapshot& shown);
// Sends the first dropped file's name to the player and releases the drop.
void OnDropFiles(HDROP drop);
// Sends `path` (UTF-16, terminated) with the PlayFile request; nothing when it
// does not fit in 256 units.
void PlayDroppedFile(const wchar_t* path);
