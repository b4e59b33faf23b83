/*
 * Writes and reads a recording: a checksummed file header followed by numbered, deflated blocks of
 * entries. On the writing side, the Append functions collect entries in the RecordWriter's Raw
 * buffer, and FlushRecordBlock packs that buffer and hands it to the sink as one block. On the
 * reading side, ReadRecording checks and inflates block after block, and ReadEntries turns their
 * bytes back into visitor calls. Both sides keep a running base snapshot that ticks are XORed
 * with, and both start it from zero at each block, so they must change it in step. BeginRecording
 * has to come first and FinishRecording last, since the reader rejects whatever follows the end
 * entry.
 */
#include "record/record_format.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// The CR LF pair and the lone LF change if a transfer converts line ends, so such a file already
// fails at the magic.
const uint8_t Magic[8] = {'Z', 'R', 'E', 'C', '\r', '\n', 0x1A, '\n'};
const uint8_t BlockMagic[4] = {'Z', 'B', 'L', 'K'};

// Numbers are stored low byte first whatever the host's byte order: 0x1234 becomes 34 12. Get16
// and the 32 and 64 bit helpers follow the same order.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Append32(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t b[4];
  Put32(b, x);
  v.insert(v.end(), b, b + 4);
}
void Append16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Append64(std::vector<uint8_t>& v, uint64_t x) {
  Append32(v, uint32_t(x));
  Append32(v, uint32_t(x >> 32));
}
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// Bytes after the kind byte of each sound entry kind.
size_t SoundEntrySize(uint8_t kind) {
  switch (kind) {
    // The leading 8 in each sum is the sample position that every kind starts with. A start entry
    // adds rate, channels, bits and format tag, 18 bytes in all. AppendSound must write exactly
    // these sizes, because the reader steps over an entry by them.
    case SoundStart: return 8 + 4 + 2 + 2 + 2;
    case SoundSync: return 8 + 8;
    case SoundGap: return 8 + 8;
    case SoundStop: return 8 + 1;
    // Zero means an unknown kind: AppendSound refuses it, and the reader stops there because it
    // can't tell where the next entry starts.
    default: return 0;
  }
}

// The inner crc32 call with Z_NULL returns zlib's starting value, which the outer call then runs
// over the data.
uint32_t Crc(const uint8_t* data, size_t size) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
}

// The parameters are unsigned long so that every format string uses %lu, whatever integer type the
// caller passes. Arguments the string doesn't use are ignored, and text beyond 199 characters is
// cut.
std::string Format(const char* fmt, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

}  // namespace

// Layout: eight header words, three per-channel arrays, then the records of the units in use, 16
// channels each. The records come last so that a smaller unit count only shortens the snapshot and
// moves nothing before them.
void SerializeSnapshot(const WorkSnapshot& s, int units, uint8_t* out) {
  for (int w = 0; w < 8; ++w) Put32(out + 4 * w, s.Header[w]);
  uint8_t* p = out + WorkHeaderSize;
  std::memcpy(p, s.KindArray, ChannelArraySize);
  std::memcpy(p + ChannelArraySize, s.ChannelNoArray, ChannelArraySize);
  std::memcpy(p + 2 * ChannelArraySize, s.MaskArray, ChannelArraySize);
  std::memcpy(p + 3 * ChannelArraySize, s.Records, size_t(units) * 16 * ChannelRecordSize);
}

void DeserializeSnapshot(const uint8_t* in, int units, WorkSnapshot* s) {
  for (int w = 0; w < 8; ++w) s->Header[w] = Get32(in + 4 * w);
  const uint8_t* p = in + WorkHeaderSize;
  std::memcpy(s->KindArray, p, ChannelArraySize);
  std::memcpy(s->ChannelNoArray, p + ChannelArraySize, ChannelArraySize);
  std::memcpy(s->MaskArray, p + 2 * ChannelArraySize, ChannelArraySize);
  // Records past the given units are left as they were in s, so a caller must not read beyond
  // units.
  std::memcpy(s->Records, p + 3 * ChannelArraySize, size_t(units) * 16 * ChannelRecordSize);
}

