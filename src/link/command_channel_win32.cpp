#include <windows.h>

#include <cstring>

#include "link/command_channel.h"
#include "link/request_buffers.h"

namespace {

enum class Answer { Zero, Other, NoWindow, Unanswered };

// One synchronous exchange with the player's window, looked up afresh, waiting
// at most SendTimeoutMs. SMTO_BLOCK: while it waits the main thread runs no
// window procedure for messages other programs send it, so a command never
// starts a second exchange (or re-enters its own handler) in the middle of
// the first; the cost, a sender of ours waiting, is bounded by the limit.
Answer SendEnvelope(ULONG_PTR data, DWORD size, void* pointer) {
  HWND player = FindWindowA("KELTRA", nullptr);
  if (player == nullptr) return Answer::NoWindow;
  COPYDATASTRUCT envelope;
  envelope.dwData = data;
  envelope.cbData = size;
  envelope.lpData = pointer;
  DWORD_PTR result = 1;
  if (SendMessageTimeoutA(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&envelope),
                          SMTO_BLOCK | SMTO_ABORTIFHUNG, SendTimeoutMs, &result) == 0)
    return Answer::Unanswered;
  // The player answers 0 for success; the usual non-zero acknowledgement is a failure.
  return result == 0 ? Answer::Zero : Answer::Other;
}

}  // namespace

bool SendRequest(uint32_t code, void* buffer, uint32_t size) {
  const int kind = RequestKindFor(code);
  if (kind < 0 || size != RequestBufferSize(kind)) return false;
  uint8_t* exchange = RequestBufferFor(&RequestBuffers, kind);
  if (exchange == nullptr) return false;
  uint8_t frame[RequestFrameSize];  // copied into the player by the system at the send
  if (!BuildRequestFrame(size, GetCurrentProcessId(), reinterpret_cast<uintptr_t>(exchange), frame)) return false;
  std::memcpy(exchange, buffer, size);
  const Answer answer = SendEnvelope(code, RequestFrameSize, frame);
  if (answer == Answer::Unanswered) {
    // Perhaps delivered and still being handled: the player may yet write or
    // read this buffer, so it is never used again.
    GiveUpRequestBuffer(&RequestBuffers, kind);
    return false;
  }
  if (answer != Answer::Zero) return false;
  std::memcpy(buffer, exchange, size);
  return true;
}

bool SendShortCommand(uint16_t command, uint16_t argument) {
  return SendEnvelope(ShortCommandWord(command, argument), 0, nullptr) == Answer::Zero;
}

bool QueryVersion(PlayerInfo* player) {
  uint8_t reply[VersionReplySize] = {};
  if (!SendRequest(LinkGetVersion, reply, VersionReplySize)) return false;
  return AcceptVersionReply(reply, player);
}

bool QueryWorkLayout(PlayerInfo* player) {
  uint8_t reply[WorkLayoutReplySize] = {};
  if (!SendRequest(LinkGetWorkLayout, reply, WorkLayoutReplySize)) return false;
  AcceptWorkLayoutReply(reply, player);
  return true;
}
