/*
 * Advances a row's two moving widgets by one frame. The history scrolls by giving each column the
 * row and mark of its right neighbour and touches only dots that differ; the meter turns key-ons
 * and decay into line codes for DrawLines. Both find a key-on by comparing the record's count with
 * SeenKeyOnCount, which the history only reads and the meter then updates.
 */
#include "panels/meter_history.h"

#include <cstring>

#include "link/channel_record.h"
#include "panels/caches.h"
#include "panels/lines.h"

namespace {

constexpr int HistoryColumns = 17;
constexpr int Newest = HistoryEntries - 1;
constexpr int MeterLineCount = 32;
constexpr int PeakHoldFrames = 62;

// The meter's line colours as its line cache knows them.
constexpr uint8_t MeterLit = 1, MeterPeak = 2, MeterCleared = 3;

}  // namespace

void StepPitchHistory(const Surface& s, const RowPass& pass, ChannelRowCache& c, const uint8_t* rec, int note,
                      int pitch) {
  // Tested before the divider, so a key-on between two scroll steps stays marked until the next
  // step.
  if (RecordKeyOnCount(rec) != c.SeenKeyOnCount) c.HistoryMarks[Newest] = 1;
  if (pass.FrameCounter % static_cast<uint32_t>(pass.Timing->HistoryDivider) != 0) return;
  const Palette& p = *pass.Colours;
  const uint32_t erased = RoleColour(p, RoleBackground), keyOn = RoleColour(p, RoleHistoryKeyOn),
                 plain = RoleColour(p, RoleHistoryDot);

  // Nothing else of the frames draws on the history's dots.
  const Surface direct = SurfaceDirect(s);
  // High pitches lie at the top: 6143 gives row 0 and 0 gives row 31; -1 means no dot.
  c.HistoryRows[Newest] = note == 96 ? -1 : 31 - pitch / 192;
  for (int k = 0; k < HistoryColumns; ++k) {
    int32_t& row = c.HistoryRows[k];
    int32_t& mark = c.HistoryMarks[k];
    const int32_t nextRow = c.HistoryRows[k + 1];
    const int32_t nextMark = c.HistoryMarks[k + 1];
    if (row == nextRow && mark == nextMark) continue;
    const int x = c.RowX + 288 + 2 * k;
    // A dot drawn again on the same pixel needs no erasing first.
    if (row >= 0 && row != nextRow) SurfacePixel(direct, x, c.RowY + 1 + row, erased);
    if (nextRow >= 0) SurfacePixel(direct, x, c.RowY + 1 + nextRow, nextMark == 1 ? keyOn : plain);
    row = nextRow;
    mark = nextMark;
  }
  c.HistoryMarks[Newest] = 0;
}

void StepAttackMeter(const Surface& s, const RowPass& pass, int channel, ChannelRowCache& c, const uint8_t* rec) {
  RowLineCache& lines = CheckedLines(pass, channel);
  uint8_t wanted[MeterLineCount];
  bool changes = false;
  auto want = [&](int line, uint8_t code) {
    // The first change copies the codes now shown, so lines not asked for stay as they are.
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
        // The wait is looked up by the level just reached, so the decay rate can vary with height.
        c.MeterWait = pass.Timing->LevelDecaySteps[c.MeterLevel];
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
  if (!changes) return;
  const Palette& p = *pass.Colours;
  const uint32_t colours[4] = {0, RoleColour(p, RoleMeterLit), RoleColour(p, RoleMeterPeak), RoleColour(p, RoleIdle)};
  const LineLayout at{c.MeterX, c.MeterY + 62, 18, 1, 0, -2, colours};
  DrawLines(s, lines.Meter, wanted, MeterLineCount, at, &lines.MeterStepsKnown, &lines.MeterSteps);
}