void EncodeRecordHeader(const RecordHeader& h, uint8_t out[RecordHeaderSize]) {
  // Bytes that no field fills, such as 15 and 56 to 59, are written as zero; the checksum covers
  // them too.
  std::memset(out, 0, RecordHeaderSize);
  std::memcpy(out, Magic, 8);
  Put16(out + 8, h.FormatVersion);
  Put16(out + 10, RecordHeaderSize);
  out[12] = h.Units;
  out[13] = h.SpeedMode;
  out[14] = h.Flags;
  Put32(out + 16, h.TimerPeriod);
  for (int i = 0; i < 3; ++i) Put32(out + 20 + 4 * i, h.PlayerVersion[i]);
  const uint16_t time[7] = {h.Year, h.Month, h.Day, h.Hour, h.Minute, h.Second, h.Millisecond};
  for (int i = 0; i < 7; ++i) Put16(out + 32 + 2 * i, time[i]);
  // A negative offset goes through uint16_t and comes back through int16_t in the decoder: -300 is
  // stored as 65236 and read as -300 again.
  Put16(out + 46, uint16_t(h.UtcOffsetMinutes));
  Put32(out + 48, h.StartClock);
  Put16(out + 52, h.DelayMs);
  Put16(out + 54, h.DelayTicks);
  // Must come last, as it covers the 60 bytes before it.
  Put32(out + 60, Crc(out, 60));
}

// Fills a local header and copies it to out only when every check has passed, so out is untouched
// on failure. The returns use the comma operator: they set the error text, then yield false. The
// magic is tested before the checksum, so a foreign file is reported as such and not as a damaged
// recording.
bool DecodeRecordHeader(const uint8_t* data, size_t size, RecordHeader* out, std::string* error) {
  if (size < RecordHeaderSize) return *error = "the file is shorter than a recording's header", false;
  if (std::memcmp(data, Magic, 8) != 0) return *error = "not a ZORVANE recording (wrong magic)", false;
  if (Get32(data + 60) != Crc(data, 60)) return *error = "the file header is damaged (checksum)", false;
  RecordHeader h;
  h.FormatVersion = uint16_t(Get16(data + 8));
  if ((h.FormatVersion != RecordFormatVersion && h.FormatVersion != RecordFormatWithColours &&
       h.FormatVersion != RecordFormatWithSound) ||
      Get16(data + 10) != RecordHeaderSize)
    return *error = Format("format version %lu is not known to this reader", h.FormatVersion), false;
  h.Units = data[12];
  h.SpeedMode = data[13];
  h.Flags = data[14];
  h.TimerPeriod = Get32(data + 16);
  if (h.Units < 1 || h.Units > 4) return *error = Format("the header gives %lu units", h.Units), false;
  if (h.TimerPeriod != 16 && h.TimerPeriod != 32)
    return *error = Format("the header gives a timer period of %lu ms", h.TimerPeriod), false;
  for (int i = 0; i < 3; ++i) h.PlayerVersion[i] = Get32(data + 20 + 4 * i);
  uint16_t* time[7] = {&h.Year, &h.Month, &h.Day, &h.Hour, &h.Minute, &h.Second, &h.Millisecond};
  for (int i = 0; i < 7; ++i) *time[i] = uint16_t(Get16(data + 32 + 2 * i));
  h.UtcOffsetMinutes = int16_t(Get16(data + 46));
  h.StartClock = Get32(data + 48);
  h.DelayMs = uint16_t(Get16(data + 52));
  h.DelayTicks = uint16_t(Get16(data + 54));
  if (h.DelayTicks > RecordMaxDelayTicks)
    return *error = Format("the header gives a display delay of %lu ticks", h.DelayTicks), false;
  *out = h;
  return true;
}

bool BeginRecording(RecordWriter* w, RecordSink sink, void* context, const RecordHeader& header,
                    const Palette* colours, bool withSound) {
  bool themed = false;
  // Without a palette the loop doesn't run and themed stays false. One colour that differs from
  // the classic one is enough to store the whole palette.
  for (int r = 0; colours && r < ColourRoleCount; ++r)
    themed = themed || colours->Colours[r] != ClassicRoleColour(ColourRole(r));
  w->Sink = sink;
  w->Context = context;
  w->Raw.clear();
  w->Raw.reserve(RecordMaxRawBlock / 8);
  std::memset(w->Base, 0, sizeof w->Base);
  w->BlockIndex = 0;
  w->TicksInBlock = 0;
  w->TicksWritten = 0;
  RecordHeader h = header;
  // Sound takes precedence, and its format may also carry colours. A recording with neither keeps
  // the plain version.
  h.FormatVersion = withSound ? RecordFormatWithSound : themed ? RecordFormatWithColours : RecordFormatVersion;
  uint8_t bytes[RecordHeaderSize];
  EncodeRecordHeader(h, bytes);
  // Kept so that AppendSound can refuse entries which the reader would reject in this format.
  w->Format = h.FormatVersion;
  w->Failed = !sink(context, bytes, sizeof bytes);
  // The colours are only queued here, ahead of any other entry, because the reader accepts them
  // solely as the first entry of the first block. They reach the sink with that block's flush.
  if (themed) {
    w->Raw.push_back(EntryColours);
    w->Raw.push_back(uint8_t(ColourRoleCount));
    for (uint32_t c : colours->Colours) {
      w->Raw.push_back(uint8_t(c));
      w->Raw.push_back(uint8_t(c >> 8));
      w->Raw.push_back(uint8_t(c >> 16));
    }
  }
  return !w->Failed;
}

