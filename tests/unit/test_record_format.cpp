/*
 * Writes recordings into memory and reads them back, whole, cut, altered and put together by hand,
 * to pin down what the reader delivers and where it stops. The sample writer notes each entry it
 * appends, block by block, while a visitor turns what the reader delivers into the same strings,
 * so a test can compare the two up to a given block. Damage that the checksums catch costs the
 * whole block, whereas a bad entry under good checksums still lets the entries before it through.
 * The later tests cover the colours and sound entries and the format versions that allow them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "record/record_format.h"

namespace {

// Every write of the writer, kept apart so the block boundaries are known.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;  // file size after each write: header, block 0, block 1, ...
  size_t failAfter = SIZE_MAX;
};

// The context must be a MemoryFile. Every accepted call adds one end, so the ends are block
// boundaries only as long as the writer hands over the header and each block in one call apiece.
bool MemorySink(void* context, const uint8_t* data, size_t size) {
  MemoryFile* f = static_cast<MemoryFile*>(context);
  // A write that would pass the limit is refused as a whole, so bytes never holds part of one. The
  // default of SIZE_MAX sets no limit.
  if (f->bytes.size() + size > f->failAfter) return false;
  f->bytes.insert(f->bytes.end(), data, data + size);
  f->ends.push_back(f->bytes.size());
  return true;
}

// What a reader delivered, flattened for comparison: one string per entry.
struct Seen {
  std::vector<std::string> entries;
};

// The string holds raw bytes, zeros included, and only the part of the snapshot that belongs to
// this many units. Channels beyond them may differ without making two entries unequal.
std::string SnapText(const WorkSnapshot& s, int units) {
  std::vector<uint8_t> b(SnapshotBytesFor(units));
  SerializeSnapshot(s, units, b.data());
  return std::string(b.begin(), b.end());
}

// The callbacks capture nothing and reach the list through Context, so seen must live until the
// reading is done. The texts must stay the same as those WriteSample builds.
RecordVisitor Collect(Seen* seen) {
  RecordVisitor v;
  v.Context = seen;
  v.Tick = [](void* c, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
    static_cast<Seen*>(c)->entries.push_back("tick " + std::to_string(tick) + " " + std::to_string(clock) + " " +
                                             std::to_string(units) + " " + SnapText(s, units));
  };
  v.Units = [](void* c, int units) { static_cast<Seen*>(c)->entries.push_back("units " + std::to_string(units)); };
  v.Repaint = [](void* c) { static_cast<Seen*>(c)->entries.push_back("repaint"); };
  v.End = [](void* c, uint32_t ticks, int reason) {
    static_cast<Seen*>(c)->entries.push_back("end " + std::to_string(ticks) + " " + std::to_string(reason));
  };
  return v;
}

// Every field set here has a value of its own kind to lose: a negative UTC offset, a letter in the
// version, and a start clock above 2^31 that would turn negative if it were read as signed.
RecordHeader SampleHeader() {
  RecordHeader h;
  h.Units = 2;
  h.SpeedMode = 1;
  h.TimerPeriod = 16;
  h.Flags = RecordFlagAlternate;
  h.PlayerVersion[0] = 7, h.PlayerVersion[1] = 9, h.PlayerVersion[2] = 'a';
  h.Year = 2024, h.Month = 5, h.Day = 17, h.Hour = 21, h.Minute = 3, h.Second = 59, h.Millisecond = 250;
  h.UtcOffsetMinutes = -300;
  h.StartClock = 4000000000u;
  return h;
}

// A player state that moves every tick, in the shown records and beyond.
void FillSnapshot(WorkSnapshot* s, uint32_t tick) {
  for (int w = 0; w < 8; ++w) s->Header[w] = tick * 100 + w;
  for (int i = 0; i < 64; ++i) {
    s->KindArray[i] = uint8_t(i % 4);
    // The channel numbers switch between two values with the parity of the tick, and channel 3 is
    // masked on every seventh tick, so the arrays change as well as the records.
    s->ChannelNoArray[i] = uint8_t(i + (tick & 1));
    s->MaskArray[i] = uint8_t(tick % 7 == 0 && i == 3);
  }
  // Byte i grows by i % 5 a tick, modulo 256, so every fifth byte stands still and the others move
  // at four different speeds. Byte 7 is 217 at tick 0 and 223 at tick 3.
  for (size_t i = 0; i < sizeof s->Records; ++i) s->Records[i] = uint8_t((i * 31 + tick * (i % 5)) & 0xFF);
}

// A recording of 80 ticks over three blocks: repaint first, a unit change
// to 4 after tick 40, another repaint, and the end. Returns the entries a
// reader must deliver, in order, block by block.
std::vector<std::vector<std::string>> WriteSample(MemoryFile* file) {
  RecordWriter w;
  EXPECT_TRUE(BeginRecording(&w, MemorySink, file, SampleHeader()));
  // One list for each block of the file; the last list is the one being filled.
  std::vector<std::vector<std::string>> blocks(1);
  auto add = [&](const std::string& e) { blocks.back().push_back(e); };
  static WorkSnapshot s;
  int units = 2;
  EXPECT_TRUE(AppendRepaint(&w));
  add("repaint");
  for (uint32_t t = 0; t < 80; ++t) {
    if (t == 40) {
      units = 4;
      EXPECT_TRUE(AppendUnits(&w, units) && AppendRepaint(&w));
      add("units 4");
      add("repaint");
    }
    FillSnapshot(&s, t);
    // The number of writes shows whether AppendTick completed a block.
    const size_t blocksBefore = file->ends.size();
    EXPECT_TRUE(AppendTick(&w, 1000 + t, 16 * t, units, s));
    add("tick " + std::to_string(1000 + t) + " " + std::to_string(16 * t) + " " + std::to_string(units) + " " +
        SnapText(s, units));
    // The new list is opened only after the tick was added to the old one, because the tick that
    // fills a block is still part of it.
    if (file->ends.size() != blocksBefore) blocks.emplace_back();
  }
  EXPECT_TRUE(FinishRecording(&w, EndStopped));
  // The end entry carries the number of ticks, 80, and not the last tick number, which is 1079.
  // The 0 is EndStopped.
  add("end 80 0");
  return blocks;
}

// A count beyond the blocks there are gives all of them.
std::vector<std::string> Prefix(const std::vector<std::vector<std::string>>& blocks, size_t whole) {
  std::vector<std::string> out;
  for (size_t b = 0; b < whole && b < blocks.size(); ++b) out.insert(out.end(), blocks[b].begin(), blocks[b].end());
  return out;
}

TEST(RecordFormat, RoundTripGivesBackEveryEntryAndTheHeader) {
  MemoryFile file;
  const auto blocks = WriteSample(&file);
  // The tests that cut and reorder this sample need several blocks. A larger block size in the
  // writer would need more ticks here.
  ASSERT_EQ(blocks.size(), 3u);  // two full blocks of ticks, then the rest
  Seen seen;
  const RecordReadResult r = ReadRecording(file.bytes.data(), file.bytes.size(), Collect(&seen));
  EXPECT_FALSE(r.Damaged) << r.Error;
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.EndReasonCode, EndStopped);
  EXPECT_EQ(r.Blocks, 3u);
  EXPECT_EQ(r.Ticks, 80u);
  EXPECT_EQ(seen.entries, Prefix(blocks, 3));
  const RecordHeader h = SampleHeader();
  const RecordHeader& g = r.Header;
  // Both headers go through the same conversions to long, so equal fields stay equal whatever the
  // width of long is.
  EXPECT_EQ(std::vector<long>({g.Units, g.SpeedMode, g.Flags, long(g.TimerPeriod), long(g.PlayerVersion[0]),
                               long(g.PlayerVersion[1]), long(g.PlayerVersion[2]), g.Year, g.Month, g.Day, g.Hour,
                               g.Minute, g.Second, g.Millisecond, g.UtcOffsetMinutes, long(g.StartClock)}),
            std::vector<long>({h.Units, h.SpeedMode, h.Flags, long(h.TimerPeriod), long(h.PlayerVersion[0]),
                               long(h.PlayerVersion[1]), long(h.PlayerVersion[2]), h.Year, h.Month, h.Day, h.Hour,
                               h.Minute, h.Second, h.Millisecond, h.UtcOffsetMinutes, long(h.StartClock)}));
  // Deltas and deflate: the moving sample packs far below its raw size.
  EXPECT_LT(file.bytes.size(), 80 * SnapshotBytesFor(2) / 4);
}

TEST(RecordFormat, EveryCutGivesTheWholeBlocksBeforeIt) {
  MemoryFile file;
  const auto blocks = WriteSample(&file);
  // Each boundary, the bytes beside it, and every byte of each block header.
  std::vector<size_t> cuts = {0, 1, RecordHeaderSize - 1};
  for (size_t end : file.ends) {
    // Covers every length of a partial block header, then the full header with no packed bytes and
    // with one. After the last block the file size ends the loop at once.
    for (size_t c = end; c < end + RecordBlockHeaderSize + 2 && c <= file.bytes.size(); ++c) cuts.push_back(c);
    // One byte short of a boundary: the last byte of a block, or of the file header, is missing.
    cuts.push_back(end - 1);
  }
  for (size_t cut : cuts) {
    Seen seen;
    const RecordReadResult r = ReadRecording(file.bytes.data(), cut, Collect(&seen));
    // ends[0] closes the file header and ends[i] closes block i - 1, so the largest i that fits
    // within the cut is also the number of whole blocks.
    size_t whole = 0;  // blocks wholly inside the first `cut` bytes
    // A file that ends right after its header is an empty recording and not a damaged one.
    bool boundary = cut == RecordHeaderSize;
    for (size_t i = 1; i < file.ends.size(); ++i) {
      if (file.ends[i] <= cut) whole = i;
      if (file.ends[i] == cut) boundary = true;
    }
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(r.HeaderOk, cut >= RecordHeaderSize);
    // A cut exactly between two blocks leaves nothing half read, so it is no damage, even though
    // the end entry is gone.
    EXPECT_EQ(r.Damaged, !boundary);
    EXPECT_EQ(r.Blocks, whole);
    EXPECT_EQ(seen.entries, Prefix(blocks, whole));
    if (r.Damaged && r.HeaderOk)
      EXPECT_NE(r.Error.find("block " + std::to_string(whole) + " "), std::string::npos) << r.Error;
  }
}

TEST(RecordFormat, AFlippedByteInAnyPartOfABlockStopsThereWithItsNumber) {
  MemoryFile file;
  const auto blocks = WriteSample(&file);
  // Block 1 has a block on either side, so the test sees both that block 0 is still delivered and
  // that block 2 is not.
  const size_t start = file.ends[1];  // block 1
  const size_t packed = file.ends[2] - start - RecordBlockHeaderSize;
  // The offsets follow the block header: five fields of 4 bytes, the checksum of the header itself
  // at 20, and the packed bytes from 24 on.
  const struct {
    const char* part;
    size_t offset;
  } cases[] = {
      {"magic", 0},
      {"index", 4},
      {"raw size", 8},
      {"packed size", 12},
      {"packed size, high byte", 15},
      {"contents checksum", 16},
      {"header checksum", 20},
      {"first packed byte", 24},
      {"middle packed byte", 24 + packed / 2},
      {"last packed byte", 24 + packed - 1},
  };
  for (const auto& c : cases) {
    // The lowest and the highest bit of the byte. In the high byte of the packed size, 0x80 claims
    // 2^31 more bytes than were written, far past the end of the file.
    for (uint8_t mask : {0x01, 0x80}) {
      std::vector<uint8_t> bytes = file.bytes;
      bytes[start + c.offset] ^= mask;
      Seen seen;
      const RecordReadResult r = ReadRecording(bytes.data(), bytes.size(), Collect(&seen));
      EXPECT_TRUE(r.Damaged) << c.part;
      EXPECT_NE(r.Error.find("block 1 "), std::string::npos) << c.part << ": " << r.Error;
      // Nothing of block 1 may arrive, even when only its last byte is wrong: the contents are
      // checked before the first entry is handed out.
      EXPECT_EQ(seen.entries, Prefix(blocks, 1)) << c.part;
    }
  }
}

// Whole blocks, each good in itself, out of their place: the reader stops at
// the first one whose number is not the next, with the blocks before it.
TEST(RecordFormat, AGoodBlockOutOfItsPlaceStopsThere) {
  MemoryFile file;
  const auto blocks = WriteSample(&file);
  // An ASSERT, because the orders below index ends up to 3.
  ASSERT_EQ(file.ends.size(), 4u);  // the header, then blocks 0, 1 and 2
  // The order lists the blocks as they are put in the file, and whole is how many are good before
  // the stop. With the last block twice, all three are delivered and the fourth is refused for
  // following the end entry, not for its number.
  const struct {
    const char* what;
    std::vector<int> order;
    size_t whole;
    const char* error;
  } cases[] = {
      {"the first block twice", {0, 0, 1, 2}, 1, "is numbered 0"},
      {"a middle block twice", {0, 1, 1, 2}, 2, "is numbered 1"},
      {"the last block twice", {0, 1, 2, 2}, 3, "follows the end entry"},
      {"the first block missing", {1, 2}, 0, "is numbered 1"},
      {"a middle block missing", {0, 2}, 1, "is numbered 2"},
      {"two blocks swapped", {0, 2, 1}, 1, "is numbered 2"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.begin() + RecordHeaderSize);
    // Block b lies between ends[b] and ends[b + 1], and is copied with its own header and
    // checksums.
    for (int b : c.order)
      bytes.insert(bytes.end(), file.bytes.begin() + file.ends[b], file.bytes.begin() + file.ends[b + 1]);
    Seen seen;
    const RecordReadResult r = ReadRecording(bytes.data(), bytes.size(), Collect(&seen));
    EXPECT_TRUE(r.Damaged) << c.what;
    EXPECT_NE(r.Error.find("block " + std::to_string(c.whole) + " "), std::string::npos) << c.what << ": " << r.Error;
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << c.what << ": " << r.Error;
    EXPECT_EQ(r.Blocks, c.whole) << c.what;
    EXPECT_EQ(seen.entries, Prefix(blocks, c.whole)) << c.what;
  }
}

TEST(RecordFormat, ADamagedFileHeaderGivesNothing) {
  MemoryFile file;
  WriteSample(&file);
  // Offsets from the first bytes to the end of the header, so the check has to span all of it.
  for (size_t offset : {0, 7, 8, 12, 16, 20, 32, 48, 60, 63}) {
    std::vector<uint8_t> bytes = file.bytes;
    bytes[offset] ^= 0x10;
    Seen seen;
    const RecordReadResult r = ReadRecording(bytes.data(), bytes.size(), Collect(&seen));
    EXPECT_FALSE(r.HeaderOk) << offset;
    EXPECT_TRUE(r.Damaged) << offset;
    EXPECT_FALSE(r.Error.empty());
    // The blocks behind the header are untouched, yet none of them may be read.
    EXPECT_TRUE(seen.entries.empty()) << offset;
  }
}

// A header whose checksum holds but whose values no window runs with: only
// the two timer periods of the speed modes, one to four units, a delay the
// reader can hold.
TEST(RecordFormat, AHeaderWithValuesNoWindowRunsWithIsRefused) {
  // Each limit is tested from both sides: 4 units pass and 5 do not, and a delay of
  // RecordMaxDelayTicks passes while one more, 256, does not.
  const struct {
    const char* what;
    uint32_t period;
    uint8_t units;
    uint16_t delayTicks;
    const char* error;  // nullptr: read
  } cases[] = {
      {"period 16", 16, 2, 0, nullptr},
      {"period 32", 32, 2, 0, nullptr},
      {"period 0", 0, 2, 0, "timer period of 0 ms"},
      {"period 1", 1, 2, 0, "timer period of 1 ms"},
      {"period 31", 31, 2, 0, "timer period of 31 ms"},
      {"period 64", 64, 2, 0, "timer period of 64 ms"},
      {"period 2^32 - 1", 0xFFFFFFFFu, 2, 0, "timer period of 4294967295 ms"},
      {"one unit", 32, 1, 0, nullptr},
      {"four units", 32, 4, 0, nullptr},
      {"no unit", 32, 0, 0, "gives 0 units"},
      {"five units", 32, 5, 0, "gives 5 units"},
      {"the longest delay", 16, 2, RecordMaxDelayTicks, nullptr},
      {"a longer one", 16, 2, RecordMaxDelayTicks + 1, "display delay of 256 ticks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordHeader h = SampleHeader();
    h.TimerPeriod = c.period;
    h.Units = c.units;
    h.DelayTicks = c.delayTicks;
    uint8_t bytes[RecordHeaderSize];
    // The bad values are encoded like any others, with a checksum that matches them, so only the
    // check of the values can refuse the header.
    EncodeRecordHeader(h, bytes);
    RecordHeader got;
    std::string error;
    const bool ok = DecodeRecordHeader(bytes, sizeof bytes, &got, &error);
    // The text of the error goes into the message, so a header refused by mistake says why.
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error) EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else EXPECT_EQ(got.TimerPeriod, c.period);
  }
}

// A block with good checksums around raw bytes the writer never makes.
std::vector<uint8_t> HandMadeFile(const std::vector<uint8_t>& raw, uint32_t claimedRaw = 0) {
  std::vector<uint8_t> file(RecordHeaderSize);
  EncodeRecordHeader(SampleHeader(), file.data());
  // compressBound is the most the packed bytes can take. compress2 then sets packedSize to what
  // they really took, and the buffer is cut to that.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
  packed.resize(packedSize);
  // The bytes not named are 0, which makes the index at offset 4 that of block 0, the only one
  // such a file may start with.
  uint8_t head[RecordBlockHeaderSize] = {'Z', 'B', 'L', 'K'};
  // Writes 32 bits with the low byte first, as the file has them.
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = uint8_t(v >> (8 * i));
  };
  // A claimedRaw of 0 means the true size. Any other value makes a header that lies about it under
  // a checksum that holds.
  put(8, claimedRaw ? claimedRaw : uint32_t(raw.size()));
  put(12, uint32_t(packed.size()));
  // The checksum covers the packed bytes, not the raw ones, so it can be checked before anything
  // is inflated.
  put(16, uint32_t(crc32(0, packed.data(), uInt(packed.size()))));
  // Must come last, since it covers the 20 bytes set above.
  put(20, uint32_t(crc32(0, head, 20)));
  file.insert(file.end(), head, head + sizeof head);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

TEST(RecordFormat, HostileEntriesAreRefusedByName) {
  // A tick entry is its type, tick number and clock in 4 bytes each, low byte first, and the
  // units: here tick 1, clock 2 and 1 unit. The snapshot would follow, and goodTick adds one of
  // zeros.
  std::vector<uint8_t> tick = {EntryTick, 1, 0, 0, 0, 2, 0, 0, 0, 1};
  std::vector<uint8_t> goodTick = tick;
  goodTick.resize(tick.size() + SnapshotBytesFor(1));
  auto with = [](std::vector<uint8_t> a, std::initializer_list<uint8_t> b) {
    a.insert(a.end(), b);
    return a;
  };
  // ticks is what was delivered before the bad entry. In the entry after the end, the good tick
  // counts although the block is then refused. Two repaints that claim 3 bytes inflate to only 2.
  const struct {
    const char* what;
    std::vector<uint8_t> raw;
    uint32_t claimedRaw;
    const char* error;
    uint32_t ticks;
  } cases[] = {
      {"unknown type", {EntryRepaint, 9}, 0, "unknown entry type 9", 0},
      {"tick with 5 units", {EntryTick, 1, 0, 0, 0, 2, 0, 0, 0, 5}, 0, "gives 5 units", 0},
      {"tick without its snapshot", tick, 0, "snapshot is cut off", 0},
      {"tick cut in its fields", {EntryTick, 1, 0}, 0, "tick entry is cut off", 0},
      {"unit entry of 0", {EntryUnits, 0}, 0, "unit entry gives 0 units", 0},
      {"unit entry cut off", {EntryUnits}, 0, "unit entry is cut off", 0},
      {"end cut off", {EntryEnd, 1, 0}, 0, "end entry is cut off", 0},
      {"entry after the end", with(with(goodTick, {EntryEnd, 1, 0, 0, 0, 0}), {EntryRepaint}), 0,
       "follows the end entry", 1},
      {"raw size beyond the limit", {EntryRepaint}, RecordMaxRawBlock + 1, "claims", 0},
      {"raw size not what inflates", {EntryRepaint, EntryRepaint}, 3, "does not inflate", 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> file = HandMadeFile(c.raw, c.claimedRaw);
    Seen seen;
    const RecordReadResult r = ReadRecording(file.data(), file.size(), Collect(&seen));
    EXPECT_TRUE(r.Damaged) << c.what;
    EXPECT_NE(r.Error.find("block 0 "), std::string::npos) << c.what << ": " << r.Error;
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << c.what << ": " << r.Error;
    EXPECT_EQ(r.Ticks, c.ticks) << c.what;
  }
}

// A short recording (a repaint, a unit change, one tick, the end) cut at
// every byte: the file itself, where checksums catch the cut, and the
// entries inside its one block, wrapped with checksums that hold, so that
// only the entries' own lengths stand between the reader and the bytes past
// the cut.
TEST(RecordFormat, AShortRecordingCutAtEveryByte) {
  static WorkSnapshot s;
  FillSnapshot(&s, 3);
  std::vector<uint8_t> raw = {EntryRepaint, EntryUnits, 1, EntryTick, 7, 0, 0, 0, 9, 0, 0, 0, 1};
  // The 13 bytes so far are the repaint (1), the unit entry (2) and the fields of the tick (10),
  // so the snapshot belongs at offset 13, which is where the sum below leads.
  const size_t tickEnd = raw.size() + SnapshotBytesFor(1);
  raw.resize(tickEnd);
  SerializeSnapshot(s, 1, raw.data() + tickEnd - SnapshotBytesFor(1));
  raw.insert(raw.end(), {EntryEnd, 1, 0, 0, 0, EndStopped});
  // Where an entry ends, and how many ticks are whole by then.
  const std::vector<size_t> entryEnds = {1, 3, tickEnd, raw.size()};

  const std::vector<uint8_t> file = HandMadeFile(raw);
  const size_t blockStart = RecordHeaderSize;
  // Runs up to and including the full size, so the uncut file is tested by the same loop.
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    Seen seen;
    const RecordReadResult r = ReadRecording(file.data(), cut, Collect(&seen));
    const bool whole = cut == file.size();
    EXPECT_EQ(r.HeaderOk, cut >= RecordHeaderSize) << "file cut at " << cut;
    EXPECT_EQ(r.Damaged, cut != blockStart && !whole) << "file cut at " << cut;
    EXPECT_EQ(r.Blocks, whole ? 1u : 0u) << "file cut at " << cut;
    // All or nothing: one missing byte leaves the block incomplete and holds back even the repaint
    // at its start.
    EXPECT_EQ(seen.entries.size(), whole ? 4u : 0u) << "file cut at " << cut;
  }
  // Starts at 1, a block with at least one byte. Each part is packed anew, so sizes and checksums
  // agree and only the entry that was cut is wrong.
  for (size_t cut = 1; cut <= raw.size(); ++cut) {
    const std::vector<uint8_t> part(raw.begin(), raw.begin() + cut);
    const std::vector<uint8_t> cutFile = HandMadeFile(part);
    Seen seen;
    const RecordReadResult r = ReadRecording(cutFile.data(), cutFile.size(), Collect(&seen));
    size_t entries = 0;
    // Adds 1 for each entry that ends at or before the cut. With 2 bytes left, the repaint counts
    // and the unit entry, which ends at 3, does not.
    for (size_t e : entryEnds) entries += e <= cut;
    const bool boundary = std::find(entryEnds.begin(), entryEnds.end(), cut) != entryEnds.end();
    EXPECT_EQ(r.Damaged, !boundary) << "entries cut at " << cut;
    if (!boundary) EXPECT_NE(r.Error.find("cut off"), std::string::npos) << "entries cut at " << cut << ": " << r.Error;
    EXPECT_EQ(r.Ticks, cut >= tickEnd ? 1u : 0u) << "entries cut at " << cut;
    // A block may stop after any whole entry without being damaged, but the recording has ended
    // only when its end entry is there.
    EXPECT_EQ(r.Ended, cut == raw.size()) << "entries cut at " << cut;
    EXPECT_EQ(seen.entries.size(), entries) << "entries cut at " << cut;
  }
}

}  // namespace

namespace {

// A short recording in `colours` (null: none given).
std::vector<uint8_t> ColouredRecording(const Palette* colours) {
  // One tick and the end, with no repaint, which is why a reader of this file sees two entries.
  MemoryFile file;
  RecordWriter w;
  EXPECT_TRUE(BeginRecording(&w, MemorySink, &file, SampleHeader(), colours));
  static WorkSnapshot s;
  FillSnapshot(&s, 1);
  EXPECT_TRUE(AppendTick(&w, 1, 16, 2, s));
  EXPECT_TRUE(FinishRecording(&w, EndStopped));
  return file.bytes;
}

// A recording keeps the colours the window was drawn in; one in the classic
// colours is the same file as before there were colours.
TEST(RecordColours, AThemedRecordingKeepsItsPaletteAndAClassicOneIsFormatOne) {
  Palette themed = ClassicPalette();
  themed.Colours[RoleBackground] = 0x40B100;
  // The last role as well as the background, so that a palette cut short in writing or reading is
  // noticed.
  themed.Colours[ColourRoleCount - 1] = 0x123456;
  const std::vector<uint8_t> plain = ColouredRecording(nullptr);
  // Compares the whole file: giving the classic palette must leave no trace compared with giving
  // none.
  EXPECT_EQ(ColouredRecording(&ClassicPalette()), plain);
  // Byte 8 is the low byte of the format version in the header.
  EXPECT_EQ(plain[8], RecordFormatVersion);

  const std::vector<uint8_t> file = ColouredRecording(&themed);
  EXPECT_EQ(file[8], RecordFormatWithColours);
  Seen seen;
  const RecordReadResult r = ReadRecording(file.data(), file.size(), Collect(&seen));
  EXPECT_FALSE(r.Damaged) << r.Error;
  EXPECT_TRUE(r.HasColours);
  for (int role = 0; role < ColourRoleCount; ++role) EXPECT_EQ(r.Colours.Colours[role], themed.Colours[role]) << role;
  EXPECT_EQ(seen.entries.size(), 2u);  // the tick and the end: the colours are no entry of the visitor's

  const RecordReadResult classic = ReadRecording(plain.data(), plain.size(), RecordVisitor{});
  EXPECT_FALSE(classic.HasColours);
  // Without stored colours the result still holds a full palette, the classic one, so a caller can
  // draw with it unasked.
  EXPECT_EQ(classic.Colours.Colours[RoleBackground], ClassicRoleColour(RoleBackground));
}

// Any one role away from its classic colour makes a themed recording,
// wherever the role stands among them.
TEST(RecordColours, OneRoleChangedAnywhereKeepsThePalette) {
  for (int role : {0, 1, ColourRoleCount / 2, ColourRoleCount - 2, ColourRoleCount - 1}) {
    SCOPED_TRACE(ColourRoleName(role));
    Palette themed = ClassicPalette();
    // Flips the lowest bit of all three colour components, so the colour differs from the classic
    // one whatever that is.
    themed.Colours[role] ^= 0x010101;
    const std::vector<uint8_t> file = ColouredRecording(&themed);
    EXPECT_EQ(file[8], RecordFormatWithColours);
    const RecordReadResult r = ReadRecording(file.data(), file.size(), RecordVisitor{});
    EXPECT_TRUE(r.HasColours);
    EXPECT_EQ(r.Colours.Colours[role], themed.Colours[role]);
  }
}

// Raw entries of one block, packed as the writer packs them, after a header
// of `version`.
std::vector<uint8_t> OneBlock(uint16_t version, const std::vector<uint8_t>& raw) {
  MemoryFile file;
  RecordWriter w;
  RecordHeader h = SampleHeader();
  EXPECT_TRUE(BeginRecording(&w, MemorySink, &file, h));
  // The writer picks the version by itself, so the header is encoded again over the one already in
  // memory, checksum included.
  h.FormatVersion = version;
  EncodeRecordHeader(h, file.bytes.data());
  // Setting the raw bytes directly goes around the Append functions, so entries the writer would
  // not make for this version still reach the reader.
  w.Raw = raw;
  EXPECT_TRUE(FlushRecordBlock(&w));
  return file.bytes;
}

TEST(RecordColours, AColoursEntryOnlyFirstAndOnlyInFormatTwo) {
  // A colours entry is its type, the number of roles, and 3 bytes for each. The one cut off
  // promises 3 roles, or 9 bytes, and has 6. More roles than are known is no damage, so files with
  // additional roles can still be read.
  struct Case {
    const char* what;
    uint16_t version;
    std::vector<uint8_t> raw;
    bool damaged, hasColours;
  } cases[] = {
      {"format 2, first entry", RecordFormatWithColours, {EntryColours, 2, 1, 2, 3, 4, 5, 6, EntryEnd, 0, 0, 0, 0, 0}, false, true},
      {"format 1", RecordFormatVersion, {EntryColours, 2, 1, 2, 3, 4, 5, 6}, true, false},
      {"after another entry", RecordFormatWithColours, {EntryRepaint, EntryColours, 1, 1, 2, 3}, true, false},
      {"cut off", RecordFormatWithColours, {EntryColours, 3, 1, 2, 3, 4, 5, 6}, true, false},
      {"more roles than this reader knows", RecordFormatWithColours,
       std::vector<uint8_t>(size_t(2 + 3 * 255), 7), false, true},
  };
  // Turns the block of sevens into a colours entry of 255 roles. It goes by position, so this case
  // must stay at index 4.
  cases[4].raw[0] = EntryColours, cases[4].raw[1] = 255;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = OneBlock(c.version, c.raw);
    const RecordReadResult r = ReadRecording(file.data(), file.size(), RecordVisitor{});
    EXPECT_EQ(r.Damaged, c.damaged) << r.Error;
    EXPECT_EQ(r.HasColours, c.hasColours);
  }
  const std::vector<uint8_t> file = OneBlock(RecordFormatWithColours, cases[0].raw);
  const RecordReadResult r = ReadRecording(file.data(), file.size(), RecordVisitor{});
  // The bytes 1, 2, 3 are stored low byte first and give 0x030201.
  EXPECT_EQ(r.Colours.Colours[0], 0x030201u);
  EXPECT_EQ(r.Colours.Colours[1], 0x060504u);
  // The entry has two roles only; those it does not name keep their classic colours.
  EXPECT_EQ(r.Colours.Colours[2], ClassicRoleColour(ColourRole(2)));
}

// Sound entries: written and read back only in format 3, each kind with its
// own fields; a recording with sound is otherwise the same file.
TEST(RecordSound, EveryKindRoundTripsInFormatThreeAndNowhereElse) {
  // Each entry sets only the fields of its kind. All fields are compared after reading, so the
  // others must come back at their defaults.
  std::vector<SoundEntry> entries(4);
  entries[0].Kind = SoundStart, entries[0].Sample = 0, entries[0].Rate = 48000, entries[0].Channels = 2,
  entries[0].Bits = 32, entries[0].FormatTag = 3;
  // 30 hours at 48000 Hz are 5184000000 samples, more than 32 bits hold, and the time is negative
  // and also beyond 32 bits. Either would come back changed if it were narrowed on the way.
  entries[1].Kind = SoundSync, entries[1].Sample = 48000ull * 3600 * 30, entries[1].TimeUs = -1234567890123;
  entries[2].Kind = SoundGap, entries[2].Sample = 96000, entries[2].Length = 4800;
  entries[3].Kind = SoundStop, entries[3].Sample = 123456, entries[3].Reason = SoundStoppedDeviceLost;

  MemoryFile file;
  RecordWriter w;
  // Asking for sound is what selects format 3, here without any colours.
  ASSERT_TRUE(BeginRecording(&w, MemorySink, &file, SampleHeader(), nullptr, true));
  EXPECT_EQ(file.bytes[8], RecordFormatWithSound);
  static WorkSnapshot s;
  FillSnapshot(&s, 1);
  EXPECT_TRUE(AppendTick(&w, 1, 16, 2, s));
  for (const SoundEntry& e : entries) EXPECT_TRUE(AppendSound(&w, e));
  SoundEntry bad;
  bad.Kind = 9;
  // A kind the writer does not know is refused without spoiling the recording: the file still
  // finishes, and the reader finds four sound entries, not five.
  EXPECT_FALSE(AppendSound(&w, bad));
  EXPECT_TRUE(FinishRecording(&w, EndStopped));

  std::vector<SoundEntry> got;
  RecordVisitor v;
  v.Context = &got;
  v.Sound = [](void* c, const SoundEntry& e) { static_cast<std::vector<SoundEntry>*>(c)->push_back(e); };
  const RecordReadResult r = ReadRecording(file.bytes.data(), file.bytes.size(), v);
  EXPECT_FALSE(r.Damaged) << r.Error;
  // The visitor has no Tick callback, but the reader counts the tick all the same.
  EXPECT_EQ(r.Ticks, 1u);
  EXPECT_EQ(r.SoundEntries, 4u);
  ASSERT_EQ(got.size(), entries.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Kind, entries[i].Kind);
    EXPECT_EQ(got[i].Sample, entries[i].Sample);
    EXPECT_EQ(got[i].TimeUs, entries[i].TimeUs);
    EXPECT_EQ(got[i].Length, entries[i].Length);
    EXPECT_EQ(got[i].Rate, entries[i].Rate);
    EXPECT_EQ(got[i].Channels, entries[i].Channels);
    EXPECT_EQ(got[i].Bits, entries[i].Bits);
    EXPECT_EQ(got[i].FormatTag, entries[i].FormatTag);
    EXPECT_EQ(got[i].Reason, entries[i].Reason);
  }

  // A writer of format 1 or 2 takes no sound entry.
  MemoryFile plain;
  RecordWriter p;
  ASSERT_TRUE(BeginRecording(&p, MemorySink, &plain, SampleHeader()));
  // Refusing here keeps a format 1 file free of entries that its readers would report as damage.
  EXPECT_FALSE(AppendSound(&p, entries[1]));

  // A sound entry is its type, its kind and a sample position of 8 bytes, then the fields of the
  // kind. A stop needs 1 more byte for the reason, so these 11 bytes are whole; the same length is
  // too short for a sync, which also carries a time.
  struct Case {
    const char* what;
    uint16_t version;
    std::vector<uint8_t> raw;
    bool damaged;
  } cases[] = {
      {"format 3, a stop", RecordFormatWithSound, {EntrySound, SoundStop, 1, 0, 0, 0, 0, 0, 0, 0, 2}, false},
      {"format 2", RecordFormatWithColours, {EntrySound, SoundStop, 1, 0, 0, 0, 0, 0, 0, 0, 2}, true},
      {"format 1", RecordFormatVersion, {EntrySound, SoundStop, 1, 0, 0, 0, 0, 0, 0, 0, 2}, true},
      {"unknown kind", RecordFormatWithSound, {EntrySound, 7, 1, 0, 0, 0, 0, 0, 0, 0, 2}, true},
      {"cut off", RecordFormatWithSound, {EntrySound, SoundSync, 1, 0, 0, 0, 0, 0, 0, 0, 2}, true},
      {"no kind", RecordFormatWithSound, {EntrySound}, true},
      {"colours first in format 3", RecordFormatWithSound, {EntryColours, 1, 1, 2, 3, EntryRepaint}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> one = OneBlock(c.version, c.raw);
    const RecordReadResult rr = ReadRecording(one.data(), one.size(), RecordVisitor{});
    EXPECT_EQ(rr.Damaged, c.damaged) << rr.Error;
  }
}

}  // namespace
