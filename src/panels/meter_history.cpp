#include "panels/meter_history.h"

#include "engine/frame.h"
#include "engine/timing.h"
#include "link/channel_record.h"

namespace {

constexpr int HistoryColumns = 17;
constexpr int Newest = HistoryEntries - 1;
constexpr int MeterLines = 32;
constexpr int PeakHoldFrames = 62;
constexpr uint32_t LitLine = 0xC8C8C8;
constexpr uint32_t PeakLine = 0x5A5A5A;
constexpr uint32_t ClearedLine = 0x303030;
constexpr uint32_t KeyOnDot = 0xFFFFFF;
constexpr uint32_t PlainDot = 0x808080;
constexpr uint32_t ErasedDot = 0x000000;

void FillMeterLine(const Surface& s, const ChannelRowCache& c, uint8_t* shown, int line, uint32_t colour) {
  // The meter's line colours as its line cache knows them.
  const uint8_t code = colour == LitLine ? 1 : colour == PeakLine ? 2 : 3;
  if (LineChanges(shown[line], code)) SurfaceFill(s, c.MeterX, c.MeterY + 62 - 2 * line, 18, 1, colour);
}

}  // namespace

void StepPitchHistory(const Surface& s, int, ChannelRowCache& c, const uint8_t* rec, int note,
                      int pitch) {
  if (RecordKeyOnCount(rec) != c.SeenKeyOnCount) c.HistoryMarks[Newest] = 1;
  if (FrameCounter % static_cast<uint32_t>(HistoryDivider) != 0) return;

  c.HistoryRows[Newest] = note == 96 ? -1 : 31 - pitch / 192;
  for (int k = 0; k < HistoryColumns; ++k) {
    int32_t& row = c.HistoryRows[k];
    int32_t& mark = c.HistoryMarks[k];
    const int32_t nextRow = c.HistoryRows[k + 1];
    const int32_t nextMark = c.HistoryMarks[k + 1];
    if (row == nextRow && mark == nextMark) continue;
    const int x = c.RowX + 288 + 2 * k;
    if (row >= 0) SurfacePixel(s, x, c.RowY + 1 + row, ErasedDot);
    if (nextRow >= 0) SurfacePixel(s, x, c.RowY + 1 + nextRow, nextMark == 1 ? KeyOnDot : PlainDot);
    row = nextRow;
    mark = nextMark;
  }
  c.HistoryMarks[Newest] = 0;
}

void StepAttackMeter(const Surface& s, int channel, ChannelRowCache& c, const uint8_t* rec) {
  uint8_t* shown = RowLines[channel].Meter;
  CheckRowLines();
  const int keyOns = RecordKeyOnCount(rec);
  if (keyOns != c.SeenKeyOnCount) {
    c.SeenKeyOnCount = keyOns;
    const int h = (RecordVolume(rec) / 4) % MeterLines;
    c.MeterLevel = c.MeterPeak = h;
    c.PeakHold = PeakHoldFrames;
    c.MeterWait = 1;
    for (int j = 0; j < h; ++j) FillMeterLine(s, c, shown, j, LitLine);
    FillMeterLine(s, c, shown, h, PeakLine);
    for (int j = h + 1; j < MeterLines; ++j) FillMeterLine(s, c, shown, j, ClearedLine);
    return;
  }
  if (c.MeterLevel > 0) {
    if (c.MeterWait > 0) {
      --c.MeterWait;
    } else {
      --c.MeterLevel;
      c.MeterWait = LevelDecaySteps[c.MeterLevel];
      FillMeterLine(s, c, shown, c.MeterLevel, ClearedLine);
    }
  }
  if (c.MeterPeak > 0) {
    if (c.PeakHold > 0) {
      --c.PeakHold;
    } else {
      FillMeterLine(s, c, shown, c.MeterPeak, ClearedLine);
      c.MeterPeak = 0;
    }
  }
}
