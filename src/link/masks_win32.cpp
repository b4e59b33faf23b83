/*
 * Turns mask actions and dropped files into requests to the player. Each mask function fills a
 * whole buffer on the stack and hands it to SendMasks. Results of the sends are dropped, so a
 * failed request is not reported to the caller.
 */
#include "link/masks_win32.h"

#include <cwchar>

#include "link/command_channel.h"
#include "link/masks.h"
#include "link/work_area.h"

// The cast in PlayDroppedFile relies on the two types having the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "dropped names are taken as UTF-16");

namespace {

void SendMasks(uint8_t* buffer) { SendRequest(LinkSetChannelMasks, buffer, MaskBufferSize); }

}  // namespace

void ToggleChannelMask(const WorkSnapshot& shown, int32_t n) {
  uint8_t buffer[MaskBufferSize];
  if (BuildToggleMask(shown.MaskArray, n, buffer)) SendMasks(buffer);
}

void MaskOtherChannels(int32_t n) {
  uint8_t buffer[MaskBufferSize];
  if (BuildMaskOthers(n, buffer)) SendMasks(buffer);
}

void ClearChannelMasks() {
  uint8_t buffer[MaskBufferSize];
  BuildClearMasks(buffer);
  SendMasks(buffer);
}

void InvertChannelMasks(const WorkSnapshot& shown) {
  uint8_t buffer[MaskBufferSize];
  BuildInvertMasks(shown.MaskArray, buffer);
  SendMasks(buffer);
}

void OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  wchar_t name[PathBufferUnits] = {};
  bool fits = false;
  if (count >= 1) {
    // Measured first: the platform would cut a long name, and a cut path
    // names another file.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    // The strict bound leaves room for the terminator: 255 units fit, 256 do not.
    fits = length > 0 && length < PathBufferUnits &&
           DragQueryFileW(drop, 0, name, PathBufferUnits) == length;
  }
  // Released whether or not the name fits, and before the send, which may wait up to
  // SendTimeoutMs.
  DragFinish(drop);
  if (fits) PlayDroppedFile(name);
}

void PlayDroppedFile(const wchar_t* path) {
  uint8_t buffer[PathBufferSize];
  // The count stops at 256, so a longer path arrives as 256 and is refused.
  const size_t length = wcsnlen(path, PathBufferUnits);
  if (BuildPathBuffer(reinterpret_cast<const char16_t*>(path), length, buffer))
    SendRequest(LinkPlayFile, buffer, PathBufferSize);
}
