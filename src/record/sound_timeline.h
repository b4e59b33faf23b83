// Where each captured packet goes in the .wav, and the sound entries that
// tie the file's samples to the recording's tick clock. The device stamps
// every packet with the performance counter (in 100 ns units); the capture
// pairs that counter with the tick clock once and places packets by their
// stamps: silence fills what the device did not deliver, so sample k of a
// segment stays at its start + k / rate.
#pragma once
#include <cstdint>

#include "record/record_format.h"

// The counter in 100 ns units (as the device stamps packets) and the tick
// clock in microseconds since the recording's start clock, read together.
struct TickClockMap {
  int64_t AnchorHns = 0;
  int64_t AnchorUs = 0;
};
int64_t TickUsFromHns(const TickClockMap& m, int64_t hns);
// A counter reading in 100 ns units, without overflow for any uptime.
int64_t HnsFromCounter(int64_t count, int64_t frequency);

// A packet's flags, with the device's own bit values.
constexpr uint32_t PacketDiscontinuity = 0x1;   // frames were lost before it
constexpr uint32_t PacketSilent = 0x2;          // its frames are silence
constexpr uint32_t PacketTimestampError = 0x4;  // its stamp is not to be trusted

// Stamp jitter below this is not a gap. The shortest gap a device makes is
// one of its periods (10 ms in shared mode), and devices that stamp packets
// late (USB, a busy driver) are off by up to a couple of milliseconds on
// each of the two packets compared.
constexpr int64_t SoundJitterUs = 5000;

struct SoundTimeline {
  uint32_t Rate = 0;           // of the file; every segment's sound is at it
  uint64_t FileFrames = 0;     // frames in the file: where the next packet goes
  bool StartPending = false;   // a device opened; its first packet is to come
  SoundEntry Start;            // the pending start's format
  bool Open = false;           // a segment is taking packets
  bool HaveGood = false;       // a packet with a good stamp was placed
  bool GoodInSegment = false;  // ... in the open segment
  uint64_t GoodSample = 0;     // that packet's first frame
  int64_t GoodUs = 0;          // and its stamp on the tick clock
  uint64_t SyncSample = 0;     // the last sync entry's sample
  bool SyncDue = false;        // the next good packet gets a sync entry
};

// A device opened at `rate` with this format; its first packet starts a
// segment (the file's rate is the first segment's).
void BeginSoundSegment(SoundTimeline* t, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t formatTag);

struct PacketPlacement {
  uint64_t Silence = 0;  // frames of silence to write before the packet
  uint64_t Sample = 0;   // where the packet's first frame goes
  SoundEntry Entries[3]; // to record, in order
  int EntryCount = 0;
};
// Places a packet of `frames` stamped `timeUs` (tick clock) with `flags`.
PacketPlacement PlacePacket(SoundTimeline* t, int64_t timeUs, uint32_t frames, uint32_t flags);

// Nothing more is captured for now (the device went, the file failed): the
// stop entry, at the file's end. A later segment is placed after a gap of
// silence as long as the time its stamps say passed.
SoundEntry StopSound(SoundTimeline* t, uint8_t reason);
