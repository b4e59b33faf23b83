// What happens every refresh tick, on the multimedia timer's thread.
#include <windows.h>
#include <mmsystem.h>

#include "engine/refresh_win32.h"
#include "link/snapshot_ring.h"
#include "link/snapshot_win32.h"
#include "link/work_area.h"
#include "panels/caches.h"
#include "panels/layout.h"
#include "record/record_win32.h"

namespace {

// The timer thread's own count; one timer thread runs every tick.
struct TickState {
  uint32_t TickNumber = 0;        // ticks since start
  bool FirstSnapshotPending = true;  // until the first tick that maps the area
};
TickState Tick;

}  // namespace

void CALLBACK SnapshotTick(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  const int units = Layout.UnitCount.load();

  // 1. The player's area into Snapshot, under its mutex.
  const WorkAreaLock lock = LockWorkArea();
  const bool mapped = CopyMappedWorkArea(units);
  UnlockWorkArea(lock);

  // 2. The first snapshot's key-ons are old news, not attacks.
  if (mapped && Tick.FirstSnapshotPending) {
    PrimeSeenKeyOnCounts(Snapshot);
    Tick.FirstSnapshotPending = false;
  }

  // 3. Every tick, mapped or not, to the running recording: the display
  // draws from this snapshot either way.
  RecordTick(Tick.TickNumber++, Snapshot, units);

  // 4. The delay ring: one entry per period of the running timer, from the
  // first snapshot the key-on counts were primed with; a replaced timer's
  // last ticks would crowd the ring and shorten the delay.
  const bool current = timerId == Refresh.RefreshTimerId.load();
  if (current && !Tick.FirstSnapshotPending) RecordSnapshot(timeGetTime());

  // 5. Wake the display thread for a frame.
  if (current && Refresh.DisplayThreadActive.load() != 0) SetEvent(Refresh.RefreshEvent.load());
}
