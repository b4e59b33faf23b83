// The sim's side of the shared work area: the byte image it publishes, and the
// per-channel values it writes into each 48-byte record.
#pragma once
#include <cstdint>

#include "link/work_area.h"

// Records start here unless told otherwise; the gap after the arrays keeps
// readers honest about asking for RecordsOffset.
constexpr uint32_t SimRecordsOffset = 512;
// Arrays end here; records placed earlier would overlap them.
constexpr uint32_t SimArraysEnd = MaskArrayOffset + ChannelArraySize;
constexpr uint32_t SimAreaSize(uint32_t recordsOffset) {
  return recordsOffset + MaxChannels * ChannelRecordSize;
}

// Effect slot bits (the letter each shows) and the ChannelFlags bits that sum
// them up.
constexpr uint32_t ChannelInUseBit = 0x0001;
constexpr uint16_t EffHold = 0x8000;
constexpr uint16_t EffVibrato = 0x0010;
constexpr uint16_t EffTremolo = 0x0020;
constexpr uint16_t EffWah = 0x0040;
constexpr uint16_t EffPortamento = 0x0080;
constexpr uint16_t EffNoise = 0x0100;
constexpr uint32_t FlagEffectSlot1 = 0x0100;  // bits 8..11: slot n is on
constexpr uint32_t FlagBend = 0x1000;         // fifth glyph P
constexpr uint32_t FlagTremolo = 0x2000;      // fifth glyph T

struct ChannelValues {
  uint32_t flags = 0;
  int16_t pitch = 0;
  int16_t detune = 0;
  uint16_t barLevel = 0;
  uint8_t keyOnCount = 0;
  uint8_t note = 255;
  uint8_t tone = 0;
  uint8_t volume = 0;
  uint8_t pan = 0;
  uint16_t effect[4] = {0, 0, 0, 0};
};

// The EffectSummary bits that belong to the four slots and the two extra flags.
uint32_t EffectSummaryFor(const uint16_t effect[4], bool bend, bool tremolo);

void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);

void WriteChannelRecord(uint8_t rec[ChannelRecordSize], const ChannelValues& v);

// Everything the sim publishes, before it is placed in the mapping.
struct WorkImage {
  uint32_t header[8] = {};
  uint8_t kind[ChannelArraySize] = {};
  uint8_t channelNo[ChannelArraySize] = {};
  uint8_t mask[ChannelArraySize] = {};
  ChannelValues channel[MaxChannels];
};

// Lays the image out into `area` (size bytes) with the records at
// recordsOffset; whatever does not fit is left out. Other bytes are zeroed.
void WriteWorkArea(const WorkImage& img, uint8_t* area, uint32_t size, uint32_t recordsOffset);
