// A recording as a CSV table: a line per channel per tick on which anything
// its row shows changed, with the tick that recorded it and the frame that
// first showed it. Takes the recorded ticks in file order, as the reader
// hands them on.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "link/row_view.h"
#include "link/work_area.h"

// What a row shows of one channel, as the CSV has it.
struct ExportRow {
  bool shown = false;  // the channel had a row at that tick
  int kind = 0;        // KindArray mod 4
  int number = 0;      // ChannelNoArray
  int noteIndex = 97;  // 0..95, 96 rest, 97 not in use
  int tone = -1, volume = -1;  // -1: blanks (not in use)
  int detune = 0;      // as shown; unused when not in use
  int pan = 0;         // the Pan byte
  char effects[6] = "";
  int keyOnCount = 0;
  bool masked = false;
  bool operator==(const ExportRow& o) const;
};

// The note name as the row prints it: "o5C+", "R" for a rest, "" for none.
std::string ExportNoteName(const RowView& v);

struct CsvExport {
  std::string text;
  bool any = false;
  uint32_t firstTick = 0, firstClock = 0;
  uint32_t delayTicks = 0;  // the display delay the window drew with
  uint32_t seen = 0;        // ticks taken
  // The lines of the ticks the window has not drawn yet, oldest first, each
  // waiting for the frame that first shows it.
  std::deque<std::string> waiting;
  ExportRow last[MaxChannels];
};
// `delayTicks`: the recording's display delay (its header's), by which its
// frames show each tick's state later.
void CsvBegin(CsvExport* e, uint32_t delayTicks = 0);
void CsvTick(CsvExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);
// After the last tick: the lines no frame showed (the recording ended
// within the delay after them) get an empty frame.
void CsvFinish(CsvExport* e);