bool FlushRecordBlock(RecordWriter* w) {
  // Failed is sticky: once the sink or the packing has failed, nothing more is written, so no
  // block can follow a half-written one.
  if (w->Failed) return false;
  // An empty buffer writes no block and uses up no block number; the reader rejects a block of
  // zero raw bytes.
  if (w->Raw.empty()) return true;
  uLongf packedSize = compressBound(uLong(w->Raw.size()));
  // Room for the block header is left in front of the packed data, so that both go to the sink in
  // a single call. compress2 takes packedSize as the capacity and returns the real length in it.
  w->Packed.resize(RecordBlockHeaderSize + packedSize);
  uint8_t* packed = w->Packed.data() + RecordBlockHeaderSize;
  if (compress2(packed, &packedSize, w->Raw.data(), uLong(w->Raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    w->Failed = true;
    return false;
  }
  uint8_t* head = w->Packed.data();
  std::memcpy(head, BlockMagic, 4);
  Put32(head + 4, w->BlockIndex);
  Put32(head + 8, uint32_t(w->Raw.size()));
  Put32(head + 12, uint32_t(packedSize));
  Put32(head + 16, Crc(packed, packedSize));
  // The header's own checksum comes after all its other fields. It lets the reader verify the
  // sizes before it uses them, apart from the checksum over the packed data.
  Put32(head + 20, Crc(head, 20));
  if (!w->Sink(w->Context, head, RecordBlockHeaderSize + packedSize)) {
    w->Failed = true;
    return false;
  }
  ++w->BlockIndex;
  w->Raw.clear();
  w->TicksInBlock = 0;
  std::memset(w->Base, 0, sizeof w->Base);  // each block decodes on its own
  return true;
}

bool AppendTick(RecordWriter* w, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
  if (w->Failed || units < 1 || units > 4) return false;
  const size_t n = SnapshotBytesFor(units);
  // The 10 bytes are the entry type, tick, clock and unit count. The flush has to happen before
  // the XOR below, since it zeroes Base and this tick then starts the new block.
  if (w->Raw.size() + 10 + n > RecordMaxRawBlock && !FlushRecordBlock(w)) return false;
  w->Raw.push_back(EntryTick);
  Append32(w->Raw, tick);
  Append32(w->Raw, clock);
  w->Raw.push_back(uint8_t(units));
  uint8_t bytes[SnapshotBytesMax];
  SerializeSnapshot(s, units, bytes);
  const size_t at = w->Raw.size();
  w->Raw.resize(at + n);
  // Most bytes repeat from tick to tick: XORed they become zeros that deflate
  // packs to almost nothing.
  for (size_t i = 0; i < n; ++i) w->Raw[at + i] = bytes[i] ^ w->Base[i];
  // Only the first n bytes are replaced. After a tick with fewer units, the bytes beyond n keep
  // the values of the last larger tick in the block; the reader's base does the same, so a later
  // larger tick still decodes.
  std::memcpy(w->Base, bytes, n);
  ++w->TicksWritten;
  // The flush resets TicksInBlock, so the count starts again with the next block.
  if (++w->TicksInBlock >= RecordTicksPerBlock) return FlushRecordBlock(w);
  return true;
}

bool AppendUnits(RecordWriter* w, int units) {
  if (w->Failed || units < 1 || units > 4) return false;
  w->Raw.push_back(EntryUnits);
  w->Raw.push_back(uint8_t(units));
  return true;
}

bool AppendRepaint(RecordWriter* w) {
  if (w->Failed) return false;
  w->Raw.push_back(EntryRepaint);
  return true;
}

bool AppendSound(RecordWriter* w, const SoundEntry& e) {
  if (w->Failed || w->Format != RecordFormatWithSound || SoundEntrySize(e.Kind) == 0) return false;
  w->Raw.push_back(EntrySound);
  w->Raw.push_back(e.Kind);
  Append64(w->Raw, e.Sample);
  // The fields and their order must match the switch in ReadEntries.
  switch (e.Kind) {
    case SoundStart:
      Append32(w->Raw, e.Rate);
      Append16(w->Raw, e.Channels);
      Append16(w->Raw, e.Bits);
      Append16(w->Raw, e.FormatTag);
      break;
    case SoundSync: Append64(w->Raw, uint64_t(e.TimeUs)); break;
    case SoundGap: Append64(w->Raw, e.Length); break;
    case SoundStop: w->Raw.push_back(e.Reason); break;
  }
  // Sound entries come a few a second: a big enough pile of them closes the
  // block as ticks do.
  if (w->Raw.size() > RecordMaxRawBlock - 64) return FlushRecordBlock(w);
  return true;
}

bool FinishRecording(RecordWriter* w, EndReason reason) {
  if (w->Failed) return false;
  w->Raw.push_back(EntryEnd);
  // This count covers the whole recording, not just the current block.
  Append32(w->Raw, w->TicksWritten);
  w->Raw.push_back(uint8_t(reason));
  // The end entry makes Raw non-empty, so this flush always has a block to write.
  return FlushRecordBlock(w);
}

namespace {

// Parses the entries of one good block; false with a reason at a bad one.
bool ReadEntries(const uint8_t* raw, size_t size, const RecordVisitor& v, WorkSnapshot* snap,
                 RecordReadResult* r, std::string* why) {
  uint8_t base[SnapshotBytesMax] = {};
  size_t p = 0;
  while (p < size) {
    const uint8_t type = raw[p++];
    // Catches entries after the end within the same block; ReadRecording makes the same test for a
    // further block.
    if (r->Ended) return *why = "an entry follows the end entry", false;
    switch (type) {
      case EntryTick: {
        // Nine bytes, not ten, as the type byte is already consumed. Because p never passes size,
        // the unsigned subtraction can't wrap.
        if (size - p < 9) return *why = "a tick entry is cut off", false;
        const uint32_t tick = Get32(raw + p), clock = Get32(raw + p + 4);
        const int units = raw[p + 8];
        p += 9;
        if (units < 1 || units > 4) return *why = Format("a tick entry gives %lu units", units), false;
        const size_t n = SnapshotBytesFor(units);
        if (size - p < n) return *why = "a tick entry's snapshot is cut off", false;
        // Undoes the writer's XOR: with 0x50 in the base, a new value of 0x53 was stored as 0x03,
        // and 0x50 ^ 0x03 gives 0x53 again. The base then serves the next tick, so this must run
        // even when no Tick callback is set.
        for (size_t i = 0; i < n; ++i) base[i] ^= raw[p + i];
        p += n;
        DeserializeSnapshot(base, units, snap);
        ++r->Ticks;
        if (v.Tick) v.Tick(v.Context, tick, clock, units, *snap);
        break;
      }
      case EntryUnits: {
        if (size - p < 1) return *why = "a unit entry is cut off", false;
        const int units = raw[p++];
        if (units < 1 || units > 4) return *why = Format("a unit entry gives %lu units", units), false;
        if (v.Units) v.Units(v.Context, units);
        break;
      }
      case EntryRepaint:
        if (v.Repaint) v.Repaint(v.Context);
        break;
      case EntryColours: {
        // p is 1 only when the type byte just read was the first of the block, and Blocks is still
        // 0 only during the first block.
        if ((r->Header.FormatVersion != RecordFormatWithColours && r->Header.FormatVersion != RecordFormatWithSound) ||
            r->Blocks != 0 || p != 1)
          return *why = "a colours entry where none belongs", false;
        if (size - p < 1 || size - p - 1 < size_t(raw[p]) * 3) return *why = "the colours entry is cut off", false;
        const int count = raw[p++];
        // The stored count may differ from this build's: surplus roles are stepped over, and roles
        // missing from the file keep the colours they had.
        for (int role = 0; role < count; ++role, p += 3)
          if (role < ColourRoleCount)
            r->Colours.Colours[role] = uint32_t(raw[p]) | uint32_t(raw[p + 1]) << 8 | uint32_t(raw[p + 2]) << 16;
        r->HasColours = true;
        break;
      }
      case EntrySound: {
        if (r->Header.FormatVersion != RecordFormatWithSound) return *why = "a sound entry where none belongs", false;
        if (size - p < 1) return *why = "a sound entry is cut off", false;
        SoundEntry e;
        e.Kind = raw[p++];
        const size_t n = SoundEntrySize(e.Kind);
        if (n == 0) return *why = Format("a sound entry of unknown kind %lu", e.Kind), false;
        if (size - p < n) return *why = "a sound entry is cut off", false;
        e.Sample = Get64(raw + p);
        const uint8_t* q = raw + p + 8;
        switch (e.Kind) {
          case SoundStart:
            e.Rate = Get32(q);
            e.Channels = uint16_t(Get16(q + 4));
            e.Bits = uint16_t(Get16(q + 6));
            e.FormatTag = uint16_t(Get16(q + 8));
            break;
          case SoundSync: e.TimeUs = int64_t(Get64(q)); break;
          case SoundGap: e.Length = Get64(q); break;
          case SoundStop: e.Reason = q[0]; break;
        }
        // Steps by the size from SoundEntrySize, not by what the switch read.
        p += n;
        ++r->SoundEntries;
        if (v.Sound) v.Sound(v.Context, e);
        break;
      }
      case EntryEnd: {
        if (size - p < 5) return *why = "the end entry is cut off", false;
        r->Ended = true;
        r->EndReasonCode = raw[p + 4];
        if (v.End) v.End(v.Context, Get32(raw + p), raw[p + 4]);
        p += 5;
        break;
      }
      default:
        return *why = Format("unknown entry type %lu at raw byte %lu", type, p - 1), false;
    }
  }
  return true;
}

}  // namespace

// Stops at the first fault and returns what was counted until then; the visitor has already
// received everything before it. A file that ends exactly at a block boundary without an end entry
// raises no error, so a caller must look at Ended to tell whether the recording was finished.
RecordReadResult ReadRecording(const uint8_t* data, size_t size, const RecordVisitor& v) {
  RecordReadResult r;
  if (!DecodeRecordHeader(data, size, &r.Header, &r.Error)) {
    r.Damaged = true;
    return r;
  }
  r.HeaderOk = true;
  // Lives across blocks, unlike the base in ReadEntries, so records beyond a tick's units may stem
  // from an earlier block.
  WorkSnapshot snap{};
  std::vector<uint8_t> raw;
  size_t at = RecordHeaderSize;
  for (uint32_t index = 0; at < size; ++index) {
    // Captures index and at by reference, so the message names the block being read. The callers'
    // texts are written to continue it, as in "block 3 (at byte 5000) is cut off".
    auto bad = [&](const std::string& why) {
      r.Damaged = true;
      r.Error = Format("block %lu (at byte %lu) ", index, at) + why;
      return r;
    };
    const size_t left = size - at;
    if (r.Ended) return bad("follows the end entry");
    if (left < RecordBlockHeaderSize) return bad("is cut off in its header: the recording ends there");
    const uint8_t* head = data + at;
    if (std::memcmp(head, BlockMagic, 4) != 0) return bad("does not start with a block mark");
    if (Get32(head + 20) != Crc(head, 20)) return bad("has a damaged block header (checksum)");
    // A lost, repeated or reordered block can have valid checksums; its number gives it away.
    if (Get32(head + 4) != index) return bad(Format("is numbered %lu", Get32(head + 4)));
    const uint32_t rawSize = Get32(head + 8), packedSize = Get32(head + 12);
    // Bounds the size before raw is resized to it.
    if (rawSize == 0 || rawSize > RecordMaxRawBlock) return bad(Format("claims %lu raw bytes", rawSize));
    if (packedSize > left - RecordBlockHeaderSize)
      return bad(Format("is cut off: %lu of %lu bytes present", left - RecordBlockHeaderSize, packedSize));
    const uint8_t* packed = head + RecordBlockHeaderSize;
    if (Get32(head + 16) != Crc(packed, packedSize)) return bad("has damaged contents (checksum)");
    raw.resize(rawSize);
    uLongf got = rawSize;
    // A stream that inflates to fewer bytes than stated also counts as bad, or stale bytes in raw
    // would be parsed as entries.
    if (uncompress(raw.data(), &got, packed, packedSize) != Z_OK || got != rawSize)
      return bad("does not inflate to its stated size");
    std::string why;
    // Entries ahead of the bad one have already gone to the visitor and into the tick and sound
    // counts, but the block itself isn't counted.
    if (!ReadEntries(raw.data(), rawSize, v, &snap, &r, &why)) return bad(why);
    ++r.Blocks;
    at += RecordBlockHeaderSize + packedSize;
  }
  return r;
}
