// The recording file (.zrec): a fixed header, then deflated blocks of
// entries. Each block carries its own lengths and checksums and starts its
// snapshot deltas afresh, so a file cut off anywhere stays readable up to
// its last whole block.
//
// File header, 64 bytes, little-endian:
//   0 magic "ZREC\r\n\x1a\n"   8 u16 format version   10 u16 header size
//  12 u8 units  13 u8 speed mode  14 u8 flags (bit 0 alternate keyboard)  15 u8 0
//  16 u32 timer period (ms)   20 u32 x3 player version words
//  32 u16 x7 local start time: year month day hour minute second millisecond
//  46 s16 minutes the local time is ahead of UTC
//  48 u32 millisecond clock at the start (the clock of the tick entries)
//  52 u16 display delay (ms)   54 u16 display delay (ticks the window drew
//     behind the newest snapshot); files from before the delay hold zeros
//  56..59 zero   60 u32 CRC-32 of bytes 0..59
// Block: u32 "ZBLK", u32 index (0, 1, ...), u32 raw size, u32 packed size,
//   u32 CRC-32 of the packed bytes, u32 CRC-32 of the 20 bytes before it,
//   then the packed bytes (a zlib stream).
// Entries in a block's raw bytes:
//   1 tick:    u32 tick number, u32 millisecond clock, u8 units, then the
//              snapshot bytes (8 header words, the three arrays, units x 16
//              records) XORed with the block's previous tick's bytes
//   2 units:   u8 new unit count (the window was re-laid out and repainted)
//   3 repaint: the window was repainted (background, caches, buttons)
//   4 end:     u32 ticks recorded, u8 reason (EndReason)
//   5 colours: u8 count, then count x (red, green, blue): the palette the
//              window was drawn in, its roles in order (later roles keep
//              their classic colours); only in format 2, as the first entry,
//              and only when the palette is not the classic one; in
//              format 3 too
//   6 sound:   u8 kind (SoundKind), then by kind (only in format 3):
//              start: u64 sample, u32 rate, u16 channels, u16 bits per
//                     sample, u16 format tag (1 PCM, 3 float): the capture
//                     (re)opened a device; its sound goes on at that sample
//              sync:  u64 sample, s64 microseconds since the header's
//                     start clock: that sample was captured then, on the
//                     tick entries' clock
//              gap:   u64 sample, u64 length: silence the capture put in
//                     for samples the device did not deliver
//              stop:  u64 sample, u8 reason (SoundStopReason): no sound
//                     is captured from that sample on
//              Samples count frames (one value per channel) of the .wav
//              beside the recording, from its first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/palette.h"
#include "link/work_area.h"

// Format 1 holds no colours entry: drawn in the classic colours. A writer
// writes 2 only for a recording it gives colours.
constexpr uint16_t RecordFormatVersion = 1;
constexpr uint16_t RecordFormatWithColours = 2;
// Written when the recording was asked to capture sound, whether or not a
// device gave any: it may hold sound entries (and colours).
constexpr uint16_t RecordFormatWithSound = 3;
constexpr size_t RecordHeaderSize = 64;
constexpr size_t RecordBlockHeaderSize = 24;
// Raw bytes of one block at most: a reader refuses more, so a hostile
// length cannot ask for a huge buffer.
constexpr uint32_t RecordMaxRawBlock = 1u << 20;
// A block is closed after this many ticks (about a second at 32 ms), so a
// crash loses little.
constexpr int RecordTicksPerBlock = 32;
// Bytes of a snapshot with every record: header words, arrays, 64 records.
constexpr size_t SnapshotBytesMax = WorkHeaderSize + 3 * ChannelArraySize + MaxChannels * ChannelRecordSize;
inline size_t SnapshotBytesFor(int units) {
  return WorkHeaderSize + 3 * ChannelArraySize + size_t(units) * 16 * ChannelRecordSize;
}

enum RecordEntryType : uint8_t {
  EntryTick = 1,
  EntryUnits = 2,
  EntryRepaint = 3,
  EntryEnd = 4,
  EntryColours = 5,
  EntrySound = 6
};
enum EndReason : uint8_t { EndStopped = 0, EndQueueFull = 1 };

