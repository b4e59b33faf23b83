// Exports of a recording as music data: a Standard MIDI File of the notes
// the display saw, and a CSV table of every change of a row. Both take the
// recorded ticks in file order, as the reader hands them on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/work_area.h"

// What a row shows of one channel, as the CSV has it.
struct ExportRow {
  bool shown = false;  // the channel had a row at that tick
  int kind = 0;        // KindArray mod 4
  int number = 0;      // ChannelNoArray
  int key = -1;        // the lit key 0..95, -1 none
  int noteIndex = 97;  // 0..95, 96 rest, 97 not in use
  int tone = -1, volume = -1;  // -1: blanks (not in use)
  int detune = 0;      // clamped to +-9999 as shown; unused when not in use
  int pan = 0;         // the Pan byte
  char effects[6] = "";
  int keyOnCount = 0;
  bool masked = false;
  bool operator==(const ExportRow& o) const;
};

// The row's text for a channel kind ("FM"); "-" for no sound source.
const char* ExportKindLabel(int kind);
// "FM 1", "SSG 2", "PCM 1" (no number when it is 0).
std::string ExportChannelName(int kind, int number);
// The note name as the row prints it: "o5C+", "R" for a rest, "" for none.
std::string ExportNoteName(int noteIndex);
ExportRow ExportRowOf(const WorkSnapshot& s, int channel);

struct CsvExport {
  std::string text;
  bool any = false;
  uint32_t firstTick = 0, firstClock = 0;
  ExportRow last[MaxChannels];
};
void CsvBegin(CsvExport* e);
void CsvTick(CsvExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);

// MIDI: one track per channel that sounded, notes at the player's play time.
constexpr int MidiDivision = 480;  // ticks a beat
constexpr int MidiKeyOffset = 24;  // key 0 (o1C) is MIDI note 24, as the simulated player maps it

struct MidiExport {
  struct Event {
    double ms;        // on the export's time line
    uint32_t order;   // keeps events of one time in the order they came
    uint8_t bytes[3];
    uint8_t size;
  };
  struct Track {
    bool used = false;
    std::string name;
    int midiChannel = 0;
    int key = -1;     // the sounding note, -1 none
    int program = -1, pan = -1;
    std::vector<Event> events;
  };
  Track tracks[MaxChannels];
  struct TempoPoint {
    double ms;
    uint32_t usPerBeat;
  };
  std::vector<TempoPoint> tempo;
  bool any = false;
  double lineMs = 0;          // export time of the previous tick
  uint32_t lastPlay = 0, lastClock = 0;
  double offset = 0;          // export time minus play time
  int lastUnits = 0;
  uint8_t lastCount[MaxChannels] = {};
  int8_t lastKey[MaxChannels] = {};  // the lit key at the previous tick, -1 none
  uint32_t order = 0;
  int tracksUsed = 0, melodic = 0;
};
void MidiBegin(MidiExport* e);
void MidiTick(MidiExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);
// Ends the notes still sounding and builds the file (format 1).
std::vector<uint8_t> MidiFinish(MidiExport* e);
