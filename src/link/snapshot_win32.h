// The player's shared work area on Win32: opened once at start-up, mapped
// afresh by every refresh tick, under the player's mutex.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "link/work_area.h"

// The mapping, opened at start-up and closed at the end; the ticks map it
// in between.
struct WorkArea {
  HANDLE Mapping = nullptr;
  uint32_t RecordsOffset = 0;  // where the player said the records lie
};

// Opens "KELTRA_PUBLIC_WORK" read-only; false if it cannot.
bool OpenWorkArea(WorkArea* area, uint32_t recordsOffset);
// Closes it; call only after the timer and the display thread stopped.
void CloseWorkArea(WorkArea* area);

// The player's mutex as one tick holds it. A tick goes on without the lock:
// a player that holds its mutex too long costs at most 10 ms, never the
// snapshot.
struct WorkAreaLock {
  HANDLE mutex;
  DWORD wait;
};
WorkAreaLock LockWorkArea();
void UnlockWorkArea(WorkAreaLock lock);

// Maps the area and copies it into `into` (records of `units` units at the
// player's RecordsOffset); false when it could not be mapped.
bool CopyMappedWorkArea(const WorkArea& area, int units, WorkSnapshot* into);

// Readable bytes of the view that starts at `view` (committed, readable
// pages of its own allocation only).
size_t ReadableViewBytes(const void* view);