enum SoundKind : uint8_t { SoundStart = 0, SoundSync = 1, SoundGap = 2, SoundStop = 3 };
enum SoundStopReason : uint8_t {
  SoundStoppedNoDevice = 0,     // no device to capture from, or it would not open
  SoundStoppedDeviceLost = 1,   // the device went away and no other came
  SoundStoppedWriteFailed = 2,  // the .wav could not be written (a full disk)
  SoundStoppedUnsupported = 3,  // the device cannot capture this way (no loopback)
  SoundStoppedFormat = 4,       // a new device's format differs from the file's
};
// One sound entry; the fields its kind does not carry are zero.
struct SoundEntry {
  uint8_t Kind = SoundSync;
  uint64_t Sample = 0;
  int64_t TimeUs = 0;     // sync
  uint64_t Length = 0;    // gap
  uint32_t Rate = 0;      // start
  uint16_t Channels = 0;  // start
  uint16_t Bits = 0;      // start
  uint16_t FormatTag = 0; // start
  uint8_t Reason = 0;     // stop
};

struct RecordHeader {
  uint16_t FormatVersion = RecordFormatVersion;
  uint8_t Units = 2;
  uint8_t SpeedMode = 0;
  uint8_t Flags = 0;
  uint32_t TimerPeriod = 32;
  uint32_t PlayerVersion[3] = {0, 0, 0};
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int16_t UtcOffsetMinutes = 0;
  uint32_t StartClock = 0;
  uint16_t DelayMs = 0;
  uint16_t DelayTicks = 0;  // what the replay goes by; the ms are for people
};
// More than any delay the window takes (1000 ms at 16 ms a tick); a reader
// refuses more, so a hostile header cannot ask for a huge ring.
constexpr uint16_t RecordMaxDelayTicks = 255;
constexpr uint8_t RecordFlagAlternate = 0x1;

void EncodeRecordHeader(const RecordHeader& h, uint8_t out[RecordHeaderSize]);
// False with a reason when the bytes are not a header this reader knows.
bool DecodeRecordHeader(const uint8_t* data, size_t size, RecordHeader* out, std::string* error);

// Where the writer's bytes go; false when they could not all be written.
typedef bool (*RecordSink)(void* context, const uint8_t* data, size_t size);

struct RecordWriter {
  RecordSink Sink = nullptr;
  void* Context = nullptr;
  std::vector<uint8_t> Raw;         // entries of the open block
  std::vector<uint8_t> Packed;
  uint8_t Base[SnapshotBytesMax];   // the block's previous tick, for the deltas
  uint32_t BlockIndex = 0;
  int TicksInBlock = 0;
  uint32_t TicksWritten = 0;
  uint16_t Format = RecordFormatVersion;  // as written in the header
  bool Failed = false;              // a write failed; nothing more is written
};

// Writes the header, and the colours entry when `colours` is given and not
// the classic palette; false if the sink failed. `withSound` makes it
// format 3, which may hold sound entries.
bool BeginRecording(RecordWriter* w, RecordSink sink, void* context, const RecordHeader& header,
                    const Palette* colours = nullptr, bool withSound = false);
// Each appends one entry; a block full of ticks is written out at once.
// False once any write has failed.
bool AppendTick(RecordWriter* w, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);
bool AppendUnits(RecordWriter* w, int units);
bool AppendRepaint(RecordWriter* w);
// Only in a format 3 recording.
bool AppendSound(RecordWriter* w, const SoundEntry& e);
// The end entry, then the open block is written out.
bool FinishRecording(RecordWriter* w, EndReason reason);
// Writes the open block out now (no-op when it is empty).
bool FlushRecordBlock(RecordWriter* w);

// What a reader hands on, in file order.
struct RecordVisitor {
  void* Context = nullptr;
  void (*Tick)(void* context, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) = nullptr;
  void (*Units)(void* context, int units) = nullptr;
  void (*Repaint)(void* context) = nullptr;
  void (*End)(void* context, uint32_t ticks, int reason) = nullptr;
  void (*Sound)(void* context, const SoundEntry& e) = nullptr;
};

struct RecordReadResult {
  bool HeaderOk = false;
  RecordHeader Header;
  bool Damaged = false;       // a bad or cut-off block; Error says which
  std::string Error;
  uint32_t Blocks = 0;        // whole blocks read
  uint32_t Ticks = 0;
  Palette Colours = ClassicPalette();  // the colours entry's, or classic without one
  bool HasColours = false;
  uint32_t SoundEntries = 0;
  bool Ended = false;         // the end entry was found
  int EndReasonCode = -1;
};

// Reads a whole recording from memory, handing every entry of every good
// block to `v` (any callback may be null). Stops at the first bad block.
// Never reads outside [data, data + size).
RecordReadResult ReadRecording(const uint8_t* data, size_t size, const RecordVisitor& v);

// The snapshot as the format stores it (units x 16 records), and back.
void SerializeSnapshot(const WorkSnapshot& s, int units, uint8_t* out);
void DeserializeSnapshot(const uint8_t* in, int units, WorkSnapshot* s);
