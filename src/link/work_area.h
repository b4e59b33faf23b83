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

// The one snapshot of the process. All zero at start except Tempo (120).
// Written by the timer thread, read by the display and main threads.
extern WorkSnapshot Snapshot;
// Back to those start values (a new run of the reference renderer or a test).
void ResetSnapshot();

inline const uint8_t* SnapshotRecord(int slot) { return Snapshot.Records + ChannelRecordSize * slot; }

// Names for the shared objects.
#define KELTRA_WINDOW_CLASS "KELTRA"
#define KELTRA_WORK_NAME "KELTRA_PUBLIC_WORK"
#define KELTRA_WORK_MUTEX_NAME "KELTRA_PUBLIC_WORK_MUTEX"
