// Bounded copy of the player's shared work area into the WorkSnapshot. The
// player is outside this program: its view may be shorter than its layout
// claims, so every part is checked against the readable bytes first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/work_area.h"

// Copies from the first `readable` bytes of `view` into `into`:
// the header and each array only when it lies wholly inside; of the records
// of slots 0 .. units*16-1 at `recordsOffset`, every whole record that lies
// inside. Whatever is not copied keeps its previous contents.
void CopyWorkArea(WorkSnapshot* into, const uint8_t* view, size_t readable, uint32_t recordsOffset, int units);

// One region of the address space as the platform reports it.
struct MemoryRegion {
  uintptr_t base;
  size_t size;
  bool readable;  // committed, readable, and part of the view's own allocation
};
// Fills `out` for the region holding `address`; false if the query failed.
typedef bool (*RegionQuery)(uintptr_t address, MemoryRegion* out, void* ctx);

// Readable bytes from `start` on: walks the regions until one is not
// readable (a player may reserve a mapping without committing all of it).
size_t ReadableBytes(uintptr_t start, RegionQuery query, void* ctx);
