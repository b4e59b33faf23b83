// Drawing caches of the channel rows and the status panel: the last value each
// widget drew, plus the running state of the attack meter and pitch history.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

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
extern RowLineCache RowLines[64];
// Forgets every line if something else drew on the window since the lines
// were last checked; the frames check before they draw lines.
void CheckRowLines();
void ForgetRowLines();

// Where a widget's lines lie: line j is the w x h box at (x + j dx, y + j dy),
// with a one-pixel step between neighbours; `colours` maps the cache's codes.
struct LineLayout {
  int x, y, w, h, dx, dy;
  const uint32_t* colours;  // [code], code 1..3
};
// Brings the lines from what `shown` says they show to `wanted` (codes; 0
// leaves a line as it is), drawing only the lines that change: a run of
// lines of one colour, with the steps between them of one known colour, as
// one striped fill where `s` offers them. `shown` becomes `wanted`.
void DrawLines(const Surface& s, uint8_t* shown, const uint8_t* wanted, int count, const LineLayout& at,
               uint8_t* stepsKnown, uint32_t* steps);

// One cache per channel slot; all zero at program start.
extern ChannelRowCache RowCaches[64];
extern StatusPanelCache PanelCache;

// Animation state of the status panel (lives for the whole run).
extern int32_t AnimationFrame;
extern int32_t PendingAnimationFrame;
extern int32_t AnimationCountdown;

// Channels sounding a note in this frame, indexed by kind 1..3 (0 unused).
extern int32_t SoundingCounts[4];
