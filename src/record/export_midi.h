// A recording as a Standard MIDI File (format 1): a track per row that
// sounded, a note for each key-on the display saw, at the player's play
// time. Takes the recorded ticks in file order, as the reader hands them on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/work_area.h"

constexpr int MidiDivision = 480;   // ticks a beat
constexpr int MidiKeyOffset = 24;   // key 0 (o1C) is MIDI note 24, as the simulated player maps it
constexpr int MidiDrumChannel = 9;  // channel 10: PCM rows, and nothing else
// The bend ranges a channel is given, in semitones: the smallest that holds
// every bend of its notes. 96 holds any pitch the row can show from any key.
constexpr int MidiBendRanges[] = {2, 12, 24, 48, 96};

// "FM 1", "SSG 2", "PCM 1" (no number when it is 0), "Channel 1" for a row
// without a sound source.
std::string ExportChannelName(int kind, int number);

struct MidiExport {
  struct Change {
    double ms;
    int value;
  };
  // One key-on as the display saw it, and what its row did while it sounded.
  struct Note {
    int row;
    int key;       // 0..95
    int velocity;  // 1..127
    int program;   // 0..127
    bool drum;     // a PCM row's note: the drum channel
    double onMs, offMs;         // on the export's time line; offMs < 0 while it sounds
    std::vector<Change> bends;  // 1/64 semitones from the key, at the start and at each change
    std::vector<Change> pans;   // controller 10 values, likewise
  };
  struct Row {
    std::string name;      // the track's, from its first note
    int sounding = -1;     // index of its sounding note, -1 none
    bool oneTick = false;  // that note was seen already released: it ends at the next tick
    bool seen = false;     // shown at some tick: its key-on count is known
    bool shownBefore = false;  // shown at the previous tick
    uint8_t count = 0;     // KeyOnCount when last shown
    int key = -1;          // the lit key when last shown, -1 none
  };
  struct TempoPoint {
    double ms;
    uint32_t usPerBeat;
  };
  std::vector<Note> notes;
  Row rows[MaxChannels];
  std::vector<TempoPoint> tempo;
  bool any = false;
  double lineMs = 0;  // export time of the previous tick
  uint32_t lastPlay = 0, lastClock = 0;
  double offset = 0;  // export time minus play time
};
void MidiBegin(MidiExport* e);
void MidiTick(MidiExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);
// Ends the notes still sounding, gives out the MIDI channels and builds the
// file.
std::vector<uint8_t> MidiFinish(MidiExport* e);
