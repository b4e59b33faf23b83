/*
 * Checks how the work area is copied into a WorkSnapshot, what a new snapshot holds, how key-on
 * counts are primed from it, and how far memory can be read from a given address. The copy tests
 * fill a view with a known byte pattern and the snapshot with a marker, so every byte afterwards
 * shows whether it was copied and from where. The address walk runs against a made-up list of
 * regions, so no real memory map is needed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/snapshot.h"
#include "link/work_area.h"
#include "panels/caches.h"

namespace {

// ViewByte keeps seven bits and so stops at 0x7F; a byte still at 0xEE was not written by the
// copy.
constexpr uint8_t Stale = 0xEE;  // never produced by ViewByte

// The step of 13 is odd, so the values repeat only after 128 bytes and a copy from a slightly
// wrong offset shows up.
uint8_t ViewByte(size_t i) { return static_cast<uint8_t>((i * 13 + 5) & 0x7F); }

// The lowest address gives the lowest byte: ViewWord(0) joins 5, 18, 31 and 44 into 0x2C1F1205.
uint32_t ViewWord(size_t at) {
  return ViewByte(at) | (ViewByte(at + 1) << 8) | (ViewByte(at + 2) << 16) |
         (static_cast<uint32_t>(ViewByte(at + 3)) << 24);
}

class SnapshotTest : public ::testing::Test {
 protected:
  WorkSnapshot snapshot = InitialSnapshot();
  DisplayState display;
};

struct CopyCase {
  const char* what;
  size_t readable;
  uint32_t recordsOffset;
  int units;
  // Each flag tells whether that part is expected whole; a part that is cut short must be left
  // untouched.
  bool header, kinds, numbers, masks;
  int records;  // whole records expected from the view
};

// The header ends at byte 32, the kinds at 96, the channel numbers at 224 and the masks at 352,
// and the rows sit on these edges or one byte below. Records are 48 bytes, 16 to a unit, so 3071
// bytes after the offset hold 63 whole ones. In 32 bits, 0xFFFFFFF0 plus one record would wrap to
// 32 and seem to be inside the view.
const CopyCase CopyCases[] = {
    {"everything, four units", 352 + 3072, 352, 4, true, true, true, true, 64},
    {"one byte short of the last record", 352 + 3071, 352, 4, true, true, true, true, 63},
    {"one unit copies 16 records", 8192, 352, 1, true, true, true, true, 16},
    {"three units copy 48 records", 8192, 352, 3, true, true, true, true, 48},
    {"empty view", 0, 352, 2, false, false, false, false, 0},
    {"header cut by one byte", 31, 352, 2, false, false, false, false, 0},
    {"header only", 32, 352, 2, true, false, false, false, 0},
    {"kind array cut", 95, 352, 2, true, false, false, false, 0},
    {"up to the kind array", 96, 352, 2, true, true, false, false, 0},
    {"channel numbers cut", 223, 352, 2, true, true, false, false, 0},
    {"up to the channel numbers", 224, 352, 2, true, true, true, false, 0},
    {"mask array cut", 351, 352, 2, true, true, true, false, 0},
    {"arrays end where the records start", 352, 352, 2, true, true, true, true, 0},
    {"part of one record only", 352 + 47, 352, 2, true, true, true, true, 0},
    {"records offset beyond the view", 4096, 8192, 4, true, true, true, true, 0},
    {"records offset just inside, nothing after it", 4096, 4096, 4, true, true, true, true, 0},
    {"huge records offset", 4096, 4294967000u, 4, true, true, true, true, 0},
    {"records offset that would wrap", 4096, 0xFFFFFFF0u, 4, true, true, true, true, 0},
    {"records overlapping the header", 3072, 0, 4, true, true, true, true, 64},
};

// Names the case, not its bytes: the bytes hold an address, and the test's
// name must be the same in every build.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }

class CopyTable : public SnapshotTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTable, CopiesOnlyWholePartsInsideTheView) {
  const CopyCase& c = GetParam();
  // This replaces the initial contents, whose zeros could not be told from a part the copy had
  // cleared.
  std::memset(&snapshot, Stale, sizeof snapshot);
  // The view ends exactly at the end of its allocation, so an over-read is
  // caught by the address sanitizer.
  std::unique_ptr<uint8_t[]> view(new uint8_t[c.readable]);
  for (size_t i = 0; i < c.readable; ++i) view[i] = ViewByte(i);

  CopyWorkArea(&snapshot, view.get(), c.readable, c.recordsOffset, c.units);

  for (int w = 0; w < 8; ++w)
    EXPECT_EQ(snapshot.Header[w], c.header ? ViewWord(4 * w) : 0xEEEEEEEEu) << "header word " << w;
  struct Array {
    const uint8_t* got;
    uint32_t offset;
    bool copied;
  };
  // Offsets come from the shared layout constants, so each array is checked against the place in
  // the view it must be read from.
  for (const Array& a : {Array{snapshot.KindArray, KindArrayOffset, c.kinds},
                         Array{snapshot.ChannelNoArray, ChannelNoArrayOffset, c.numbers},
                         Array{snapshot.MaskArray, MaskArrayOffset, c.masks}}) {
    for (uint32_t i = 0; i < ChannelArraySize; ++i)
      ASSERT_EQ(a.got[i], a.copied ? ViewByte(a.offset + i) : Stale) << "array at " << a.offset << " byte " << i;
  }
  for (int slot = 0; slot < MaxChannels; ++slot) {
    const uint8_t* rec = SnapshotRecord(snapshot, slot);
    for (uint32_t b = 0; b < ChannelRecordSize; ++b) {
      // Records past the expected count must still hold the marker, including those of units not
      // asked for. The offset is widened to size_t before the sum.
      const uint8_t want =
          slot < c.records ? ViewByte(size_t{c.recordsOffset} + slot * ChannelRecordSize + b) : Stale;
      ASSERT_EQ(rec[b], want) << "slot " << slot << " byte " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Views, CopyTable, ::testing::ValuesIn(CopyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                           // Test names may hold only letters, digits and underscores, so other
                           // characters become underscores. Two descriptions that differ only in
                           // punctuation would clash.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(Snapshot, InitialSnapshotIsZeroExceptTempo) {
  WorkSnapshot expected{};
  expected.Header[HdrTempo] = 120;
  const WorkSnapshot initial = InitialSnapshot();
  EXPECT_EQ(0, std::memcmp(&initial, &expected, sizeof expected));
}

TEST_F(SnapshotTest, PrimesAllSixtyFourSlotsFromTheSnapshot) {
  for (int slot = 0; slot < MaxChannels; ++slot) {
    // Each slot gets its own count, 1 to 64, so a mixed-up slot is noticed. The cache starts at
    // -7, which no unsigned byte can give.
    snapshot.Records[slot * ChannelRecordSize + 20] = static_cast<uint8_t>(slot + 1);
    display.RowCaches[slot].SeenKeyOnCount = -7;
  }
  PrimeSeenKeyOnCounts(&display, snapshot);
  for (int slot = 0; slot < MaxChannels; ++slot) EXPECT_EQ(display.RowCaches[slot].SeenKeyOnCount, slot + 1) << slot;
}

// Regions of a pretend address space for the walk.
struct FakeSpace {
  std::vector<MemoryRegion> regions;
  // Counts the calls, so the test can bound the length of the walk.
  int queries = 0;
};

bool FakeQuery(uintptr_t address, MemoryRegion* out, void* ctx) {
  FakeSpace* space = static_cast<FakeSpace*>(ctx);
  ++space->queries;
  for (const MemoryRegion& r : space->regions) {
    // Comparing the distance from the base avoids base + size, which overflows for the region at
    // the top of the address space. The first test must come first, or the unsigned subtraction
    // would wrap.
    if (address >= r.base && address - r.base < r.size) {
      *out = r;
      return true;
    }
  }
  return false;
}

TEST(ReadableBytes, WalksReadableRegionsOnly) {
  const uintptr_t top = ~uintptr_t{0};
  // A start inside a region counts only what is left of it: from 0x10800 to 0x12000 is 0x1800, and
  // the next region adds 0x1000, giving 0x2800. A region whose end would wrap adds nothing.
  struct Case {
    const char* what;
    std::vector<MemoryRegion> regions;
    uintptr_t start;
    size_t want;
  } cases[] = {
      {"one region", {{0x10000, 0x3000, true}}, 0x10000, 0x3000},
      {"committed pages then reserved ones",
       {{0x10000, 0x1000, true}, {0x11000, 0x2000, true}, {0x13000, 0x4000, false}},
       0x10000,
       0x3000},
      {"start inside a region", {{0x10000, 0x2000, true}, {0x12000, 0x1000, true}}, 0x10800, 0x2800},
      {"first page reserved only", {{0x10000, 0x1000, false}, {0x11000, 0x1000, true}}, 0x10000, 0},
      {"query fails after the first region", {{0x10000, 0x1000, true}}, 0x10000, 0x1000},
      {"nothing there", {}, 0x10000, 0},
      {"region that would wrap the address space", {{top - 0xFFF, 0x2000, true}}, top - 0xFFF, 0},
  };
  for (Case& c : cases) {
    FakeSpace space{c.regions};
    EXPECT_EQ(ReadableBytes(c.start, FakeQuery, &space), c.want) << c.what;
    // One query per region, plus a last one that finds nothing, is the most a walk may need; more
    // would mean it failed to move on.
    EXPECT_LE(space.queries, static_cast<int>(c.regions.size()) + 1) << c.what;
  }
}

}  // namespace
