// The buffers whose address a request hands to the player. They live in memory
// that stays ours for the life of the process and serve nothing else: a send
// that was not answered in time leaves its buffer with the player, which may
// still write a late reply into it or read it late. Such a buffer is given up
// for good and the next request of its kind gets a fresh one, so a late write
// lands where nothing reads, and a late read sees the bytes that were sent.
#pragma once
#include <cstddef>
#include <cstdint>

enum RequestKind : int {
  RequestVersion,
  RequestWorkLayout,
  RequestPlayFile,
  RequestMasks,
  RequestKindCount,
};

// The kind of a LinkCommand request code; -1 for any other code.
int RequestKindFor(uint32_t code);
// Bytes of a kind's buffer (the BufferSize the player is told).
uint32_t RequestBufferSize(int kind);

struct RequestArena {
  uint8_t* storage;
  size_t size;
  size_t used;
  uint8_t* current[RequestKindCount];  // null until first needed, or once given up
};

// The buffer of `kind` to send now: the one used last if it was not given up,
// else a fresh one carved from the arena. Null once the arena is used up.
uint8_t* RequestBufferFor(RequestArena* arena, int kind);
// The send that used the kind's buffer went unanswered: it is never handed out
// again.
void GiveUpRequestBuffer(RequestArena* arena, int kind);

// The process's arena (static storage; pages untouched stay free).
extern RequestArena RequestBuffers;
