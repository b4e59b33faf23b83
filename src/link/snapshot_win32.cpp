#include "link/snapshot_win32.h"

#include <mmsystem.h>

#include "app/shell_state.h"
#include "app/shell_win32.h"
#include "engine/refresh_win32.h"
#include "link/command_channel.h"
#include "link/snapshot.h"
#include "link/snapshot_ring.h"
#include "link/work_area.h"
#include "record/record_win32.h"

HANDLE WorkMapping = nullptr;

namespace {

// Ticks since start, counted by the timer thread alone.
uint32_t TickNumber = 0;

bool ReadableProtection(DWORD protect) {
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
  out->readable = info.State == MEM_COMMIT && ReadableProtection(info.Protect) &&
                  info.AllocationBase == view->allocation;
  return true;
}

}  // namespace

size_t ReadableViewBytes(const void* view) {
  ViewQuery query{view};
  return ReadableBytes(reinterpret_cast<uintptr_t>(view), QueryRegion, &query);
}

bool OpenWorkArea() {
  WorkMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, KELTRA_WORK_NAME);
  return WorkMapping != nullptr;
}

void CloseWorkArea() {
  if (WorkMapping != nullptr) CloseHandle(WorkMapping);
  WorkMapping = nullptr;
}

void CALLBACK SnapshotTick(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  // The tick goes on without the lock: a player that holds its mutex too
  // long costs at most 10 ms, never the snapshot. Waiting and releasing is
  // all it needs; a player of another user or integrity level may grant no more.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, KELTRA_WORK_MUTEX_NAME);
  DWORD wait = WAIT_FAILED;
  if (mutex != nullptr) wait = WaitForSingleObject(mutex, 10);

  const int units = UnitCount.load();
  const void* view = MapViewOfFile(WorkMapping, FILE_MAP_READ, 0, 0, 0);
  if (view != nullptr) {
    CopyWorkArea(static_cast<const uint8_t*>(view), ReadableViewBytes(view), RecordsOffset, units);
    UnmapViewOfFile(view);
    PrimeSeenKeyOnCounts();
  }

  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
  if (mutex != nullptr) CloseHandle(mutex);
  // Every tick, mapped or not: the display draws from this snapshot either way.
  RecordTick(TickNumber++, Snapshot, units);

  // One entry per period of the running timer, from the first snapshot the
  // key-on counts were primed with; a replaced timer's last ticks would
  // crowd the ring and shorten the delay.
  if (timerId == RefreshTimerId.load() && !FirstSnapshotPending) RecordSnapshot(timeGetTime());

  if (timerId == RefreshTimerId.load() && DisplayThreadActive.load() != 0) SetEvent(RefreshEvent.load());
}
