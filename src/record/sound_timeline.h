// Where each captured packet goes in the .wav, and the sound entries that
// tie the file's samples to the recording's tick clock. The device stamps
// every packet with the performance counter (in 100 ns units); the capture
// pairs that counter with the tick clock once and places packets by their
// stamps: silence fills what the device did not deliver, so sample k of a
// segment stays at its start + k / rate.
//
// Stamps wobble: a packet is stamped when the device's period was handled,
// and under load (or under Wine, where a timer stamps them) one or two
// packets in a row come up to a period and a half late, one comes early
// after a late one, or a stream that was moved stamps in bunches for a
// while. So each packet is judged by it and the next SoundLookahead packets
// together: the line goes through it at the time most of them say, and
// each packet is compared with the line through the one before it, never
// with the segment's start: the device's clock and the tick clock drift
// apart by tens of ppm, which adds up over an hour but not between two
// packets.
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

// Packets held back to judge one by: with it, five, of which two may be
// far off.
constexpr int SoundLookahead = 4;
// A gap is silence where the packet and most of those judged with it put
// it, and at least this long: more than a late stamp is late (a period and
// a half of 10 ms). A device that lost frames says so (PacketDiscontinuity);
// then any gap the stamps show is silence.
constexpr int64_t SoundGapMinUs = 20000;

struct HeldPacket {
  int64_t TimeUs = 0;
  uint32_t Frames = 0;
  uint32_t Flags = 0;
};

// A packet placed on the line: its first frame and its stamp.
struct SoundPoint {
  uint64_t Sample = 0;
  int64_t TimeUs = 0;
};

struct SoundTimeline {
  uint32_t Rate = 0;           // of the file; every segment's sound is at it
  uint64_t FileFrames = 0;     // frames placed: where the next packet goes
  HeldPacket Held[SoundLookahead + 1];
  int HeldCount = 0;
  bool StartPending = false;   // a device opened; its first packet is to come
  SoundEntry Start;            // the pending start's format
  bool HaveLine = false;       // a packet with a good stamp was placed (any segment)
  bool LineInSegment = false;  // ... in the open segment
  SoundPoint Line;             // its first frame, at the time its neighbours say
  uint64_t SyncSample = 0;     // the last sync entry's sample
  bool Synced = false;         // a sync entry was written in the open segment
  bool SyncDue = false;        // the next packet with a good stamp gets one
};

// A device opened at `rate` with this format; its first packet starts a
// segment (the file's rate is the first segment's).
void BeginSoundSegment(SoundTimeline* t, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t formatTag);

// A packet stamped `timeUs` (tick clock): it is held until it can be placed.
// False when SoundLookahead + 1 packets are held already (place one first).
bool OfferPacket(SoundTimeline* t, int64_t timeUs, uint32_t frames, uint32_t flags);

struct PacketPlacement {
  uint64_t Silence = 0;  // frames of silence to write before the packet
  uint64_t Sample = 0;   // where the packet's first frame goes
  uint32_t Frames = 0;   // the packet's, as offered
  uint32_t Flags = 0;
  SoundEntry Entries[3]; // to record, in order
  int EntryCount = 0;
};
// The oldest held packet's place, once enough came after it to judge it by
// (or at once with `flush`: the device is idle or about to close). False
// when there is none to place.
bool PlaceNextPacket(SoundTimeline* t, bool flush, PacketPlacement* out);

// Nothing more is captured for now (the device went, the file failed): the
// stop entry, at the file's end; held packets are to be placed first. A
// later segment is placed after silence as long as its stamps say passed.
SoundEntry StopSound(SoundTimeline* t, uint8_t reason);
