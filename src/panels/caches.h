// Drawing caches of the channel rows and the status panel: the last value each
// widget drew, plus the running state of the attack meter and pitch history.
#pragma once
#include <atomic>
#include <cstdint>

#include "link/work_area.h"

constexpr int HistoryEntries = 18;  // 17 columns plus the newest value

struct ChannelRowCache {
  int32_t ForceRedraw;
  int32_t RowX, RowY;
  int32_t MeterX, MeterY;
  int32_t ShownChannelNo;
  int32_t ShownMask;
  int32_t ShownKind;
  int32_t SeenKeyOnCount;
  int32_t ShownNote;
  int32_t ShownInUse;
  int32_t BarLength;
  int32_t BarTip;
  int32_t KeyBoxState;
  int32_t PitchMarkerPos;
  int32_t ShownTone;
  int32_t ShownVolume;
  int32_t ShownDetune;
  int32_t ShownPanPos;
  int32_t ShownEffectSummary;
  int32_t KnobFrame;
  int32_t MeterLevel;
  int32_t MeterWait;
  int32_t MeterPeak;
  int32_t PeakHold;
  int32_t HistoryRows[HistoryEntries];
  int32_t HistoryMarks[HistoryEntries];
};

struct StatusPanelCache {
  int32_t ShownMinutes, ShownSeconds, ShownHundredths;
  int32_t TimeSeparatorsPending;
  int32_t ShownClockHigh, ShownClockMid, ShownClockLow;
  int32_t ShownTempo;
  int32_t ShownLoopCount;
  int32_t ShownFmCount, ShownSsgCount, ShownPcmCount;
  int32_t CountSeparatorsPending;
  int32_t ShownProgressStep;
  int32_t ShownPercent;
  int32_t LoopLampLit;
  int32_t VersionTextPending;
};

// What each line of a row's level bar and attack meter last got from the
// frames (0: not known), so that only the lines that change are drawn: a
// level bar growing by one line then costs one line, not all of them. It
// holds only while nothing else draws on the window: a change of
// WindowDrawnElsewhere (a repaint, a cache reset) makes every line unknown.
// Nothing else of the frames draws on these lines, so they go straight to
// the surface below the window's mirror.
struct RowLineCache {
  uint8_t Bar[64];
  uint8_t Meter[32];
  // The one colour the steps between the lines show (the painted
  // background), once asked: 0 not yet, 1 known, 2 not one known colour.
  uint8_t BarStepsKnown, MeterStepsKnown;
  uint32_t BarSteps, MeterSteps;
};

// The level bars' and meters' line caches of every row, and when they were
// last checked against WindowDrawnElsewhere.
struct RowLineCaches {
  RowLineCache Rows[64];
  uint32_t Seen;
};

// The status panel's cache and the animation, which lives for the whole run.
struct StatusPanelState {
  StatusPanelCache Cache;
  int32_t AnimationFrame;
  int32_t PendingAnimationFrame = -1;
  int32_t AnimationCountdown = 1;
};

// The display's running state: what the frames last drew and the widgets'
// running values. Written by the display thread's frames; the main thread
// only bumps WindowDrawnElsewhere and asks for a reset, and lays the rows out
// while the display thread is stopped.
struct DisplayState {
  ChannelRowCache RowCaches[64];  // one per channel slot
  RowLineCaches RowLines;
  StatusPanelState Panel;
  // Channels sounding a note in this frame, indexed by kind 1..3 (0 unused).
  int32_t SoundingCounts[4];
  // Frames drawn since start; never reset.
  uint32_t FrameCounter;
  // Bumped whenever something besides the frames is about to draw on the
  // window (the background, a paint): whatever a surface remembers of the
  // window's pixels is then no longer to be trusted.
  std::atomic<uint32_t> WindowDrawnElsewhere{0};
  // Set by the main thread's paint handling, taken by the next frame, so the
  // caches are never reset halfway through a frame.
  std::atomic<bool> ResetRequested{false};
};

// Program-start values of all of `d` (the row origins included: lay the
// rows out afterwards).
void StartDisplayState(DisplayState* d);
// Every widget of the first `units` units' rows and the status panel redraws
// in the next frame; the running values stay.
void ResetDisplayCaches(DisplayState* d, int32_t units);
// Forgets every line if something else drew on the window since the lines
// were last checked; the frames check before they draw lines.
void CheckRowLines(RowLineCaches* lines, const std::atomic<uint32_t>& drawnElsewhere);
void ForgetRowLines(RowLineCaches* lines, const std::atomic<uint32_t>& drawnElsewhere);

// The first snapshot of a run: the key-ons it already shows are not new.
void PrimeSeenKeyOnCounts(DisplayState* d, const WorkSnapshot& from);

inline void NoteWindowDrawnElsewhere(DisplayState* d) {
  d->WindowDrawnElsewhere.fetch_add(1, std::memory_order_acq_rel);
}
