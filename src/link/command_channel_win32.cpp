#include <windows.h>

#include "link/command_channel.h"

namespace {

// One synchronous exchange with the player's window, looked up afresh.
bool SendEnvelope(ULONG_PTR data, DWORD size, void* pointer) {
  HWND player = FindWindowA("KELTRA", nullptr);
  if (player == nullptr) return false;
  COPYDATASTRUCT envelope;
  envelope.dwData = data;
  envelope.cbData = size;
  envelope.lpData = pointer;
  // The player answers 0 for success; the usual non-zero acknowledgement is a failure.
  return SendMessageA(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&envelope)) == 0;
}

}  // namespace

bool SendRequest(uint32_t code, void* buffer, uint32_t size) {
  uint8_t frame[RequestFrameSize];
  if (!BuildRequestFrame(size, GetCurrentProcessId(), reinterpret_cast<uintptr_t>(buffer), frame)) return false;
  return SendEnvelope(code, RequestFrameSize, frame);
}

bool SendShortCommand(uint16_t command, uint16_t argument) {
  return SendEnvelope(ShortCommandWord(command, argument), 0, nullptr);
}

bool QueryVersion() {
  uint8_t reply[VersionReplySize] = {};
  if (!SendRequest(LinkGetVersion, reply, VersionReplySize)) return false;
  return AcceptVersionReply(reply);
}

bool QueryWorkLayout() {
  uint8_t reply[WorkLayoutReplySize] = {};
  if (!SendRequest(LinkGetWorkLayout, reply, WorkLayoutReplySize)) return false;
  AcceptWorkLayoutReply(reply);
  return true;
}
