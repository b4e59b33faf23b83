// The player's shared work area as ZORVANE reads it, and the private copy of it
// (the WorkSnapshot) that every reader uses.
#pragma once
#include <cstddef>
#include <cstdint>

// Layout of the shared area (offsets from its start, little-endian).
constexpr uint32_t WorkHeaderSize = 32;
constexpr uint32_t KindArrayOffset = 32;
constexpr uint32_t ChannelNoArrayOffset = 160;
constexpr uint32_t MaskArrayOffset = 288;
constexpr uint32_t ChannelArraySize = 64;
constexpr uint32_t ChannelRecordSize = 48;
constexpr int MaxChannels = 64;

// WorkHeader word indices.
enum WorkHeaderWord {
  HdrStatusFlags = 0,
  HdrElapsedTime = 1,
  HdrWord2 = 2,
  HdrWord3 = 3,
  HdrTotalClockCount = 4,
  HdrClockCount = 5,
  HdrTempo = 6,
  HdrLoopCount = 7,
};
constexpr uint32_t StatusPlaying = 0x1;
constexpr uint32_t StatusPaused = 0x2;

struct WorkSnapshot {
  uint32_t Header[8];
  uint8_t KindArray[ChannelArraySize];
  uint8_t ChannelNoArray[ChannelArraySize];
  uint8_t MaskArray[ChannelArraySize];
  uint8_t Records[MaxChannels * ChannelRecordSize];
};

// A snapshot before the first tick: all zero except Tempo, shown as 120
// until the player's own arrives.
WorkSnapshot InitialSnapshot();

inline const uint8_t* SnapshotRecord(const WorkSnapshot& s, int slot) { return s.Records + ChannelRecordSize * slot; }
inline uint8_t* SnapshotRecord(WorkSnapshot& s, int slot) { return s.Records + ChannelRecordSize * slot; }

// Names for the shared objects.
#define KELTRA_WINDOW_CLASS "KELTRA"
#define KELTRA_WORK_NAME "KELTRA_PUBLIC_WORK"
#define KELTRA_WORK_MUTEX_NAME "KELTRA_PUBLIC_WORK_MUTEX"
