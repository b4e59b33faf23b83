// The recording's exports: the CSV of row changes and the MIDI file of the
// notes the display saw, read back with the simulated player's own MIDI
// reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/snapshot.h"
#include "record_export.h"
#include "sim/demo_song.h"
#include "sim/midi.h"
#include "sim/player.h"
#include "sim/scenario.h"
#include "sim/work_image.h"

namespace {

// Empty lines inside the text are kept, but a newline at its very end adds none, so the size is
// the number of lines written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  // Starting from one empty field makes n commas give n + 1 fields, so empty columns still count:
  // the 14 commas of a row for a channel not in use give 15 fields. Quotes have no meaning here.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Goes the way of live data: the scenario becomes the bytes of a work area, and CopyWorkArea takes
// the snapshot from those bytes for 4 units, which is all 64 channels. A scenario that fails to
// load is reported, but the function still returns a snapshot.
WorkSnapshot ScenarioSnapshot(const std::string& name) {
  Scenario sc;
  std::string error;
  EXPECT_TRUE(LoadScenarioFile(std::string(ZORVANE_SOURCE_DIR) + "/tests/e2e/scenarios/" + name, &sc, &error)) << error;
  std::vector<uint8_t> area(SimAreaSize(SimRecordsOffset));
  BuildScenarioArea(sc, 0, area.data(), uint32_t(area.size()), SimRecordsOffset);
  WorkSnapshot s = InitialSnapshot();
  CopyWorkArea(&s, area.data(), area.size(), SimRecordsOffset, 4);
  return s;
}

// Points into the snapshot itself, so a write through it changes what the next tick of an export
// sees. The channel must be 0 to 63.
uint8_t* Rec(WorkSnapshot* s, int channel) { return s->Records + ChannelRecordSize * channel; }

TEST(CsvExport, AStillScenarioGivesEveryRowOnceAndOneChangeOneRow) {
  WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
  static CsvExport csv;
  CsvBegin(&csv);
  // Tick numbers and clock start well above 0 to show that the export counts both from its first
  // tick. The change at t = 5 comes in at tick 1005 and clock 5160 and is written as 5 and 160.
  for (uint32_t t = 0; t < 10; ++t) {
    // Both edits stay in the snapshot for the rest of the loop, so each is a change on one tick
    // only and not a pulse that would give a second row when it went back.
    if (t == 5) Rec(&s, 20)[23] = 90;   // Volume of channel 20
    if (t == 7) Rec(&s, 30)[18] ^= 1;   // BarLevel: not a column, so no row
    CsvTick(&csv, 1000 + t, 5000 + 32 * t, 4, s);
  }
  const auto lines = Lines(csv.text);
  ASSERT_EQ(lines[0], "tick,ms,play_time,channel,kind,number,key,note,tone,volume,detune,pan,effects,key_on_count,masked");
  // The header, the 64 channels of the first tick, and the single row for the volume at t = 5.
  ASSERT_EQ(lines.size(), 1u + 64 + 1);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(Fields(lines[i]).size(), 15u) << lines[i];
  // The first tick writes its rows in channel order, which is what lets the table below find
  // channel c at lines[1 + c].
  for (int c = 0; c < 64; ++c) EXPECT_EQ(Fields(lines[1 + c])[3], std::to_string(c));
  // What the rows show, from the scenario file.
  const std::map<int, std::string> expected = {
      {1, "0,0,123.45,1,FM,1,49,o5C+,12,100,-5,128,.....,5,0"},   // a sharp
      {3, "0,0,123.45,3,FM,1,95,o8B,12,100,-5,128,.....,5,1"},    // masked
      {4, "0,0,123.45,4,FM,1,,R,12,100,-5,128,.....,5,0"},        // a rest
      {8, "0,0,123.45,8,FM,1,40,o4E,12,100,-5,128,HV..P,5,0"},    // effects, bit 12
      {10, "0,0,123.45,10,FM,1,40,o4E,12,100,9999,128,HV..P,5,0"}, // detune as shown
      {16, "0,0,123.45,16,FM,,40,o4E,12,100,-5,60,.....,5,0"},    // channel number 0
      {40, "0,0,123.45,40,PCM,7,40,o4E,12,100,-5,128,WPN.P,5,0"},
      {60, "0,0,123.45,60,-,7,,,,,,128,.....,5,0"},               // not in use
  };
  for (const auto& [c, row] : expected) EXPECT_EQ(lines[1 + c], row);
  EXPECT_EQ(lines.back(), "5,160,123.45,20,FM,7,72,o7C,12,90,-5,60,.....,5,1");
}

TEST(CsvExport, ARowThatComesBackWithMoreUnitsGetsALineAgain) {
  WorkSnapshot s = ScenarioSnapshot("display_busy.scn");
  static CsvExport csv;
  CsvBegin(&csv);
  CsvTick(&csv, 0, 0, 2, s);
  // With one unit only channels 0 to 15 are shown. Nothing in the snapshot changes in this test,
  // so the lines at the third tick come only from channels 16 to 31 being shown again.
  CsvTick(&csv, 1, 32, 1, s);
  CsvTick(&csv, 2, 64, 2, s);
  // The header, 32 rows for two units at the first tick, none at the second, and 16 at the third
  // for the unit that came back.
  EXPECT_EQ(Lines(csv.text).size(), 1u + 32 + 16);
}

// ---------------------------------------------------------------- MIDI

struct Note {
  std::string track;
  int midiNote;
  // offMs is -1 from the note-on until its note-off is read.
  double onMs, offMs;
  int velocity;
};

// The exported file read back by the simulated player's reader; times in ms
// through the file's own tempo map.
std::vector<Note> ReadBack(const std::vector<uint8_t>& bytes, std::vector<std::string>* names = nullptr,
                           std::vector<uint32_t>* tempos = nullptr) {
  MidiFile m;
  std::string reason;
  EXPECT_TRUE(ParseMidi(bytes.data(), bytes.size(), &m, &reason)) << reason;
  EXPECT_EQ(m.format, 1);
  std::vector<std::pair<uint32_t, uint32_t>> tempo;  // tick, us a beat
  // ParseMidi gives tempo changes as events of status 0xFF, and they are looked for in the first
  // track only.
  for (const MidiEvent& e : m.tracks[0])
    if (e.status == 0xFF) tempo.push_back({e.tick, e.tempo});
  if (tempos)
    for (auto& t : tempo) tempos->push_back(t.second);
  // Adds up the stretches between tempo changes, each at its own length of a beat, then the rest
  // up to the tick. Before the first change a beat lasts 500000 us, the MIDI default of 120 BPM.
  // The early break relies on the changes being in tick order.
  auto ms = [&](uint32_t tick) {
    double at = 0;
    uint32_t from = 0, us = 500000;
    for (auto& t : tempo) {
      if (t.first > tick) break;
      at += double(t.first - from) * us / 1000.0 / m.ticksPerBeat;
      from = t.first, us = t.second;
    }
    return at + double(tick - from) * us / 1000.0 / m.ticksPerBeat;
  };
  // Track names are not in ParseMidi's events: take them from the bytes.
  std::vector<std::string> trackNames;
  // The MThd chunk is 14 bytes: 8 of id and length, then 6 of contents. Each chunk after it has a
  // 4-byte id and a big-endian length that does not count those 8 bytes, hence the step of 8 +
  // len.
  for (size_t p = 14; p + 8 <= bytes.size();) {
    const size_t len = size_t(bytes[p + 4]) << 24 | size_t(bytes[p + 5]) << 16 | size_t(bytes[p + 6]) << 8 | bytes[p + 7];
    // Each track starts with its name: delta 0, FF 03, length, text.
    trackNames.push_back(std::string(bytes.begin() + long(p) + 12, bytes.begin() + long(p) + 12 + bytes[p + 11]));
    p += 8 + len;
  }
  if (names) *names = trackNames;
  std::vector<Note> notes;
  // Track 0 holds the tempo and no notes. Its name is in trackNames all the same, so the same
  // index t serves both lists.
  for (size_t t = 1; t < m.tracks.size(); ++t) {
    // For each key that is sounding, the index of its entry in notes, so that the note-off can
    // fill in the end time.
    std::map<int, size_t> open;
    for (const MidiEvent& e : m.tracks[t]) {
      const int type = e.status & 0xF0;
      // A note-on with velocity 0 is a note-off by the MIDI standard, so it falls through to the
      // branch below.
      if (type == 0x90 && e.data2) {
        open[e.data1] = notes.size();
        notes.push_back(Note{trackNames[t], e.data1, ms(e.tick), -1, e.data2});
      } else if (type == 0x80 || type == 0x90) {
        EXPECT_TRUE(open.count(e.data1)) << "a note-off without its note";
        notes[open[e.data1]].offMs = ms(e.tick);
        open.erase(e.data1);
      }
    }
    EXPECT_TRUE(open.empty()) << "notes left sounding in " << trackNames[t];
  }
  return notes;
}

// One FM channel (slot 16, shown from two units on) through a scripted run
// of ticks.
struct Step {
  uint32_t playCs;  // ElapsedTime
  int note;         // Note byte (96 and up: a rest)
  uint8_t count;    // KeyOnCount
  bool masked;
  // Slot 16 is the first channel of the second unit: with 1 unit it is out of sight, with 2 it is
  // shown.
  int units;
  int32_t tempo;
};

std::vector<uint8_t> Export(const std::vector<Step>& steps) {
  static MidiExport midi;
  MidiBegin(&midi);
  // The snapshot is static and so outlives a call. It is cleared here to keep one case from
  // starting with the channel state of the one before.
  static WorkSnapshot s;
  std::memset(&s, 0, sizeof s);
  // Kind 1 with channel number 3 is what gives the track its name "FM 3", which the tests compare.
  s.KindArray[16] = 1;
  s.ChannelNoArray[16] = 3;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& st = steps[i];
    s.Header[HdrElapsedTime] = st.playCs;
    s.Header[HdrTempo] = uint32_t(st.tempo);
    uint8_t* r = Rec(&s, 16);
    r[0] = 1;  // in use
    r[20] = st.count;
    r[21] = uint8_t(st.note);
    r[22] = 5;    // Tone
    r[23] = 100;  // Volume
    r[24] = 129;  // Pan
    s.MaskArray[16] = st.masked;
    // The clock moves 32 ms a step while the scripted play time mostly moves 30 ms, so a time
    // taken from the wrong one of the two shows up.
    MidiTick(&midi, uint32_t(i), uint32_t(32 * i), st.units, s);
  }
  return MidiFinish(&midi);
}

