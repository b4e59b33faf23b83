/*
 * Scrolls a channel's pitch dots and runs its falling attack meter, keeping both states in
 * ChannelRowCache between frames. Both steps detect a key-on by comparing the record's count with
 * SeenKeyOnCount, which the meter step then updates, so the history step has to run first. History
 * dots are plotted directly, while the meter builds a set of wanted line codes and hands it to
 * DrawLines.
 */
#include "panels/meter_history.h"

#include <cstring>

#include "base/timing.h"
#include "link/channel_record.h"
#include "panels/caches.h"
#include "panels/lines.h"

namespace {

constexpr int HistoryColumns = 17;
constexpr int Newest = HistoryEntries - 1;
constexpr int MeterLineCount = 32;
constexpr int PeakHoldFrames = 62;
constexpr uint32_t LitLine = 0xC8C8C8;
constexpr uint32_t PeakLine = 0x5A5A5A;
constexpr uint32_t ClearedLine = 0x303030;
constexpr uint32_t KeyOnDot = 0xFFFFFF;
constexpr uint32_t PlainDot = 0x808080;
constexpr uint32_t ErasedDot = 0x000000;

// The meter's line colours as its line cache knows them.
constexpr uint8_t MeterLit = 1, MeterPeak = 2, MeterCleared = 3;
const uint32_t MeterColours[4] = {0, LitLine, PeakLine, ClearedLine};

LineLayout MeterLayout(const ChannelRowCache& c) { return LineLayout{c.MeterX, c.MeterY + 62, 18, 1, 0, -2, MeterColours}; }

}  // namespace

void StepPitchHistory(const Surface& s, int, ChannelRowCache& c, const uint8_t* rec, int note,
                      int pitch) {
  // Set on whichever frame the key-on arrives and held until the next scroll step, so a key-on
  // between two steps still shows.
  if (RecordKeyOnCount(rec) != c.SeenKeyOnCount) c.HistoryMarks[Newest] = 1;
  if (Display.FrameCounter % static_cast<uint32_t>(Timing.HistoryDivider) != 0) return;

  // Nothing else of the frames draws on the history's dots.
  const Surface direct = SurfaceDirect(s);
  // Pitch 0 gives row 31 and 6143 gives row 0; -1 leaves the column without a dot.
  c.HistoryRows[Newest] = note == 96 ? -1 : 31 - pitch / 192;
  // Ascending order shifts the entries left in place: entry k + 1 is read before its own turn
  // overwrites it.
  for (int k = 0; k < HistoryColumns; ++k) {
    int32_t& row = c.HistoryRows[k];
    int32_t& mark = c.HistoryMarks[k];
    const int32_t nextRow = c.HistoryRows[k + 1];
    const int32_t nextMark = c.HistoryMarks[k + 1];
    if (row == nextRow && mark == nextMark) continue;
    const int x = c.RowX + 288 + 2 * k;
    // A dot drawn again on the same pixel needs no erasing first.
    if (row >= 0 && row != nextRow) SurfacePixel(direct, x, c.RowY + 1 + row, ErasedDot);
    if (nextRow >= 0) SurfacePixel(direct, x, c.RowY + 1 + nextRow, nextMark == 1 ? KeyOnDot : PlainDot);
    row = nextRow;
    mark = nextMark;
  }
  c.HistoryMarks[Newest] = 0;
}

void StepAttackMeter(const Surface& s, int channel, ChannelRowCache& c, const uint8_t* rec) {
  RowLineCache& lines = Display.RowLines[channel];
  CheckRowLines();
  uint8_t wanted[MeterLineCount];
  bool changes = false;
  auto want = [&](int line, uint8_t code) {
    if (!changes) std::memcpy(wanted, lines.Meter, sizeof wanted);
    changes = true;
    wanted[line] = code;
  };
  const int keyOns = RecordKeyOnCount(rec);
  if (keyOns != c.SeenKeyOnCount) {
    c.SeenKeyOnCount = keyOns;
    const int h = (RecordVolume(rec) / 4) % MeterLineCount;
    c.MeterLevel = c.MeterPeak = h;
    c.PeakHold = PeakHoldFrames;
    c.MeterWait = 1;
    for (int j = 0; j < MeterLineCount; ++j) want(j, j < h ? MeterLit : j == h ? MeterPeak : MeterCleared);
  } else {
    if (c.MeterLevel > 0) {
      if (c.MeterWait > 0) {
        --c.MeterWait;
      } else {
        --c.MeterLevel;
        // The wait depends on the level just reached, so the fall can change speed on its way
        // down.
        c.MeterWait = Timing.LevelDecaySteps[c.MeterLevel];
        want(c.MeterLevel, MeterCleared);
      }
    }
    if (c.MeterPeak > 0) {
      if (c.PeakHold > 0) {
        --c.PeakHold;
      } else {
        want(c.MeterPeak, MeterCleared);
        c.MeterPeak = 0;
      }
    }
  }
  if (changes) DrawLines(s, lines.Meter, wanted, MeterLineCount, MeterLayout(c), &lines.MeterStepsKnown, &lines.MeterSteps);
}
