#include "link/snapshot.h"

#include <cstring>

#include "link/channel_record.h"
#include "link/work_area.h"

namespace {

// True when [offset, offset + length) lies inside the first `readable` bytes;
// written so that no sum can wrap.
bool Inside(size_t readable, uint32_t offset, size_t length) {
  return offset <= readable && length <= readable - offset;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void CopyWorkArea(WorkSnapshot* into, const uint8_t* view, size_t readable, uint32_t recordsOffset, int units) {
  if (view == nullptr) return;
  WorkSnapshot& to = *into;
  if (units < 0) units = 0;
  int slots = units * 16;
  if (slots > MaxChannels) slots = MaxChannels;

  // Whole records only: a record cut by the end of the view would mix the
  // player's bytes with stale ones.
  if (recordsOffset <= readable) {
    const size_t fit = (readable - recordsOffset) / ChannelRecordSize;
    const size_t count = fit < static_cast<size_t>(slots) ? fit : static_cast<size_t>(slots);
    std::memcpy(to.Records, view + recordsOffset, count * ChannelRecordSize);
  }
  if (Inside(readable, 0, WorkHeaderSize)) {
    for (int w = 0; w < 8; ++w) to.Header[w] = Le32(view + 4 * w);
  }
  if (Inside(readable, KindArrayOffset, ChannelArraySize))
    std::memcpy(to.KindArray, view + KindArrayOffset, ChannelArraySize);
  if (Inside(readable, ChannelNoArrayOffset, ChannelArraySize))
    std::memcpy(to.ChannelNoArray, view + ChannelNoArrayOffset, ChannelArraySize);
  if (Inside(readable, MaskArrayOffset, ChannelArraySize))
    std::memcpy(to.MaskArray, view + MaskArrayOffset, ChannelArraySize);
}

size_t ReadableBytes(uintptr_t start, RegionQuery query, void* ctx) {
  size_t total = 0;
  uintptr_t at = start;
  MemoryRegion region;
  while (query(at, &region, ctx) && region.readable) {
    if (at < region.base || region.size == 0) break;
    const uintptr_t end = region.base + region.size;
    if (end <= at) break;  // wrapped or not past `at`: stop rather than loop
    total += end - at;
    at = end;
  }
  return total;
}
