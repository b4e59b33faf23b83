// The MIDI export of a recording, read back as a synth plays it: every key-on
// the display saw comes back as a note in its row's track, on a channel whose
// program is the row's tone, with the row's pan, volume and pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/channel_record.h"
#include "link/snapshot.h"
#include "record/export_midi.h"
#include "sim/demo_song.h"
#include "sim/midi.h"
#include "sim/player.h"
#include "sim/work_image.h"

namespace {

// ---------------------------------------------------------------- reading back

// The file as a synth hears it: the tracks merged by tick (track order within
// a tick, as the simulated player's reader merges them), each channel's
// program, controllers, bend range and bend followed.
struct Heard {
  struct Note {
    int track;  // 1 .. (track 0 holds the tempo)
    std::string name;
    int channel, midiNote, velocity;
    uint32_t on, off;  // ticks
    double onMs, offMs;
    int program, pan;  // in force at the note-on; -1 none
  };
  uint32_t division = 480;
  std::vector<std::string> names;  // of every track
  std::vector<std::pair<uint32_t, uint32_t>> tempo;  // tick, us a beat
  std::vector<Note> notes;
  int range[16];  // semitones
  std::vector<std::pair<uint32_t, int>> bends[16];  // tick, -8192..8191
  std::vector<std::pair<int, int>> controllers;     // every controller number and value but the bend range's
  int reprogrammedWhileSounding = 0;
  // Note-offs that end another track's note, or a key struck twice on a
  // channel, with a tick's tracks in the file's order or the reverse (the
  // order is the reader's).
  int foreignOffs = 0;