TEST(MidiExport, NotesFollowWhatTheDisplaySaw) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<int, std::pair<double, double>>> notes;  // key, on and off ms
  };
  // Notes are expected 10 ms before the play time of their step: 106 hundredths is 1060 ms, so the
  // note is at 1050. Where the player goes back from 503 to 0, the time line adds the clock's 32
  // ms to 5030 and then the 30 ms played since, which makes 5092, and the new note is at 5082.
  const std::vector<Case> cases = {
      {"sounding at the first tick is not a key-on; a new count is",
       {{100, 40, 1, 0, 2, 120}, {103, 40, 1, 0, 2, 120}, {106, 40, 2, 0, 2, 120}, {109, 96, 2, 0, 2, 120},
        {112, 96, 2, 0, 2, 120}},
       {{40, {1050, 1080}}}},
      {"a new key without a new count is a new note",
       {{0, 96, 0, 0, 2, 120}, {3, 40, 0, 0, 2, 120}, {6, 41, 0, 0, 2, 120}, {9, 96, 0, 0, 2, 120}},
       {{40, {20, 50}}, {41, {50, 80}}}},
      {"a mask ends the note; unmasking the same key starts none",
       {{0, 96, 0, 0, 2, 120}, {3, 40, 1, 0, 2, 120}, {6, 40, 1, 1, 2, 120}, {9, 40, 1, 0, 2, 120},
        {12, 40, 2, 0, 2, 120}, {15, 96, 2, 0, 2, 120}},
       {{40, {20, 50}}, {40, {110, 140}}}},
      {"a channel the window no longer shows ends its note; back, it starts none",
       {{0, 96, 0, 0, 2, 120}, {3, 40, 1, 0, 2, 120}, {6, 40, 1, 0, 1, 120}, {9, 40, 1, 0, 2, 120}},
       {{40, {20, 50}}}},
      {"the player going back keeps the time line going forward by the clock",
       {{500, 96, 0, 0, 2, 120}, {503, 40, 1, 0, 2, 120}, {0, 40, 1, 0, 2, 120}, {3, 41, 2, 0, 2, 120},
        {6, 96, 2, 0, 2, 120}},
       {{40, {5020, 5082}}, {41, {5082, 5112}}}},
      {"tempo changes move the beats, not the notes",
       {{0, 96, 0, 0, 2, 120}, {3, 40, 1, 0, 2, 90}, {6, 96, 1, 0, 2, 90}, {9, 41, 2, 0, 2, 150},
        {12, 96, 2, 0, 2, 150}},
       {{40, {20, 50}}, {41, {80, 110}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    const auto notes = ReadBack(Export(c.steps), &names);
    ASSERT_EQ(notes.size(), c.notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i].track, "FM 3");
      EXPECT_EQ(notes[i].midiNote, c.notes[i].first + MidiKeyOffset);
      // The tolerance covers the rounding of times to whole MIDI ticks, and is far smaller than
      // the 30 ms between steps.
      EXPECT_NEAR(notes[i].onMs, c.notes[i].second.first, 1.5);
      EXPECT_NEAR(notes[i].offMs, c.notes[i].second.second, 1.5);
      EXPECT_EQ(notes[i].velocity, 100);
    }
    // The tempo track, and one more for the only channel that played.
    EXPECT_EQ(names.size(), notes.empty() ? 1u : 2u);
  }
}

