/*
 * Copies the player's shared work area into a private snapshot. OpenWorkArea keeps one mapping
 * handle; CopyMappedWorkArea maps a view from it on each call, measures how much of it can be read
 * and unmaps it before returning, so no view outlives the call. LockWorkArea and UnlockWorkArea
 * form a pair, and the unlock goes by the wait result that the lock carries.
 */
#include "link/snapshot_win32.h"

#include "link/snapshot.h"
#include "link/work_area.h"

namespace {

bool ReadableProtection(DWORD protect) {
  // PAGE_GUARD is a modifier on top of the base protection, so it is tested before the low byte is
  // taken: PAGE_READWRITE | PAGE_GUARD is 0x104, and its low byte alone would pass as readable.
  if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  const DWORD base = protect & 0xFF;
  return base == PAGE_READONLY || base == PAGE_READWRITE || base == PAGE_WRITECOPY ||
         base == PAGE_EXECUTE_READ || base == PAGE_EXECUTE_READWRITE || base == PAGE_EXECUTE_WRITECOPY;
}

struct ViewQuery {
  const void* allocation;
};

bool QueryRegion(uintptr_t address, MemoryRegion* out, void* ctx) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) != sizeof info) return false;
  const ViewQuery* view = static_cast<const ViewQuery*>(ctx);
  out->base = reinterpret_cast<uintptr_t>(info.BaseAddress);
  out->size = info.RegionSize;
  // Memory right behind the view may be readable too, but it belongs to another allocation and
  // must not count.
  out->readable = info.State == MEM_COMMIT && ReadableProtection(info.Protect) &&
                  info.AllocationBase == view->allocation;
  return true;
}

}  // namespace

size_t ReadableViewBytes(const void* view) {
  ViewQuery query{view};
  return ReadableBytes(reinterpret_cast<uintptr_t>(view), QueryRegion, &query);
}

bool OpenWorkArea(WorkArea* area, uint32_t recordsOffset) {
  area->Mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, KELTRA_WORK_NAME);
  area->RecordsOffset = recordsOffset;
  return area->Mapping != nullptr;
}

void CloseWorkArea(WorkArea* area) {
  if (area->Mapping != nullptr) CloseHandle(area->Mapping);
  area->Mapping = nullptr;
}

WorkAreaLock LockWorkArea() {
  // Waiting and releasing is all it needs; a player of another user or
  // integrity level may grant no more.
  WorkAreaLock lock{OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, KELTRA_WORK_MUTEX_NAME), WAIT_FAILED};
  if (lock.mutex != nullptr) lock.wait = WaitForSingleObject(lock.mutex, 10);
  return lock;
}

void UnlockWorkArea(WorkAreaLock lock) {
  // An abandoned mutex is owned after the wait as well, so it is released too. After a timeout
  // this thread does not own it and only closes the handle.
  if (lock.wait == WAIT_OBJECT_0 || lock.wait == WAIT_ABANDONED) ReleaseMutex(lock.mutex);
  if (lock.mutex != nullptr) CloseHandle(lock.mutex);
}

bool CopyMappedWorkArea(const WorkArea& area, int units, WorkSnapshot* into) {
  // A length of 0 maps everything up to the end of the mapping, whatever its size.
  const void* view = MapViewOfFile(area.Mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return false;
  CopyWorkArea(into, static_cast<const uint8_t*>(view), ReadableViewBytes(view), area.RecordsOffset, units);
  UnmapViewOfFile(view);
  return true;
}