  double Ms(uint32_t tick) const {
    double at = 0;
    uint32_t from = 0, us = 500000;
    for (const auto& t : tempo) {
      if (t.first > tick) break;
      at += double(t.first - from) * us / 1000.0 / division;
      from = t.first, us = t.second;
    }
    return at + double(tick - from) * us / 1000.0 / division;
  }
  // The last tick at or before ms.
  uint32_t Tick(double ms) const {
    double at = 0;
    uint32_t from = 0, us = 500000;
    for (const auto& t : tempo) {
      const double next = at + double(t.first - from) * us / 1000.0 / division;
      if (next > ms) break;
      at = next, from = t.first, us = t.second;
    }
    return from + uint32_t(std::floor((ms - at) * 1000.0 * division / us + 1e-6));
  }
  // The tick nearest to ms, where the export puts a change.
  uint32_t Nearest(double ms) const {
    const uint32_t t = Tick(ms);
    return Ms(t + 1) - ms < ms - Ms(t) ? t + 1 : t;
  }
  // One tick of the file in ms, at the first tempo.
  double TickMs() const { return Ms(1) - Ms(0); }
  const Note* Sounding(int track, uint32_t tick) const {
    for (const Note& n : notes)
      if (n.track == track && n.on <= tick && tick < n.off) return &n;
    return nullptr;
  }
  // In 1/64 semitones from o1C, as the row's pitch u.
  double PitchAt(const Note& n, uint32_t tick) const {
    const auto& b = bends[n.channel];
    auto it = std::upper_bound(b.begin(), b.end(), tick, [](uint32_t t, const std::pair<uint32_t, int>& e) {
      return t < e.first;
    });
    const int bend = it == b.begin() ? 0 : (it - 1)->second;
    return (n.midiNote - MidiKeyOffset) * 64.0 + bend * range[n.channel] * 64.0 / 8192;
  }
  int Track(const std::string& name) const {
    for (size_t t = 0; t < names.size(); ++t)
      if (names[t] == name) return int(t);
    return -1;
  }
};

Heard Hear(const std::vector<uint8_t>& bytes) {
  Heard h;
  MidiFile m;
  std::string reason;
  EXPECT_TRUE(ParseMidi(bytes.data(), bytes.size(), &m, &reason)) << reason;
  EXPECT_EQ(m.format, 1);
  h.division = m.ticksPerBeat;
  // Track names are not among ParseMidi's events: each track starts with its
  // name (delta 0, FF 03, length, text).
  for (size_t p = 14; p + 8 <= bytes.size();) {
    const size_t len = size_t(bytes[p + 4]) << 24 | size_t(bytes[p + 5]) << 16 | size_t(bytes[p + 6]) << 8 | bytes[p + 7];
    h.names.push_back(std::string(bytes.begin() + long(p) + 12, bytes.begin() + long(p) + 12 + bytes[p + 11]));
    p += 8 + len;
  }
  struct At {
    uint32_t tick;
    size_t track, index;
  };
  std::vector<At> all;
  for (size_t t = 0; t < m.tracks.size(); ++t)
    for (size_t i = 0; i < m.tracks[t].size(); ++i) all.push_back(At{m.tracks[t][i].tick, t, i});
  std::stable_sort(all.begin(), all.end(), [](const At& a, const At& b) { return a.tick < b.tick; });
  int program[16], pan[16], rpn[16][2];
  std::fill(std::begin(program), std::end(program), -1);
  std::fill(std::begin(pan), std::end(pan), -1);
  std::fill(std::begin(h.range), std::end(h.range), 2);
  for (auto& r : rpn) r[0] = r[1] = 127;
  // Which track's note each note-off ends, with a tick's tracks the other way round.
  {
    std::vector<At> reversed = all;
    std::stable_sort(reversed.begin(), reversed.end(),
                     [](const At& a, const At& b) { return a.tick != b.tick ? a.tick < b.tick : a.track > b.track; });
    std::map<std::pair<int, int>, size_t> open;  // channel and key: the track sounding it
    for (const At& a : reversed) {
      const MidiEvent& e = m.tracks[a.track][a.index];
      const int type = e.status & 0xF0;
      const std::pair<int, int> key{e.status & 0x0F, e.data1};
      if (e.status == 0xFF || (type != 0x80 && type != 0x90)) continue;
      auto it = open.find(key);
      if (type == 0x90 && e.data2) {
        if (it != open.end()) ++h.foreignOffs;
        open[key] = a.track;
      } else if (it != open.end()) {
        if (it->second != a.track) ++h.foreignOffs;
        open.erase(it);
      }
    }
  }
  std::map<std::pair<int, int>, size_t> open;  // channel and key: the note sounding
  for (const At& a : all) {
    const MidiEvent& e = m.tracks[a.track][a.index];
    if (e.status == 0xFF) {
      h.tempo.push_back({e.tick, e.tempo});
      continue;
    }
    const int ch = e.status & 0x0F, type = e.status & 0xF0;
    auto sounding = [&] {
      for (const auto& o : open)
        if (o.first.first == ch) return true;
      return false;
    };
    if (type == 0xC0) {
      if (sounding()) ++h.reprogrammedWhileSounding;
      program[ch] = e.data1;
    } else if (type == 0xB0) {
      if (e.data1 == 101 || e.data1 == 100) {
        rpn[ch][e.data1 == 100] = e.data2;
      } else if (e.data1 == 6 && rpn[ch][0] == 0 && rpn[ch][1] == 0) {
        h.range[ch] = e.data2;
      } else if (e.data1 != 38) {
        h.controllers.push_back({e.data1, e.data2});
        if (e.data1 == 10) pan[ch] = e.data2;
      }
    } else if (type == 0xE0) {
      h.bends[ch].push_back({e.tick, ((e.data2 << 7) | e.data1) - 8192});
    } else if (type == 0x90 && e.data2) {
      if (open.count({ch, e.data1})) ++h.foreignOffs;
      open[{ch, e.data1}] = h.notes.size();
      h.notes.push_back(Heard::Note{int(a.track), h.names[a.track], ch, e.data1, e.data2, e.tick, 0, h.Ms(e.tick), 0,
                                    program[ch], pan[ch]});
    } else if (type == 0x80 || type == 0x90) {
      auto it = open.find({ch, e.data1});
      EXPECT_NE(it, open.end()) << "a note-off without its note";
      if (it == open.end()) continue;
      Heard::Note& n = h.notes[it->second];
      if (n.track != int(a.track)) ++h.foreignOffs;
      n.off = e.tick;
      n.offMs = h.Ms(e.tick);
      EXPECT_GT(n.off, n.on) << n.name << " note " << n.midiNote << " ends where it starts";
      open.erase(it);
    }
  }
  EXPECT_TRUE(open.empty()) << "notes left sounding";
  // Data entry after the bend range must change nothing: no parameter left chosen.
  for (int ch = 0; ch < 16; ++ch)
    EXPECT_TRUE(rpn[ch][0] == 127 && rpn[ch][1] == 127) << "channel " << ch << " ends with parameter " << rpn[ch][0]
                                                        << "/" << rpn[ch][1] << " chosen";
  return h;
}

// ---------------------------------------------------------------- writing

// What a row shows at the next tick.
struct RowSet {
  int kind = 1, number = 1;
  bool inUse = true, masked = false;
  int note = 96;  // 96: a rest
  uint8_t count = 0;
  int tone = 0, volume = 100, pan = 128;
  int pitch = -1;  // -1: the key's own pitch while one is lit, else where it last stood
};

// A recording made tick by tick, 32 ms apart, straight into the export.
struct Recording {
  RowSet row[MaxChannels];
  int units = 4;
  int32_t tempo = 120;
  uint32_t playMs = 1000;
  uint32_t stepMs = 32;  // of play time a tick
  std::vector<double> lines;  // the play time of each tick, in ms
  std::vector<std::vector<int>> pitches;  // u of every row at each tick