TEST(MidiExport, TheTempoTrackCarriesThePlayersTempo) {
  std::vector<uint32_t> tempos;
  ReadBack(Export({{0, 96, 0, 0, 2, 120}, {3, 40, 1, 0, 2, 90}, {6, 96, 1, 0, 2, 0}, {9, 96, 1, 0, 2, 150}}), nullptr,
           &tempos);
  // A beat in us is 60000000 / BPM: 120 gives 500000, 90 gives 666666.67, rounded up, and 150
  // gives 400000.
  EXPECT_EQ(tempos, (std::vector<uint32_t>{500000, 666667, 400000}));  // 0 BPM is no tempo
}

// The demo song as the display would record it at 16 ms a tick on four
// units: the notes come back at the player's own keys and times.
TEST(MidiExport, TheDemoSongComesBackWithTheKeyOnsThePlayerMade) {
  static PlayerState player;
  std::vector<KeyOnNote> keyOns;
  PlayerLoad(&player, BuildDemoSong(), true);
  player.keyOns = &keyOns;
  std::vector<uint8_t> area(SimAreaSize(SimRecordsOffset));
  static MidiExport midi;
  MidiBegin(&midi);
  // 20 seconds of song make 1250 ticks.
  const int period = 16, ticks = 20000 / period;
  WorkSnapshot snapshot = InitialSnapshot();
  for (int t = 0; t < ticks; ++t) {
    // The first tick records the song at its start, before any time has passed.
    if (t) PlayerAdvance(&player, period);
    WorkImage image;
    PlayerImage(player, &image);
    WriteWorkArea(image, area.data(), uint32_t(area.size()), SimRecordsOffset);
    CopyWorkArea(&snapshot, area.data(), area.size(), SimRecordsOffset, 4);
    MidiTick(&midi, uint32_t(t), uint32_t(t * period), 4, snapshot);
  }
  // The player is static and the list is local to this test, so the pointer must not stay behind.
  player.keyOns = nullptr;
  const auto notes = ReadBack(MidiFinish(&midi));
  // By track name and key, for the look-ups below.
  std::map<std::pair<std::string, int>, std::vector<double>> made, exported;
  for (const KeyOnNote& k : keyOns)
    made[{ExportChannelName(player.seq.kind[k.slot], player.seq.channelNo[k.slot]), k.note + MidiKeyOffset}].push_back(
        double(k.songMs));
  for (const Note& n : notes) exported[{n.track, n.midiNote}].push_back(n.onMs);
  // A time counts as found within one tick of 16 ms, since the recording sees the player only once
  // a tick.
  auto near = [&](const std::vector<double>& times, double ms) {
    for (double t : times)
      if (std::fabs(t - ms) <= period) return true;
    return false;
  };
  // Counted both ways: back falls short when a key-on is lost, matched when the export holds a
  // note nobody played.
  size_t back = 0, matched = 0;
  for (const auto& [key, times] : made)
    for (double t : times) back += near(exported[key], t);
  for (const auto& [key, times] : exported)
    for (double t : times) matched += near(made[key], t);
  // Without a floor the comparisons below would also hold for a song that played nothing.
  ASSERT_GT(keyOns.size(), 500u);
  // Ticks exactly 16 ms apart and every note longer than a tick: all of them.
  EXPECT_EQ(back, keyOns.size()) << "key-ons that came back";
  EXPECT_EQ(matched, notes.size()) << "exported notes that match a key-on";
}

}  // namespace
