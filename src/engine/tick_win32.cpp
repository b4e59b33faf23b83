// What happens every refresh tick, on the multimedia timer's thread.
#include <windows.h>
#include <mmsystem.h>

#include "engine/refresh_win32.h"
#include "link/snapshot_ring.h"
#include "link/snapshot_win32.h"
#include "panels/caches.h"
#include "record/record_win32.h"

void CALLBACK SnapshotTick(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  RefreshEngine& e = *reinterpret_cast<RefreshEngine*>(user);
  DisplayRun& run = *e.Run;
  const int units = run.Layout.UnitCount.load();

  // 1. The player's area into the run's snapshot, under its mutex.
  const WorkAreaLock lock = LockWorkArea();
  const bool mapped = CopyMappedWorkArea(*e.Area, units, &run.Snapshot);
  UnlockWorkArea(lock);

  // 2. The first snapshot's key-ons are old news, not attacks.
  if (mapped && e.FirstSnapshotPending) {
    PrimeSeenKeyOnCounts(&run.Display, run.Snapshot);
    e.FirstSnapshotPending = false;
  }

  // 3. Every tick, mapped or not, to the running recording: the display
  // draws from this snapshot either way.
  RecordTick(e.Recording, e.TickNumber++, run.Snapshot, units);

  // 4. The delay ring: one entry per period of the running timer, from the
  // first snapshot the key-on counts were primed with; a replaced timer's
  // last ticks would crowd the ring and shorten the delay.
  const bool current = timerId == e.RefreshTimerId.load();
  if (current && !e.FirstSnapshotPending) RecordSnapshot(&run.Ring, run.Snapshot, timeGetTime());

  // 5. Wake the display thread for a frame.
  if (current && e.DisplayThreadActive.load() != 0) SetEvent(e.RefreshEvent.load());
}