  Recording() {
    std::memset(&s, 0, sizeof s);
    MidiBegin(&midi);
    for (int c = 0; c < MaxChannels; ++c) row[c].number = c + 1;
  }
  void KeyOn(int c, int note) {
    row[c].note = note;
    ++row[c].count;
  }
  // A key-on whose key was let go before the tick.
  void LetGo(int c, int pitch) {
    row[c].note = 96;
    ++row[c].count;
    row[c].pitch = pitch;
  }
  void Tick(int n = 1) {
    for (int k = 0; k < n; ++k) {
      s.Header[HdrElapsedTime] = playMs / 10;
      s.Header[HdrTempo] = uint32_t(tempo);
      std::vector<int> u(MaxChannels);
      for (int c = 0; c < MaxChannels; ++c) {
        const RowSet& r = row[c];
        uint8_t* rec = s.Records + ChannelRecordSize * c;
        s.KindArray[c] = uint8_t(r.kind);
        s.ChannelNoArray[c] = uint8_t(r.number);
        s.MaskArray[c] = r.masked;
        rec[0] = r.inUse;
        if (r.pitch >= 0) pitch[c] = r.pitch;
        else if (r.note < 96) pitch[c] = r.note * 64 + 64;
        rec[8] = uint8_t(pitch[c]);
        rec[9] = uint8_t(pitch[c] >> 8);
        rec[20] = r.count;
        rec[21] = uint8_t(r.note);
        rec[22] = uint8_t(r.tone);
        rec[23] = uint8_t(r.volume);
        rec[24] = uint8_t(r.pan);
        u[c] = std::clamp(pitch[c] - 64, 0, 6143);
      }
      MidiTick(&midi, uint32_t(lines.size()), uint32_t(32 * lines.size()), units, s);
      lines.push_back(double(playMs / 10 * 10));
      pitches.push_back(u);
      playMs += stepMs;
    }
  }
  Heard Finish() { return Hear(MidiFinish(&midi)); }
  // Where the export puts a change seen at tick k: halfway from the tick
  // before, and half a hundredth on.
  double ChangeMs(size_t k) const { return (lines[k - 1] + lines[k]) / 2 + 5; }

