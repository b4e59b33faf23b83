/*
 * Resets what the display remembers at different depths: everything for a new run, all widgets for
 * a full redraw, or just the bar and meter lines. ResetDisplayCaches gets its redraw by setting
 * flags and putting placeholders such as -1 into the remembered values; meter levels, pitch
 * history and seen key-on counts are left alone.
 */
#include "panels/caches.h"

#include <cstring>

#include "base/geometry.h"
#include "link/channel_record.h"
#include "panels/layout.h"

DisplayState Display;

void StartDisplayState() {
  DisplayState& d = Display;
  std::memset(d.RowCaches, 0, sizeof d.RowCaches);
  std::memset(&d.PanelCache, 0, sizeof d.PanelCache);
  std::memset(d.SoundingCounts, 0, sizeof d.SoundingCounts);
  d.AnimationFrame = 0;
  d.PendingAnimationFrame = -1;
  d.AnimationCountdown = 1;
  d.FrameCounter = 0;
  d.ResetRequested.store(false);
  ForgetRowLines();
}

void ForgetRowLines() {
  std::memset(Display.RowLines, 0, sizeof Display.RowLines);
  // Loading the count after the clear loses nothing: a bump that arrives in between finds the
  // lines already unknown.
  Display.RowLinesSeen = Display.WindowDrawnElsewhere.load(std::memory_order_acquire);
}

void CheckRowLines() {
  if (Display.WindowDrawnElsewhere.load(std::memory_order_acquire) != Display.RowLinesSeen) ForgetRowLines();
}

void PrimeSeenKeyOnCounts(const WorkSnapshot& from) {
  for (int slot = 0; slot < MaxChannels; ++slot)
    Display.RowCaches[slot].SeenKeyOnCount = RecordKeyOnCount(from.Records + ChannelRecordSize * slot);
}

void ResetDisplayCaches() {
  ForgetRowLines();
  const int32_t channels = RowsPerUnit * Layout.UnitCount.load();
  // Only the rows of units in force are reset, and the second bound keeps the index inside the 64
  // caches.
  for (int i = 0; i < channels && i < MaxChannels; ++i) {
    ChannelRowCache& c = Display.RowCaches[i];
    c.ForceRedraw = 1;
    c.ShownMask = 0;
    c.ShownInUse = 0;
    c.ShownNote = 97;
    c.KeyBoxState = 0;
    c.BarLength = 0;
    c.BarTip = 0;
    c.ShownTone = -1;
    c.ShownVolume = -1;
    c.ShownDetune = 0x100000;
    c.ShownPanPos = 256;
    c.ShownEffectSummary = -1;
    c.KnobFrame = 0;
  }
  StatusPanelCache& p = Display.PanelCache;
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
  // Queues the frame the animation has already reached, so a redraw does not restart it.
  Display.PendingAnimationFrame = Display.AnimationFrame;
}
