/*
 * Turns a WorkImage into the flat bytes of the shared area. Numbers are stored byte by byte,
 * lowest first, so the layout does not depend on struct padding or the machine's byte order.
 * WriteWorkArea clears the area, then places the header, the arrays and one record per channel,
 * cutting each piece at the area's end.
 */
#include "sim/work_image.h"

#include <cstring>

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// EffVibrato in effect[2] gives 0x0100 << 2 = 0x0400; with bend also set the result is 0x1400.
uint32_t EffectSummaryFor(const uint16_t effect[4], bool bend, bool tremolo) {
  const uint16_t shown = EffHold | EffVibrato | EffTremolo | EffWah | EffPortamento | EffNoise;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (effect[i] & shown) bits |= FlagEffectSlot1 << i;
  if (bend) bits |= FlagBend;
  if (tremolo) bits |= FlagTremolo;
  return bits;
}

void WriteChannelRecord(uint8_t rec[ChannelRecordSize], const ChannelValues& v) {
  // Bytes no field covers (4..7, 12..17, 25..31, 40..47) stay zero.
  std::memset(rec, 0, ChannelRecordSize);
  PutU32(rec + 0, v.flags);
  PutU16(rec + 8, uint16_t(v.pitch));
  PutU16(rec + 10, uint16_t(v.detune));
  PutU16(rec + 18, v.barLevel);
  rec[20] = v.keyOnCount;
  rec[21] = v.note;
  rec[22] = v.tone;
  rec[23] = v.volume;
  rec[24] = v.pan;
  for (int i = 0; i < 4; ++i) PutU16(rec + 32 + 2 * i, v.effect[i]);
}

void WriteWorkArea(const WorkImage& img, uint8_t* area, uint32_t size, uint32_t recordsOffset) {
  std::memset(area, 0, size);
  uint8_t head[WorkHeaderSize];
  for (int i = 0; i < 8; ++i) PutU32(head + 4 * i, img.header[i]);
  auto put = [&](uint64_t at, const uint8_t* src, uint32_t n) {
    if (at >= size) return;
    uint64_t room = size - at;
    std::memcpy(area + at, src, size_t(n < room ? n : room));
  };
  put(0, head, WorkHeaderSize);
  put(KindArrayOffset, img.kind, ChannelArraySize);
  put(ChannelNoArrayOffset, img.channelNo, ChannelArraySize);
  put(MaskArrayOffset, img.mask, ChannelArraySize);
  uint8_t rec[ChannelRecordSize];
  for (int i = 0; i < MaxChannels; ++i) {
    WriteChannelRecord(rec, img.channel[i]);
    // The 64-bit sum keeps a large recordsOffset from wrapping back into the area.
    put(uint64_t(recordsOffset) + uint64_t(i) * ChannelRecordSize, rec, ChannelRecordSize);
  }
}
