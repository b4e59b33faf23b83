/*
 * Hands out one reusable buffer per request kind, carved in sequence from a fixed static arena. A
 * buffer is reused until it is given up; the next request of that kind then carves another, and
 * arena space is never returned.
 */
#include "link/request_buffers.h"

#include "link/command_channel.h"
#include "link/masks.h"

namespace {

// Room for hundreds of unanswered file requests, each of which cost the user a
// full time limit of waiting.
constexpr size_t ArenaBytes = 256 * 1024;
// Aligned at its start and carved in multiples of 8, so every buffer begins on an 8-byte boundary.
alignas(8) uint8_t ArenaStorage[ArenaBytes];

constexpr size_t Align = 8;

}  // namespace

RequestArena RequestBuffers = {ArenaStorage, ArenaBytes, 0, {}};

int RequestKindFor(uint32_t code) {
  switch (code) {
    case LinkGetVersion: return RequestVersion;
    case LinkGetWorkLayout: return RequestWorkLayout;
    case LinkPlayFile: return RequestPlayFile;
    case LinkSetChannelMasks: return RequestMasks;
    default: return -1;
  }
}

uint32_t RequestBufferSize(int kind) {
  switch (kind) {
    case RequestVersion: return VersionReplySize;
    case RequestWorkLayout: return WorkLayoutReplySize;
    case RequestPlayFile: return PathBufferSize;
    case RequestMasks: return MaskBufferSize;
    default: return 0;
  }
}

uint8_t* RequestBufferFor(RequestArena* arena, int kind) {
  if (kind < 0 || kind >= RequestKindCount) return nullptr;
  if (arena->current[kind] != nullptr) return arena->current[kind];
  // Rounds up to a multiple of 8: the 12-byte version reply takes 16 bytes, the other kinds
  // already fit.
  const size_t size = (RequestBufferSize(kind) + Align - 1) / Align * Align;
  // Comparing with the remaining space avoids a sum that could wrap; the first test keeps the
  // subtraction from going below zero.
  if (arena->used > arena->size || arena->size - arena->used < size) return nullptr;
  arena->current[kind] = arena->storage + arena->used;
  arena->used += size;
  return arena->current[kind];
}

// `used` stays as it is, which keeps the abandoned bytes from being carved again.
void GiveUpRequestBuffer(RequestArena* arena, int kind) {
  if (kind >= 0 && kind < RequestKindCount) arena->current[kind] = nullptr;
}