  WorkSnapshot s;
  MidiExport midi;
  int pitch[MaxChannels] = {};
};

// The row of a track named "FM 3" where each row's number is the row plus 1.
int RowOfName(const std::string& name) { return std::stoi(name.substr(name.find(' ') + 1)) - 1; }

// What every export must hold: each note on a channel of its row's kind and
// with its program, no channel reprogrammed under a note, no note-off of
// another row's note.
void ExpectSound(const Heard& h) {
  EXPECT_EQ(h.reprogrammedWhileSounding, 0);
  EXPECT_EQ(h.foreignOffs, 0);
  for (const Heard::Note& n : h.notes) {
    EXPECT_EQ(n.channel == MidiDrumChannel, n.name.rfind("PCM", 0) == 0) << n.name << " on channel " << n.channel;
    EXPECT_GE(n.velocity, 1);
  }
  for (const auto& c : h.controllers) EXPECT_EQ(c.first, 10) << "controller " << c.first;
}

// ---------------------------------------------------------------- the fields

TEST(MidiExport, NotesFollowWhatTheDisplaySaw) {
  struct Step {
    int note;       // Note byte (96: a rest)
    uint8_t count;  // KeyOnCount
    bool masked;
    int units;
    uint32_t playMs;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<int, std::pair<double, double>>> notes;  // key, on and off ms
  };
  const std::vector<Case> cases = {
      {"sounding at the first tick is not a key-on; a new count is",
       {{40, 1, 0, 2, 1000}, {40, 1, 0, 2, 1030}, {40, 2, 0, 2, 1060}, {96, 2, 0, 2, 1090}, {96, 2, 0, 2, 1120}},
       {{40, {1050, 1080}}}},
      {"a new key without a new count is a new note",
       {{96, 0, 0, 2, 0}, {40, 0, 0, 2, 30}, {41, 0, 0, 2, 60}, {96, 0, 0, 2, 90}},
       {{40, {20, 50}}, {41, {50, 80}}}},
      {"a mask ends the note; unmasking the same key starts none",
       {{96, 0, 0, 2, 0}, {40, 1, 0, 2, 30}, {40, 1, 1, 2, 60}, {40, 1, 0, 2, 90}, {40, 2, 0, 2, 120},
        {96, 2, 0, 2, 150}},
       {{40, {20, 50}}, {40, {110, 140}}}},
      {"the player going back keeps the time line going forward by the clock",
       {{96, 0, 0, 2, 5000}, {40, 1, 0, 2, 5030}, {40, 1, 0, 2, 0}, {41, 2, 0, 2, 30}, {96, 2, 0, 2, 60}},
       {{40, {5020, 5082}}, {41, {5082, 5112}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    r.row[16].number = 3;
    for (const Step& st : c.steps) {
      r.row[16].note = st.note;
      r.row[16].count = st.count;
      r.row[16].masked = st.masked;
      r.units = st.units;
      r.playMs = st.playMs;
      r.Tick();
    }
    const Heard h = r.Finish();
    ASSERT_EQ(h.notes.size(), c.notes.size());
    for (size_t i = 0; i < h.notes.size(); ++i) {
      EXPECT_EQ(h.notes[i].name, "FM 3");
      EXPECT_EQ(h.notes[i].midiNote, c.notes[i].first + MidiKeyOffset);
      EXPECT_NEAR(h.notes[i].onMs, c.notes[i].second.first, 1.5);
      EXPECT_NEAR(h.notes[i].offMs, c.notes[i].second.second, 1.5);
    }
    EXPECT_EQ(h.names.size(), h.notes.empty() ? 1u : 2u);
    ExpectSound(h);
  }
}

TEST(MidiExport, EachNotesChannel) {
  struct Case {
    const char* name;
    std::function<void(Recording&)> play;
    std::function<void(const Heard&, const Recording&)> expect;
  };
  auto channelsOf = [](const Heard& h, const std::vector<std::string>& tracks) {
    std::vector<int> out;
    for (const std::string& t : tracks)
      for (const Heard::Note& n : h.notes)
        if (n.name == t) out.push_back(n.channel);
    return out;
  };
  const Case cases[] = {
      {"PCM rows on the drum channel; ten melodic programs on ten other channels",
       [](Recording& r) {
         for (int c = 0; c < 10; ++c) r.row[c].tone = c;
         r.row[10].kind = r.row[11].kind = 3;
         r.row[12].kind = 2;
         r.row[12].tone = 40;
         r.Tick();
         for (int c = 0; c < 13; ++c) r.KeyOn(c, 30 + c);
         r.Tick(3);
         for (int c = 0; c < 13; ++c) r.row[c].note = 96;
         r.Tick();
       },
       [&](const Heard& h, const Recording&) {
         ASSERT_EQ(h.notes.size(), 13u);
         std::set<int> melodic;
         for (const Heard::Note& n : h.notes)
           if (n.channel != MidiDrumChannel) melodic.insert(n.channel);
         EXPECT_EQ(melodic.size(), 11u);
         EXPECT_EQ(channelsOf(h, {"PCM 11", "PCM 12"}), (std::vector<int>{MidiDrumChannel, MidiDrumChannel}));
       }},
      {"rows of one program share a channel",
       [](Recording& r) {
         for (int c = 0; c < 3; ++c) r.row[c].tone = 5;
         r.Tick();
         for (int c = 0; c < 3; ++c) r.KeyOn(c, 40 + 4 * c);
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) {
         const auto ch = channelsOf(h, {"FM 1", "FM 2", "FM 3"});
         ASSERT_EQ(ch.size(), 3u);
         EXPECT_EQ(std::set<int>(ch.begin(), ch.end()).size(), 1u);
       }},
      {"the same key of two rows of one program: two channels",
       [](Recording& r) {
         r.row[0].tone = r.row[1].tone = 5;
         r.Tick();
         r.KeyOn(0, 40);
         r.KeyOn(1, 40);
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) {
         const auto ch = channelsOf(h, {"FM 1", "FM 2"});
         ASSERT_EQ(ch.size(), 2u);
         EXPECT_NE(ch[0], ch[1]);
       }},
      {"a row's next note of the same key on its own channel",
       [](Recording& r) {
         r.row[0].tone = r.row[1].tone = 5;
         r.Tick();
         r.KeyOn(0, 40);
         r.KeyOn(1, 44);
         r.Tick();
         r.KeyOn(0, 40);
         r.Tick();
         r.KeyOn(1, 40);  // where row 0's key sounds
         r.row[0].note = 96;
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) { EXPECT_EQ(h.notes.size(), 4u); }},
      {"two rows of one tone begin on one tick of the file, the later row first: its program before both",
       [](Recording& r) {
         r.row[0].tone = r.row[1].tone = 5;
         r.stepMs = 0;  // the play time stands still: the changes of two ticks meet
         r.Tick();
         r.KeyOn(1, 44);
         r.Tick();
         r.KeyOn(0, 40);
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) {
         ASSERT_EQ(h.notes.size(), 2u);
         EXPECT_EQ(h.notes[0].on, h.notes[1].on);
         EXPECT_EQ(h.notes[0].channel, h.notes[1].channel);
       }},
      {"the key of one of a channel's rows, struck by another row: another channel",
       [](Recording& r) {
         r.row[0].tone = r.row[1].tone = r.row[2].tone = 5;
         r.Tick();
         r.KeyOn(0, 40);
         r.KeyOn(1, 44);
         r.Tick();
         r.KeyOn(2, 40);  // row 0's key; row 1's is not
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) {
         const auto ch = channelsOf(h, {"FM 1", "FM 2", "FM 3"});
         ASSERT_EQ(ch.size(), 3u);
         EXPECT_EQ(ch[0], ch[1]);
         EXPECT_NE(ch[2], ch[0]);
       }},
      {"a channel is reprogrammed only when nothing sounds on it",
       [](Recording& r) {
         r.row[0].tone = 1;
         r.row[1].tone = 2;
         r.row[2].tone = 3;
         r.Tick();
         r.KeyOn(0, 40);
         r.Tick();
         r.KeyOn(1, 50);
         r.Tick(2);
         r.row[0].note = r.row[1].note = 96;
         r.Tick();
         r.KeyOn(2, 60);
         r.Tick(2);
       },
       [&](const Heard& h, const Recording&) {
         const auto ch = channelsOf(h, {"FM 1", "FM 2", "FM 3"});
         ASSERT_EQ(ch.size(), 3u);
         EXPECT_NE(ch[0], ch[1]);
       }},
      {"more programs than channels: the note with least left to sound gives way",
       [](Recording& r) {
         for (int c = 0; c < 16; ++c) r.row[c].tone = c;
         r.Tick();
         for (int c = 0; c < 16; ++c) {
           r.KeyOn(c, 30 + c);
           r.Tick();
         }
         for (int c : {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
           r.row[c].note = 96;
           r.Tick();
         }
       },
       [&](const Heard& h, const Recording& r) {
         ASSERT_EQ(h.notes.size(), 16u);
         const Heard::Note& cut = h.notes[7];
         const Heard::Note& last = h.notes[15];
         EXPECT_EQ(cut.name, "FM 8");
         EXPECT_EQ(last.name, "FM 16");
         EXPECT_EQ(cut.channel, last.channel);
         EXPECT_EQ(last.on, h.Nearest(r.ChangeMs(16))) << "the sixteenth starts on the tick of its key-on";
         EXPECT_EQ(cut.off + 1, last.on);  // cut a tick before the sixteenth begins
         for (int i = 0; i < 15; ++i)
           if (i != 7) EXPECT_GT(h.notes[size_t(i)].off, last.on) << i;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    c.play(r);
    const Heard h = r.Finish();
    ExpectSound(h);
    for (const Heard::Note& n : h.notes) EXPECT_EQ(n.program, r.row[RowOfName(n.name)].tone & 0x7F) << n.name;
    c.expect(h, r);
  }
}

// PCM rows share the drum channel, where a key sounds once at a time and a
// note of another tone reprograms it. A note there gives way (ends a tick of
// the file before another begins) only to a note in its way; every other
// lasts while its key is lit.
TEST(MidiExport, DrumNotesLastWhileTheirKeysAreLit) {
  struct Want {
    const char* track;
    int key;
    size_t onTick, offTick;  // the recorded ticks whose changes start and end it
    int late, early;         // file ticks after the start's, before the end's
  };
  struct Case {
    const char* what;
    std::function<void(Recording&)> play;  // from tick 1
    std::vector<Want> notes;
  };
  const Case cases[] = {
      {"one row lets a key go as another strikes it: the others starting then sound on",
       [](Recording& r) {
         r.KeyOn(0, 38);
         r.Tick(4);
         r.row[0].note = 96;
         r.KeyOn(1, 36);
         r.KeyOn(2, 38);  // row 0's key, between two other rows' strikes
         r.KeyOn(3, 42);
         r.Tick(4);
         for (int c = 0; c < 4; ++c) r.row[c].note = 96;
         r.Tick();
       },
       {{"PCM 1", 38, 1, 5, 0, 1}, {"PCM 2", 36, 5, 9, 0, 0}, {"PCM 3", 38, 5, 9, 0, 0}, {"PCM 4", 42, 5, 9, 0, 0}}},
      {"a row of another tone: the notes sounding end a tick before it",
       [](Recording& r) {
         r.KeyOn(0, 38);
         r.Tick(2);
         r.KeyOn(1, 36);
         r.Tick(2);
         r.row[2].tone = 7;
         r.KeyOn(2, 42);
         r.Tick(4);
         for (int c = 0; c < 3; ++c) r.row[c].note = 96;
         r.Tick();
       },
       {{"PCM 1", 38, 1, 5, 0, 1}, {"PCM 2", 36, 3, 5, 0, 1}, {"PCM 3", 42, 5, 9, 0, 0}}},
      {"a key struck again by another row while it sounds: the first ends a tick before",
       [](Recording& r) {
         r.KeyOn(0, 38);
         r.Tick(2);
         r.KeyOn(1, 38);
         r.Tick(3);
         r.row[0].note = r.row[1].note = 96;
         r.Tick();
       },
       {{"PCM 1", 38, 1, 3, 0, 1}, {"PCM 2", 38, 3, 6, 0, 0}}},
      {"two rows strike one key at once: the first sounds a tick, the second starts two late",
       [](Recording& r) {
         r.KeyOn(0, 38);
         r.KeyOn(1, 38);
         r.Tick(4);
         r.row[0].note = r.row[1].note = 96;
         r.Tick();
       },
       {{"PCM 1", 38, 1, 1, 0, -1}, {"PCM 2", 38, 1, 5, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r;
    for (int row = 0; row < 4; ++row) r.row[row].kind = 3;
    r.Tick();
    c.play(r);
    const Heard h = r.Finish();
    ExpectSound(h);
    ASSERT_EQ(h.notes.size(), c.notes.size());
    for (const Want& w : c.notes) {
      const auto n = std::find_if(h.notes.begin(), h.notes.end(), [&](const Heard::Note& m) {
        return m.name == w.track && m.midiNote == w.key + MidiKeyOffset;
      });
      ASSERT_NE(n, h.notes.end()) << w.track << " key " << w.key;
      EXPECT_EQ(n->channel, MidiDrumChannel);
      EXPECT_EQ(n->program, r.row[RowOfName(n->name)].tone);
      EXPECT_EQ(n->on, h.Nearest(r.ChangeMs(w.onTick)) + uint32_t(w.late)) << w.track;
      EXPECT_EQ(n->off, h.Nearest(r.ChangeMs(w.offTick)) - uint32_t(w.early)) << w.track;
    }
  }
}

TEST(MidiExport, ProgramAtEachOnsetIsTheRowsTone) {
  const struct {
    int tone, program;
  } cases[] = {{0, 0}, {5, 5}, {127, 127}, {128, 0}, {255, 127}, {5, 5}, {133, 5}};
  Recording r;
  r.row[1].tone = 77;  // a row between them on a channel of its own
  r.Tick();
  r.KeyOn(1, 20);
  for (const auto& c : cases) {
    r.row[0].tone = c.tone;
    r.KeyOn(0, 50);
    r.Tick(2);
  }
  const Heard h = r.Finish();
  ExpectSound(h);
  std::vector<int> programs;
  for (const Heard::Note& n : h.notes)
    if (n.name == "FM 1") programs.push_back(n.program);
  ASSERT_EQ(programs.size(), std::size(cases));
  for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(programs[i], cases[i].program) << cases[i].tone;
}

TEST(MidiExport, PanIsController10) {
  const struct {
    int pan, value;
  } cases[] = {{1, 0}, {129, 64}, {255, 127}, {0, 64}, {128, 63}, {2, 0}, {3, 1}};
  for (const auto& c : cases) {
    Recording r;
    r.row[0].pan = c.pan;
    r.Tick();
    r.KeyOn(0, 50);
    r.Tick(2);
    const Heard h = r.Finish();
    ExpectSound(h);
    ASSERT_EQ(h.notes.size(), 1u);
    EXPECT_EQ(h.notes[0].pan, c.value) << c.pan;
    EXPECT_EQ(h.controllers.size(), 1u) << c.pan;
  }
  // A pan moving under a note follows it.
  Recording r;
  r.row[0].pan = 1;
  r.Tick();
  r.KeyOn(0, 50);
  r.Tick();
  r.row[0].pan = 255;
  r.Tick(2);
  const Heard h = r.Finish();
  EXPECT_EQ(h.controllers, (std::vector<std::pair<int, int>>{{10, 0}, {10, 127}}));
}

TEST(MidiExport, VelocityIsTheVolumeAndNeverZero) {
  const struct {
    int volume, velocity;
  } cases[] = {{0, 1}, {1, 1}, {64, 64}, {127, 127}, {128, 127}, {255, 127}};
  Recording r;
  r.Tick();
  for (const auto& c : cases) {
    r.row[0].volume = c.volume;
    r.KeyOn(0, 50);
    r.Tick();
  }
  r.row[0].note = 96;
  r.Tick();
  const Heard h = r.Finish();
  ExpectSound(h);
  ASSERT_EQ(h.notes.size(), std::size(cases));
  for (size_t i = 0; i < h.notes.size(); ++i) EXPECT_EQ(h.notes[i].velocity, cases[i].velocity) << cases[i].volume;
}

// At each tick, the note sounding for the row plus its channel's bend is the
// row's pitch, to 1/64 semitone.
void ExpectPitchAtEveryTick(const Recording& r, const Heard& h, int row, const char* what) {
  int checked = 0;
  for (size_t i = 0; i < r.lines.size(); ++i) {
    const uint32_t tick = h.Tick(r.lines[i] + 7.5);
    const Heard::Note* n = h.Sounding(h.Track("FM " + std::to_string(row + 1)), tick);
    if (!n) continue;
    ++checked;
    EXPECT_NEAR(h.PitchAt(*n, tick), r.pitches[i][size_t(row)], 0.5) << what << ", tick " << i;
  }
  EXPECT_GT(checked, 0) << what;
}

TEST(MidiExport, BendsFollowThePitchAtEveryTick) {
  std::vector<int> vibrato;
  for (int i = 0; i < 40; ++i) vibrato.push_back(int(std::lround(24 * std::sin(i * 0.55))));
  const struct Case {
    const char* what;
    int key;
    std::vector<int> offsets;  // from the key, tick by tick while it is lit
    int range;
  } cases[] = {
      {"a slide up into the note", 40, {-128, -96, -64, -32, 0, 0, 0}, 2},
      {"a vibrato", 40, vibrato, 2},
      {"no bend", 40, {0, 0, 0}, 2},
      {"up to 11.9 semitones", 40, {0, 400, 767, 700}, 12},
      {"an octave down", 40, {0, -768}, 12},
      {"an octave up", 40, {0, 768}, 24},
      {"30 semitones", 40, {0, 1920}, 48},
      {"the highest pitch the strip shows from key 0", 0, {0, 3000, 6143}, 96},
      {"the lowest from key 95", 95, {0, -6080}, 96},
  };
  for (const Case& c : cases) {
    Recording r;
    r.Tick();
    r.KeyOn(0, c.key);
    for (int o : c.offsets) {
      r.row[0].pitch = c.key * 64 + 64 + o;
      r.Tick();
    }
    r.row[0].note = 96;
    r.Tick();
    const Heard h = r.Finish();
    ExpectSound(h);
    ASSERT_EQ(h.notes.size(), 1u) << c.what;
    const int ch = h.notes[0].channel;
    EXPECT_EQ(h.range[ch], c.range) << c.what;
    ExpectPitchAtEveryTick(r, h, 0, c.what);
    // Written only when it changes.
    for (size_t i = 1; i < h.bends[ch].size(); ++i) EXPECT_NE(h.bends[ch][i].second, h.bends[ch][i - 1].second) << c.what;
  }
}

TEST(MidiExport, RowsShareAChannelOnlyWhileTheyBendAlike) {
  Recording r;
  r.row[0].tone = r.row[1].tone = r.row[2].tone = 9;
  r.Tick();
  r.KeyOn(0, 40);
  r.KeyOn(1, 44);
  r.KeyOn(2, 47);
  for (int i = 0; i < 10; ++i) {
    r.row[1].pitch = 44 * 64 + 64 + (i % 2 ? 20 : -20);  // a vibrato on row 1 alone
    r.Tick();
  }
  const Heard h = r.Finish();
  ExpectSound(h);
  ASSERT_EQ(h.notes.size(), 3u);
  EXPECT_EQ(h.notes[0].channel, h.notes[2].channel);
  EXPECT_NE(h.notes[0].channel, h.notes[1].channel);
  for (int row = 0; row < 3; ++row) ExpectPitchAtEveryTick(r, h, row, "three rows, one with a vibrato");
}

TEST(MidiExport, KeyOnsShorterThanATickAreNotesOfOneTick) {
  struct Case {
    const char* what;
    std::function<void(Recording&)> play;
    std::vector<std::pair<int, int>> notes;  // key, and the tick whose change ends it
  };
  const Case cases[] = {
      {"let go before the tick: the key at its pitch",
       [](Recording& r) {
         r.LetGo(0, 40 * 64 + 64);
         r.Tick(3);
       },
       {{40, 2}}},
      {"between keys: the nearer, bent to the pitch",
       [](Recording& r) {
         r.LetGo(0, 40 * 64 + 64 + 40);
         r.Tick(3);
       },
       {{41, 2}}},
      {"while another key sounds",
       [](Recording& r) {
         r.KeyOn(0, 30);
         r.Tick(2);
         r.LetGo(0, 45 * 64 + 64);
         r.Tick(2);
       },
       {{30, 3}, {45, 4}}},
      {"two on two ticks in a row",
       [](Recording& r) {
         r.LetGo(0, 40 * 64 + 64);
         r.Tick();
         r.LetGo(0, 42 * 64 + 64);
         r.Tick(2);
       },
       {{40, 2}, {42, 3}}},
      {"masked: none",
       [](Recording& r) {
         r.row[0].masked = true;
         r.row[0].count++;
         r.Tick();
         r.row[0].masked = false;
         r.Tick(2);
       },
       {}},
      {"not in use: none",
       [](Recording& r) {
         r.row[0].inUse = false;
         r.row[0].count++;
         r.Tick(2);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r;
    r.row[0].pitch = 20 * 64 + 64;
    r.Tick();
    c.play(r);
    const Heard h = r.Finish();
    ExpectSound(h);
    ASSERT_EQ(h.notes.size(), c.notes.size());
    for (size_t i = 0; i < h.notes.size(); ++i) {
      EXPECT_EQ(h.notes[i].midiNote, c.notes[i].first + MidiKeyOffset);
      EXPECT_NEAR(h.notes[i].offMs, r.ChangeMs(size_t(c.notes[i].second)), 1.5);
    }
    if (!h.notes.empty()) ExpectPitchAtEveryTick(r, h, 0, c.what);
  }
}

TEST(MidiExport, ARowHiddenAndShownAgain) {
  struct Case {
    const char* what;
    std::function<void(Recording&)> whileHidden;
    size_t notes;  // after the one sounding before
  };
  const Case cases[] = {
      {"the same count and key: no note", [](Recording&) {}, 0},
      {"the count moved on while hidden: a note", [](Recording& r) { r.row[20].count++; }, 1},
      {"another key, the same count: no note", [](Recording& r) { r.row[20].note = 50; }, 0},
      {"another key and a new count: a note", [](Recording& r) { r.KeyOn(20, 50); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r;
    r.units = 2;
    r.Tick();
    r.KeyOn(20, 40);
    r.Tick(2);
    r.units = 1;
    r.Tick();
    c.whileHidden(r);
    r.Tick();
    r.units = 2;
    r.Tick(2);
    const Heard h = r.Finish();
    ExpectSound(h);
    ASSERT_EQ(h.notes.size(), 1 + c.notes);
    EXPECT_NEAR(h.notes[0].offMs, r.ChangeMs(3), 1.5) << "ends when the row is hidden";
    if (c.notes) EXPECT_NEAR(h.notes[1].onMs, r.ChangeMs(5), 1.5) << "starts when shown again";
  }
  // A row shown for the first time only primes its count.
  Recording r;
  r.units = 1;
  r.KeyOn(20, 40);
  r.Tick(2);
  r.units = 2;
  r.Tick(2);
  EXPECT_TRUE(r.Finish().notes.empty());
}

TEST(MidiExport, EveryNoteEndsAfterItStartsAtAnyTempo) {
  // 0 ms a tick: a player whose play time stands still.
  for (const auto& [tempo, step] : std::vector<std::pair<int32_t, uint32_t>>{{4, 32}, {120, 32}, {2000, 32}, {120, 0}}) {
    SCOPED_TRACE(std::to_string(tempo) + " BPM, play time " + std::to_string(step) + " ms a tick");
    Recording r;
    r.tempo = tempo;
    r.stepMs = step;
    r.Tick();
    for (int i = 0; i < 12; ++i) {
      // Notes of one tick, lit and let go; two rows on one key.
      if (i % 3 == 0) r.KeyOn(0, 40);
      else if (i % 3 == 1) r.LetGo(0, 40 * 64 + 64);
      r.KeyOn(1, 40);
      r.row[1].tone = i % 2;
      r.Tick();
    }
    const Heard h = r.Finish();  // checks every note's end against its start
    ExpectSound(h);
    EXPECT_GE(h.notes.size(), 20u);
  }
}

TEST(MidiExport, TheTempoTrackCarriesThePlayersTempo) {
  Recording r;
  for (int32_t t : {120, 90, 0, 150}) {
    r.tempo = t;
    r.Tick();
  }
  std::vector<uint32_t> tempos;
  for (const auto& t : r.Finish().tempo) tempos.push_back(t.second);
  EXPECT_EQ(tempos, (std::vector<uint32_t>{500000, 666667, 400000}));  // 0 BPM is no tempo
}

// The demo song as the display would record it at 16 ms a tick on four
// units: the notes come back at the player's own keys and times, each with
// its row's program and its row's pitch.
TEST(MidiExport, TheDemoSongComesBackWithTheKeyOnsThePlayerMade) {
  static PlayerState player;
  std::vector<KeyOnNote> keyOns;
  PlayerLoad(&player, BuildDemoSong(), true);
  player.keyOns = &keyOns;
  std::vector<uint8_t> area(SimAreaSize(SimRecordsOffset));
  static MidiExport midi;
  MidiBegin(&midi);
  const int period = 16, ticks = 20000 / period;
  struct Seen {
    double line;
    uint32_t tick;  // of the file, once it is read
    std::vector<int> note, u, tone;
  };
  std::vector<Seen> seen;
  WorkSnapshot snapshot = InitialSnapshot();
  for (int t = 0; t < ticks; ++t) {
    if (t) PlayerAdvance(&player, period);
    WorkImage image;
    PlayerImage(player, &image);
    WriteWorkArea(image, area.data(), uint32_t(area.size()), SimRecordsOffset);
    CopyWorkArea(&snapshot, area.data(), area.size(), SimRecordsOffset, 4);
    MidiTick(&midi, uint32_t(t), uint32_t(t * period), 4, snapshot);
    Seen s{double(snapshot.Header[HdrElapsedTime]) * 10, 0, {}, {}, {}};
    for (int c = 0; c < MaxChannels; ++c) {
      s.note.push_back(NoteIndex(SnapshotRecord(snapshot, c)));
      s.u.push_back(PitchPosition(SnapshotRecord(snapshot, c)));
      s.tone.push_back(RecordTone(SnapshotRecord(snapshot, c)));
    }
    seen.push_back(s);
  }
  player.keyOns = nullptr;
  const Heard h = Hear(MidiFinish(&midi));
  ExpectSound(h);
  for (Seen& s : seen) s.tick = h.Tick(s.line + 7.5);
  // By track name and key, for the look-ups below.
  std::map<std::pair<std::string, int>, std::vector<double>> made, exported;
  std::map<std::string, int> rowOf;
  for (const KeyOnNote& k : keyOns) {
    const std::string name = ExportChannelName(player.seq.kind[k.slot], player.seq.channelNo[k.slot]);
    made[{name, k.note + MidiKeyOffset}].push_back(double(k.songMs));
    rowOf[name] = k.slot;
  }
  for (const Heard::Note& n : h.notes) exported[{n.name, n.midiNote}].push_back(n.onMs);
  auto near = [&](const std::vector<double>& times, double ms) {
    for (double t : times)
      if (std::fabs(t - ms) <= period) return true;
    return false;
  };
  size_t back = 0, matched = 0;
  for (const auto& [key, times] : made)
    for (double t : times) back += near(exported[key], t);
  for (const auto& [key, times] : exported)
    for (double t : times) matched += near(made[key], t);
  ASSERT_GT(keyOns.size(), 500u);
  // Ticks exactly 16 ms apart and every note longer than a tick: all of them.
  EXPECT_EQ(back, keyOns.size()) << "key-ons that came back";
  EXPECT_EQ(matched, h.notes.size()) << "exported notes that match a key-on";

  // The row's program at each note-on, and its pitch at every tick its note sounds.
  size_t sounded = 0, bent = 0;
  for (const Heard::Note& n : h.notes) {
    const size_t row = size_t(rowOf.at(n.name));
    // The tick that saw the key-on: its change lies within the 16 ms before it.
    const auto keyed = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.line + 6 >= n.onMs; });
    ASSERT_NE(keyed, seen.end());
    EXPECT_EQ(n.program, keyed->tone[row] & 0x7F) << n.name << " at " << n.onMs;
    for (auto s = keyed; s != seen.end() && s->tick < n.off; ++s) {
      if (s->note[row] != n.midiNote - MidiKeyOffset) continue;
      ++sounded;
      const double pitch = h.PitchAt(n, s->tick);
      bent += pitch != (n.midiNote - MidiKeyOffset) * 64;
      EXPECT_NEAR(pitch, s->u[row], 0.5) << n.name << " at " << s->line;
    }
  }
  EXPECT_GT(bent, 1000u) << "the demo's slides and vibrato";
  EXPECT_GT(sounded, 10000u);
}

}  // namespace
