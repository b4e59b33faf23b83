/*
 * Sets up and invalidates the values that the frames compare against to decide what to draw.
 * StartDisplayState clears them for a new run, while ResetDisplayCaches marks them stale and keeps
 * running values such as MeterLevel. The line caches are tied to the WindowDrawnElsewhere counter
 * and are dropped when it differs from the value they last saw.
 */
#include "panels/caches.h"

#include <cstring>

#include "base/geometry.h"
#include "link/channel_record.h"

void StartDisplayState(DisplayState* d) {
  std::memset(d->RowCaches, 0, sizeof d->RowCaches);
  std::memset(&d->Panel.Cache, 0, sizeof d->Panel.Cache);
  std::memset(d->SoundingCounts, 0, sizeof d->SoundingCounts);
  d->Panel.AnimationFrame = 0;
  d->Panel.PendingAnimationFrame = -1;
  d->Panel.AnimationCountdown = 1;
  d->FrameCounter = 0;
  d->ResetRequested.store(false);
  ForgetRowLines(&d->RowLines, d->WindowDrawnElsewhere);
}

void ForgetRowLines(RowLineCaches* lines, const std::atomic<uint32_t>& drawnElsewhere) {
  std::memset(lines->Rows, 0, sizeof lines->Rows);
  // Remembering the present count lets CheckRowLines keep the lines until the next bump.
  lines->Seen = drawnElsewhere.load(std::memory_order_acquire);
}

void CheckRowLines(RowLineCaches* lines, const std::atomic<uint32_t>& drawnElsewhere) {
  if (drawnElsewhere.load(std::memory_order_acquire) != lines->Seen) ForgetRowLines(lines, drawnElsewhere);
}

void PrimeSeenKeyOnCounts(DisplayState* d, const WorkSnapshot& from) {
  // Goes over every slot, laid out or not, so a slot that is laid out later does not start from a
  // zero count.
  for (int slot = 0; slot < MaxChannels; ++slot)
    d->RowCaches[slot].SeenKeyOnCount = RecordKeyOnCount(SnapshotRecord(from, slot));
}

void ResetDisplayCaches(DisplayState* d, int32_t units) {
  ForgetRowLines(&d->RowLines, d->WindowDrawnElsewhere);
  const int32_t channels = RowsPerUnit * units;
  for (int i = 0; i < channels && i < MaxChannels; ++i) {
    ChannelRowCache& c = d->RowCaches[i];
    c.ForceRedraw = 1;
    c.ShownMask = 0;
    c.ShownInUse = 0;
    c.ShownNote = 97;
    c.KeyBoxState = 0;
    c.BarLength = 0;
    c.BarTip = 0;
    c.ShownTone = -1;
    c.ShownVolume = -1;
    c.ShownDetune = 1 << 20;  // beyond any detune a row shows
    c.ShownPanPos = 256;
    c.ShownEffectSummary = -1;
    c.KnobFrame = 0;
  }
  StatusPanelCache& p = d->Panel.Cache;
  p.ShownMinutes = p.ShownSeconds = p.ShownHundredths = -1;
  p.ShownClockHigh = p.ShownClockMid = p.ShownClockLow = -1;
  p.ShownTempo = -1;
  p.ShownLoopCount = -1;
  p.ShownFmCount = p.ShownSsgCount = p.ShownPcmCount = -1;
  p.ShownProgressStep = -1;
  p.ShownPercent = -1;
  p.TimeSeparatorsPending = 1;
  p.CountSeparatorsPending = 1;
  p.VersionTextPending = 1;
  p.LoopLampLit = 0;
  // Asks for the current animation frame to be drawn again without moving the animation on; -1 is
  // the value with nothing pending.
  d->Panel.PendingAnimationFrame = d->Panel.AnimationFrame;
}
