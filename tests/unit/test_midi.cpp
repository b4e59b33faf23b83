/*
 * Builds small MIDI files as byte vectors and follows them through the whole chain: bytes are
 * parsed into a MidiFile, that becomes a Sequence of slot events, and a PlayerState plays it by
 * milliseconds into a WorkImage whose channel fields are checked. SequenceFromFile covers the
 * first two steps at once and serves the malformed, damaged and real files. Expected values are
 * worked out by hand from ticks, division and tempo, so changing a delta time in a test file also
 * moves the moments at which the player has to be sampled. Tests on real songs skip themselves
 * when none are installed.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/midi.h"
#include "sim/player.h"
#include "sim/song_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The 6 is the length of the chunk's body, three big-endian 16-bit words. The whole header is 14
// bytes, so the first track chunk starts at offset 14; the malformed cases patch bytes by that
// offset.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (uint16_t v : {format, tracks, division}) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  return b;
}

// The length is taken from the events as given and no end-of-track event is added, so callers
// append EndOfTrack or their own, or leave it out to make a broken track.
Bytes Track(const Bytes& events) {
  Bytes b = {'M', 'T', 'r', 'k'};
  Bytes len = Be32(uint32_t(events.size()));
  b.insert(b.end(), len.begin(), len.end());
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A delta time of 0 followed by the end-of-track meta event; a track that has to last longer
// spells out the event with its own delta instead.
const Bytes EndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Tempo 100 BPM, sysex, a text event, running status, note-on 0 as note-off.
Bytes SmallFormat0() {
  // With 96 ticks a beat, 0x60 is one beat: note 60 starts at tick 0, note 64 at 96, both end at
  // 192, and the track ends at 288. At 600000 us a beat those are 0, 600, 1200 and 1800 ms.
  return Cat({Header(0, 1, 96),
              Track(Cat({{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0},  // 600000 us
                         {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},
                         {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},
                         {0x00, 0xC0, 0x05},        // program 5
                         {0x00, 0xB0, 0x0A, 0x40},  // pan centre
                         {0x00, 0x90, 60, 100},
                         {0x60, 64, 90},  // running status, one beat later
                         {0x60, 60, 0, 0x00, 64, 0},
                         {0x00, 0xE0, 0x00, 0x60},  // bend up a semitone (range 2)
                         {0x60, 0xFF, 0x2F, 0x00}}))});
}

bool Parse(const Bytes& b, MidiFile* m, std::string* reason) { return ParseMidi(b.data(), b.size(), m, reason); }

TEST(Midi, ReadsEventsWithRunningStatusMetaAndSysex) {
  MidiFile m;
  std::string reason;
  ASSERT_TRUE(Parse(SmallFormat0(), &m, &reason)) << reason;
  EXPECT_EQ(m.format, 0);
  EXPECT_EQ(m.ticksPerBeat, 96u);
  ASSERT_EQ(m.tracks.size(), 1u);
  const auto& t = m.tracks[0];
  // Tempo, program, pan, two note-ons, two releases and the bend make eight; the sysex, the text
  // and the end of track leave no entry.
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].status, 0xFF);
  EXPECT_EQ(t[0].tempo, 600000u);
  EXPECT_EQ(t[4].status, 0x90);
  EXPECT_EQ(t[4].data1, 64);
  EXPECT_EQ(t[4].tick, 96u);
  EXPECT_EQ(t[6].data1, 64);
  EXPECT_EQ(t[6].data2, 0);
  // The end of track counts here although it is not stored: the last stored event is at 192, and
  // 96 more ticks of silence follow.
  EXPECT_EQ(m.lastTick, 288u);
}

TEST(Midi, MapsChannelsOntoSlots) {
  MidiFile m;
  std::string reason;
  ASSERT_TRUE(Parse(SmallFormat0(), &m, &reason));
  Sequence s;
  ASSERT_TRUE(SequenceFromMidi(m, &s, &reason)) << reason;
  // Channel 1 sounds two notes at once: two FM slots.
  EXPECT_TRUE(s.inUse[0] && s.inUse[1] && !s.inUse[2]);
  EXPECT_EQ(s.kind[0], 1);
  EXPECT_EQ(s.channelNo[1], 2);
  PlayerState p;
  PlayerLoad(&p, s, true);
  // 700 ms lies between the second note-on at 600 ms and the release of both at 1200 ms, so both
  // slots sound.
  PlayerAdvance(&p, 700);  // past the second key-on (0.6 s a beat)
  WorkImage img;
  PlayerImage(p, &img);
  EXPECT_EQ(img.header[HdrTempo], 100u);
  EXPECT_EQ(img.channel[0].note, 36);  // MIDI 60
  EXPECT_EQ(img.channel[1].note, 40);  // MIDI 64
  // Velocity is scaled to a percentage with integer division: 90 * 100 / 127 gives 70.
  EXPECT_EQ(img.channel[1].volume, 90 * 100 / 127);
  EXPECT_EQ(img.channel[0].tone, 5);
  EXPECT_EQ(img.channel[0].pan, 129);
  // Advancing is relative, so the song now stands at 1300 ms, just past the releases.
  PlayerAdvance(&p, 600);
  PlayerImage(p, &img);
  EXPECT_GT(img.channel[0].note, 95);  // both let go
  EXPECT_GT(img.channel[1].note, 95);
}

TEST(Midi, DrumsArePcmAndVoicesAreShared) {
  // Format 1: a tempo track, then chords on channel 1 and drums on channel 10.
  Bytes chord, drums;
  // Notes 48 to 57 all start at tick 0, two more than there are voices. The release of 48 comes 24
  // ticks later, when its voice already plays 56, and the bend falls on the same tick. The track
  // runs on to tick 120, which is 1250 ms at 48 ticks a beat and 500000 us.
  for (int k = 0; k < 10; ++k) chord.insert(chord.end(), {0x00, 0x90, uint8_t(48 + k), 80});
  chord.insert(chord.end(), {0x18, 0x80, 48, 0});
  chord.insert(chord.end(), {0x00, 0xE0, 0x00, 0x00});  // bend fully down
  chord.insert(chord.end(), {0x60, 0xFF, 0x2F, 0x00});
  drums = Cat({{0x00, 0x99, 36, 120, 0x30, 0x89, 36, 0}, EndOfTrack});
  Bytes file = Cat({Header(1, 3, 48), Track(Cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, EndOfTrack})),
                    Track(chord), Track(drums)});
  MidiFile m;
  std::string reason;
  ASSERT_TRUE(Parse(file, &m, &reason)) << reason;
  Sequence s;
  ASSERT_TRUE(SequenceFromMidi(m, &s, &reason)) << reason;
  int fm = 0, pcm = 0;
  for (int i = 0; i < MaxChannels; ++i) {
    if (!s.inUse[i]) continue;
    fm += s.kind[i] == 1;
    pcm += s.kind[i] == 3;
  }
  EXPECT_EQ(fm, 8);  // ten notes at once, eight voices at most
  EXPECT_EQ(pcm, 1);
  PlayerState p;
  PlayerLoad(&p, s, true);
  PlayerAdvance(&p, 10);
  WorkImage img;
  PlayerImage(p, &img);
  // The FM voices fill slots 0 to 7, so the drum lands in slot 8.
  EXPECT_EQ(img.channel[8].note, 12);  // drum note 36
  EXPECT_EQ(img.channel[8].volume, 120 * 100 / 127);
  // At 610 ms the bend, due at 250 ms, is in force and the chord track has not ended.
  PlayerAdvance(&p, 600);
  PlayerImage(p, &img);
  // Notes 56 and 57 took the voices of the two oldest, 48 and 49.
  EXPECT_EQ(img.channel[1].note, 57 - 24);
  EXPECT_TRUE(img.channel[1].flags & FlagBend);
  // A semitone is 64 pitch units, so the two-semitone bend takes off 128: 33 * 64 + 64 - 128 =
  // 2048.
  EXPECT_EQ(img.channel[1].pitch, (57 - 24) * 64 + 64 - 128);  // two semitones down
}

// A note struck again in the tick its old one ends: the old voice ends, the
// new one sounds on.
TEST(Midi, ANoteOffEndsTheOldestVoiceOfItsPitch) {
  // The new 60 has to come before the release in the same tick, so that two voices of one pitch
  // are open when the release arrives. The differing velocities tell them apart later.
  const Bytes file = Cat({Header(0, 1, 48), Track(Cat({{0x00, 0x90, 64, 90, 0x00, 60, 91},  // slots 0 and 1
                                                       {0x30, 0x80, 64, 0},              // slot 0 free again
                                                       {0x30, 0x90, 60, 92},             // the new 60 takes slot 0
                                                       {0x00, 0x80, 60, 0},              // the old 60 ends
                                                       {0x60, 0x80, 60, 0}, EndOfTrack}))});
  MidiFile m;
  std::string reason;
  ASSERT_TRUE(Parse(file, &m, &reason)) << reason;
  Sequence s;
  ASSERT_TRUE(SequenceFromMidi(m, &s, &reason)) << reason;
  std::vector<std::pair<int, int>> offs;  // slot, tick
  for (const SeqEvent& e : s.events)
    if (e.op == SeqOp::NoteOff) offs.push_back({e.slot, int(e.tick)});
  // The release at tick 96 goes to slot 1, which has held 60 since tick 0; slot 0 keeps the new
  // note until tick 192.
  EXPECT_EQ(offs, (std::vector<std::pair<int, int>>{{0, 48}, {1, 96}, {0, 192}}));
  PlayerState p;
  PlayerLoad(&p, s, true);
  WorkImage img;
  for (int ms : {1100, 1900}) {  // a beat is 48 ticks, half a second
    // The list holds absolute song times while PlayerAdvance takes a step, hence the subtraction:
    // 1100 ms first, then 800 more. Both times lie between the restrike at 1000 ms and the final
    // release at 2000 ms.
    PlayerAdvance(&p, ms - uint32_t(p.songMs));
    PlayerImage(p, &img);
    SCOPED_TRACE(ms);
    EXPECT_EQ(img.channel[0].note, 60 - 24);
    // Velocity 92 gives 72 where the old note's 91 would give 71, so this proves which of the two
    // is sounding.
    EXPECT_EQ(img.channel[0].volume, 92 * 100 / 127);
    EXPECT_GT(img.channel[1].note, 95);
  }
}

TEST(Midi, MalformedFilesFailCleanly) {
  const Bytes good = SmallFormat0();
  Bytes badLength = good;
  // Offset 21 is the low byte of the track length: the chunk claims 255 bytes where 47 follow.
  badLength[14 + 7] = 0xFF;  // the track claims more than the file holds
  Bytes hugeHeader = good;
  hugeHeader[4] = 0x7F;
  // The first event begins with a data byte, and no earlier status exists for it to run on.
  Bytes noStatus = Cat({Header(0, 1, 96), Track({0x00, 0x40, 0x40})});
  // A variable-length number may take four bytes at most; this delta takes five.
  Bytes longDelta = Cat({Header(0, 1, 96), Track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1})});
  Bytes metaPastEnd = Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x10, 'a'})});
  // The length 0x81 0x00 decodes to 128, with a single byte behind it.
  Bytes sysexPastEnd = Cat({Header(0, 1, 96), Track({0x00, 0xF0, 0x81, 0x00, 0x01})});
  Bytes cutEvent = Cat({Header(0, 1, 96), Track({0x00, 0x90, 60})});
  // A status byte stands where the velocity is due.
  Bytes statusAsData = Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 0x90})});
  Bytes format2 = Cat({Header(2, 1, 96), Track(EndOfTrack)});
  Bytes format0Two = Cat({Header(0, 2, 96), Track(EndOfTrack), Track(EndOfTrack)});
  Bytes zeroDivision = Cat({Header(0, 1, 0), Track(EndOfTrack)});
  // Nothing is wrong with the structure here, but there is no note to play, which also counts as
  // failure.
  Bytes noNotes = Cat({Header(0, 1, 96), Track(Cat({{0x00, 0xC0, 0x01}, EndOfTrack}))});
  Bytes onlyOtherChunks = Cat({Header(0, 1, 96), {'X', 'Y', 'Z', 'W', 0, 0, 0, 0}});
  const Bytes* cases[] = {&badLength, &hugeHeader, &noStatus, &longDelta, &metaPastEnd, &sysexPastEnd,
                          &cutEvent, &statusAsData, &format2, &format0Two, &zeroDivision, &noNotes,
                          &onlyOtherChunks};
  for (const Bytes* b : cases) {
    Sequence s;
    std::string reason;
    EXPECT_FALSE(SequenceFromFile(*b, &s, &reason)) << (b - cases[0]);
    EXPECT_FALSE(reason.empty());
  }
  // Every cut-off prefix of a good file fails or plays, never reads past its end.
  for (size_t n = 0; n < good.size(); ++n) {
    // The loop stops short of the full size, and each prefix has to be refused, from the empty one
    // to the one lacking just the last byte of the end-of-track event.
    Bytes prefix(good.begin(), good.begin() + long(n));
    Sequence s;
    std::string reason;
    EXPECT_FALSE(SequenceFromFile(prefix, &s, &reason)) << n;
  }
}

// The division 0xE728 holds -25 in its high byte and 40 in its low one. The release waits 0x87
// 0x68, that is 7 * 128 + 104 = 1000 ticks, or one second. The unknown chunk before the track has
// to be stepped over by its length.
TEST(Midi, SmpteTimeAndUnknownChunks) {
  // 25 frames of 40 ticks: 1000 ticks a second, played as 500 a beat at 120 BPM.
  Bytes file = Cat({Header(0, 1, uint16_t(0xE728)), {'J', 'U', 'N', 'K', 0, 0, 0, 2, 1, 2},
                    Track(Cat({{0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00}, {0x00, 0x90, 60, 64},
                               {0x87, 0x68, 0x80, 60, 0}, EndOfTrack}))});
  MidiFile m;
  std::string reason;
  ASSERT_TRUE(Parse(file, &m, &reason)) << reason;
  EXPECT_TRUE(m.smpte);
  EXPECT_EQ(m.ticksPerBeat, 500u);
  Sequence s;
  ASSERT_TRUE(SequenceFromMidi(m, &s, &reason));
  EXPECT_EQ(s.tempo.size(), 1u);  // tempo changes do not apply to SMPTE time
  EXPECT_EQ(s.tempo[0].usPerBeat, 500000u);
}

// A missing directory gives an empty list, which the callers turn into a skip. The order is
// whatever readdir yields, so the first song may differ between machines.
std::vector<std::string> RealSongs() {
  std::vector<std::string> out;
  const char* dir = "/usr/share/planetblupi/music";
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".mid") out.push_back(std::string(dir) + "/" + n);
    }
    closedir(d);
  }
  return out;
}

// A file that cannot be opened comes back empty, the same as an empty file.
Bytes ReadFile(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

TEST(Midi, PlaysRealSongs) {
  auto songs = RealSongs();
  if (songs.empty()) GTEST_SKIP() << "planetblupi-music-midi is not installed";
  for (const auto& path : songs) {
    Bytes b = ReadFile(path);
    Sequence s;
    std::string reason;
    ASSERT_TRUE(SequenceFromFile(b, &s, &reason)) << path << ": " << reason;
    PlayerState p;
    PlayerLoad(&p, s, true);
    int inUse = 0;
    for (bool u : s.inUse) inUse += u;
    EXPECT_GT(inUse, 1) << path;
    std::vector<uint8_t> first(MaxChannels);
    WorkImage img;
    PlayerImage(p, &img);
    // The counts after loading are the baseline, so just the changes during playback are counted
    // below.
    for (int i = 0; i < MaxChannels; ++i) first[i] = img.channel[i].keyOnCount;
    int keyOns = 0;
    for (int step = 0; step < 1000; ++step) {  // ten seconds
      PlayerAdvance(&p, 10);
      PlayerImage(p, &img);
      for (int i = 0; i < MaxChannels; ++i) {
        // Comparing for a difference, not for growth, keeps this right when the 8-bit count wraps.
        // Several key-ons of one slot within a 10 ms step count as one.
        if (img.channel[i].keyOnCount != first[i]) ++keyOns;
        first[i] = img.channel[i].keyOnCount;
        ASSERT_TRUE(img.channel[i].note <= 95 || img.channel[i].note == 255) << path;
      }
    }
    EXPECT_GT(keyOns, 10) << path;
    EXPECT_GT(img.header[HdrTempo], 20u) << path;
    EXPECT_GT(img.header[HdrTotalClockCount], 0u) << path;

    // Cut-off copies of a real file fail cleanly (or play what is left).
    for (size_t n : {size_t(13), size_t(22), b.size() / 2, b.size() - 1}) {
      // 13 bytes is one short of the header, and 22 is the header plus a track chunk's 8-byte head
      // without its events.
      Bytes cut(b.begin(), b.begin() + long(n));
      Sequence c;
      SequenceFromFile(cut, &c, &reason);
    }
  }
}

}  // namespace

namespace {

// Damaged copies of a real song: each must load or fail with a reason, and
// (under the sanitizers) never read outside the bytes it was given.
TEST(Midi, DamagedRealSongsFailOrPlayButNeverOverrun) {
  auto songs = RealSongs();
  if (songs.empty()) GTEST_SKIP() << "planetblupi-music-midi is not installed";
  Bytes original = ReadFile(songs.front());
  // The damage below takes remainders by the file's size, so an empty file must stop the test
  // here.
  ASSERT_FALSE(original.empty());
  // A fixed seed makes each run damage the same bytes of a given song, so a failing round can be
  // repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    Bytes b = original;
    // One to eight bytes are overwritten. The new value comes from bits 16 to 23 because the low
    // bits of such a generator repeat after short periods.
    for (int k = 0; k < 1 + round % 8; ++k) b[next() % b.size()] = uint8_t(next() >> 16);
    // Every third round also cuts the copy, possibly down to nothing.
    if (round % 3 == 0) b.resize(next() % b.size());
    Sequence s;
    std::string reason;
    if (!SequenceFromFile(b, &s, &reason)) {
      EXPECT_FALSE(reason.empty());
      continue;
    }
    PlayerState p;
    PlayerLoad(&p, s, true);
    // Files that still load are played for two seconds, so that odd values which passed the parser
    // reach the player too.
    for (int step = 0; step < 50; ++step) PlayerAdvance(&p, 40);
  }
}

}  // namespace
