/*
 * Drives the simulated player with hand-fed milliseconds and checks the picture of its state that
 * comes out. A Sequence, parsed from MML or built as the demo song, goes into a PlayerState
 * through PlayerLoad; PlayerAdvance, PlayerCommand and PlayerSetMasks change that state, and
 * PlayerImage renders it as a WorkImage. WriteWorkArea lays such an image out as bytes, which is
 * tested with hand-set values. The tests pass time in chosen steps, so they can expect exact
 * positions and counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "sim/demo_song.h"
#include "sim/mml.h"
#include "sim/player.h"
#include "sim/work_image.h"

namespace {

// One slot, one beat per note at 120 BPM (48 ticks a beat): c d e f, looping.
Sequence FourNotes() {
  Sequence s;
  s.ticksPerBeat = 48;
  // The tempo is in microseconds per beat, so a beat lasts 500 ms. Four quarter notes make 4 x 48
  // = 192 ticks, or two seconds a pass.
  s.tempo = {{0, 500000}};
  std::vector<SeqEvent> ev;
  uint32_t end = 0;
  std::string error;
  EXPECT_TRUE(ParseMml("o4 l4 q8 v100 c d e f", 0, 0, &ev, &end, &error)) << error;
  s.events = ev;
  s.lengthTicks = end;
  s.kind[0] = 1;
  s.channelNo[0] = 1;
  s.inUse[0] = true;
  EXPECT_TRUE(NormalizeSequence(&s));
  return s;
}

WorkImage Image(const PlayerState& p) {
  WorkImage img;
  PlayerImage(p, &img);
  return img;
}

TEST(SimPlayer, TimeMovesClockElapsedNotesAndLoops) {
  PlayerState p;
  PlayerLoad(&p, FourNotes(), true);
  WorkImage img = Image(p);
  EXPECT_EQ(img.header[HdrStatusFlags], StatusPlaying);
  EXPECT_EQ(img.header[HdrTotalClockCount], 192u);
  EXPECT_EQ(img.header[HdrTempo], 120u);
  PlayerAdvance(&p, 10);
  img = Image(p);
  EXPECT_EQ(img.channel[0].note, 36);  // o4 c
  EXPECT_EQ(img.channel[0].pitch, 36 * 64 + 64);
  uint8_t firstCount = img.channel[0].keyOnCount;
  PlayerAdvance(&p, 1240);  // 1.25 s: the third beat, e
  // In all 1250 ms have passed, which is 2.5 beats or 120 ticks. Elapsed time counts hundredths of
  // a second, hence 125.
  img = Image(p);
  EXPECT_EQ(img.channel[0].note, 40);
  // The subtraction is done as int, so the cast back to 8 bits keeps the difference right even if
  // the counter wraps between the two readings.
  EXPECT_EQ(uint8_t(img.channel[0].keyOnCount - firstCount), 2);
  EXPECT_EQ(img.header[HdrElapsedTime], 125u);
  EXPECT_EQ(img.header[HdrClockCount], 120u);
  EXPECT_EQ(img.header[HdrLoopCount], 0u);
  PlayerAdvance(&p, 1000);  // past the end: round again
  // 2250 ms is 216 ticks; taking off one pass of 192 leaves clock 24, halfway through the first c
  // again.
  img = Image(p);
  EXPECT_EQ(img.header[HdrLoopCount], 1u);
  EXPECT_EQ(img.header[HdrClockCount], 24u);
  EXPECT_EQ(img.channel[0].note, 36);
}

TEST(SimPlayer, TransportCommands) {
  PlayerState p;
  PlayerLoad(&p, FourNotes(), true);
  PlayerAdvance(&p, 600);
  EXPECT_TRUE(PlayerCommand(&p, 4, 0));  // pause: time stands
  WorkImage paused = Image(p);
  EXPECT_EQ(paused.header[HdrStatusFlags], StatusPlaying | StatusPaused);
  // Five seconds would be two and a half passes if time still ran.
  PlayerAdvance(&p, 5000);
  EXPECT_EQ(Image(p).header[HdrClockCount], paused.header[HdrClockCount]);
  EXPECT_TRUE(PlayerCommand(&p, 2, 0));  // play resumes where it stood
  EXPECT_EQ(Image(p).header[HdrStatusFlags], StatusPlaying);
  PlayerAdvance(&p, 100);
  EXPECT_GT(Image(p).header[HdrClockCount], paused.header[HdrClockCount]);

  EXPECT_TRUE(PlayerCommand(&p, 3, 0));  // stop: silent, no note
  WorkImage stopped = Image(p);
  EXPECT_EQ(stopped.header[HdrStatusFlags], 0u);
  EXPECT_EQ(stopped.channel[0].note, 255);
  EXPECT_EQ(stopped.channel[0].barLevel, 0);
  EXPECT_TRUE(PlayerCommand(&p, 4, 0));  // pause does nothing while stopped
  EXPECT_EQ(Image(p).header[HdrStatusFlags], 0u);
  EXPECT_TRUE(PlayerCommand(&p, 2, 0));  // play starts from the top
  // Zero elapsed time is what tells a start after stop from the resume after pause above.
  EXPECT_EQ(Image(p).header[HdrElapsedTime], 0u);
  EXPECT_FALSE(PlayerCommand(&p, 9, 0));
}

TEST(SimPlayer, FadeRunsTheVolumeDownThenStops) {
  PlayerState p;
  PlayerLoad(&p, FourNotes(), true);
  PlayerAdvance(&p, 100);
  uint8_t full = Image(p).channel[0].volume;
  ASSERT_TRUE(PlayerCommand(&p, 5, 8));  // 8 x 250 ms
  // Halfway through the 2000 ms fade the song still counts as playing, only quieter. The later
  // step of 1001 ms brings the total to 2001, just past the end, where the status must drop to
  // stopped.
  PlayerAdvance(&p, 1000);
  WorkImage half = Image(p);
  EXPECT_EQ(half.header[HdrStatusFlags], StatusPlaying);
  EXPECT_LT(half.channel[0].volume, full);
  EXPECT_GT(half.channel[0].volume, 0);
  PlayerAdvance(&p, 1001);
  EXPECT_EQ(Image(p).header[HdrStatusFlags], 0u);
}

TEST(SimPlayer, MasksSilenceChannelsWhileTheirNotesGoOn) {
  PlayerState p;
  PlayerLoad(&p, FourNotes(), true);
  uint8_t masks[128] = {};
  masks[0] = 1;
  // Must read back as 1: the image holds a mask as 0 or 1, whatever nonzero value was set.
  masks[5] = 7;
  masks[100] = 1;  // no such channel
  PlayerSetMasks(&p, masks);
  PlayerAdvance(&p, 100);
  WorkImage a = Image(p);
  EXPECT_EQ(a.mask[0], 1);
  EXPECT_EQ(a.mask[5], 1);
  EXPECT_EQ(a.mask[1], 0);
  EXPECT_EQ(a.channel[0].volume, 0);
  EXPECT_EQ(a.channel[0].barLevel, 0);
  // At 600 ms the second note has begun. Note and key-on count must move on under the mask, so
  // that unmasking finds the song in its right place.
  PlayerAdvance(&p, 500);
  WorkImage b = Image(p);
  EXPECT_NE(b.channel[0].keyOnCount, a.channel[0].keyOnCount);
  EXPECT_EQ(b.channel[0].note, 38);  // d

  uint8_t none[128] = {};
  PlayerSetMasks(&p, none);
  EXPECT_GT(Image(p).channel[0].volume, 0);
}

TEST(SimPlayer, WorkAreaLayout) {
  WorkImage img;
  img.header[HdrTempo] = 132;
  img.kind[3] = 2;
  img.channelNo[3] = 4;
  img.mask[63] = 1;
  ChannelValues& c = img.channel[2];
  c.flags = 0x1101;
  c.pitch = -2;
  c.detune = 300;
  c.barLevel = 0x1234;
  c.keyOnCount = 9;
  c.note = 40;
  c.tone = 7;
  c.volume = 100;
  c.pan = 129;
  c.effect[3] = EffHold;
  // The 0xCC fill makes a zero found later proof that it was written, not left over.
  std::vector<uint8_t> area(SimAreaSize(512), 0xCC);
  WriteWorkArea(img, area.data(), uint32_t(area.size()), 512);
  EXPECT_EQ(GetU32(&area[24]), 132u);
  // Three byte tables start 128 bytes apart, at 32, 160 and 288. Channel records follow from the
  // offset passed in, 48 bytes each, so record 2 starts at 512 + 96 = 608.
  EXPECT_EQ(area[32 + 3], 2);
  EXPECT_EQ(area[160 + 3], 4);
  EXPECT_EQ(area[288 + 63], 1);
  EXPECT_EQ(area[400], 0);  // the gap before the records
  const uint8_t* r = &area[512 + 2 * 48];
  EXPECT_EQ(GetU32(r), 0x1101u);
  // The pitch is signed: -2 is stored in two's complement and reads back unsigned as 0xFFFE.
  EXPECT_EQ(GetU16(r + 8), 0xFFFE);
  EXPECT_EQ(GetU16(r + 10), 300);
  EXPECT_EQ(GetU16(r + 18), 0x1234);
  EXPECT_EQ(r[20], 9);
  EXPECT_EQ(r[21], 40);
  EXPECT_EQ(r[22], 7);
  EXPECT_EQ(r[23], 100);
  EXPECT_EQ(r[24], 129);
  EXPECT_EQ(GetU16(r + 38), EffHold);

  // A short area takes what fits and nothing beyond it.
  std::vector<uint8_t> small(300 + 16, 0xCC);
  // The buffer is 16 bytes longer than the size passed, so an overrun would land where the test
  // can see it. The records offset of 512 lies wholly beyond this area.
  WriteWorkArea(img, small.data(), 300, 512);
  EXPECT_EQ(small[299], 0);
  EXPECT_EQ(small[300], 0xCC);
}

// Letters the display would show for a slot: any of H V T W P N.
bool SlotShowsLetter(uint16_t v) { return (v & (0x8000 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100)) != 0; }

TEST(SimDemoSong, LooksLikeMusicOnEveryUnit) {
  Sequence demo = BuildDemoSong();
  int inUse = 0;
  std::set<std::pair<int, int>> numbers;
  std::set<int> kinds;
  for (int i = 0; i < MaxChannels; ++i) {
    if (!demo.inUse[i]) continue;
    ++inUse;
    kinds.insert(demo.kind[i]);
    // Kind and channel number together must pick out one slot; insert reports false in second when
    // the pair was already there.
    EXPECT_TRUE(numbers.insert({demo.kind[i], demo.channelNo[i]}).second) << "slot " << i;
  }
  EXPECT_GE(inUse, 48);
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3}));

  PlayerState p;
  PlayerLoad(&p, demo, true);
  uint8_t firstCount[MaxChannels], keyOns[MaxChannels] = {};
  int maxBar = 0, bends = 0, tempoChanges = 0;
  std::set<int> pans[MaxChannels], pitchesOfOneNote;
  int rests = 0;
  WorkImage img = Image(p);
  for (int i = 0; i < MaxChannels; ++i) firstCount[i] = img.channel[i].keyOnCount;
  int32_t lastTempo = int32_t(img.header[HdrTempo]);
  uint32_t total = img.header[HdrTotalClockCount];
  // Plays one pass in 10 ms steps and stops at the first loop. The cap of 1700 steps is 17
  // seconds; a longer song would leave the loop count at 0 and fail the check after the loop.
  for (int step = 0; step < 1700 && Image(p).header[HdrLoopCount] == 0; ++step) {
    PlayerAdvance(&p, 10);
    img = Image(p);
    EXPECT_LE(img.header[HdrClockCount], total);
    if (int32_t(img.header[HdrTempo]) != lastTempo) ++tempoChanges;
    lastTempo = int32_t(img.header[HdrTempo]);
    for (int i = 0; i < MaxChannels; ++i) {
      const ChannelValues& c = img.channel[i];
      if (!demo.inUse[i]) {
        EXPECT_EQ(c.flags & ChannelInUseBit, 0u);
        continue;
      }
      // Remembered once seen, because the 8-bit counter could later come round to its starting
      // value.
      if (c.keyOnCount != firstCount[i]) keyOns[i] = 1;
      maxBar = std::max<int>(maxBar, c.barLevel);
      pans[i].insert(c.pan);
      if (c.flags & FlagBend) ++bends;
      if (c.note > 95) ++rests;
      if (i == 0 && c.note == 60) pitchesOfOneNote.insert(c.pitch);  // vibrato on the lead
      EXPECT_LE(c.volume, 127);
      // Each effect slot has its own flag bit, the first one shifted left by s, and it must agree
      // with the slot's value both when set and when clear.
      for (int s = 0; s < 4; ++s)
        EXPECT_EQ((c.flags & (FlagEffectSlot1 << s)) != 0, SlotShowsLetter(c.effect[s])) << "slot " << i;
    }
  }
  EXPECT_EQ(Image(p).header[HdrLoopCount], 1u);
  for (int i = 0; i < MaxChannels; ++i) {
    if (demo.inUse[i]) {
      EXPECT_TRUE(keyOns[i]) << "slot " << i << " never plays";
    }
  }
  EXPECT_GE(maxBar, 200);
  EXPECT_GT(bends, 0);
  EXPECT_GT(rests, 0);
  EXPECT_GE(tempoChanges, 1);
  EXPECT_GT(pitchesOfOneNote.size(), 3u);
  EXPECT_GT(pans[2].size(), 8u);  // the low pad sweeps across
}

TEST(SimMml, NotesRestsAndErrors) {
  std::vector<SeqEvent> ev;
  uint32_t end = 0;
  std::string error;
  // Parsing starts at tick 96 with 48 ticks a beat. The dotted c takes 72 and the rest 24, so c+
  // starts at 192; it takes 12, so b- starts at 204; that takes 96, so g starts at 300. The last
  // eighth adds its full 24 in spite of q4, and the bar line adds nothing.
  ASSERT_TRUE(ParseMml("o4 c4. r8 > c+16 < b-2 | l8 q4 g", 3, 96, &ev, &end, &error)) << error;
  EXPECT_EQ(end, 96u + 72 + 24 + 12 + 96 + 24);
  std::vector<std::pair<uint32_t, int>> ons;
  for (const auto& e : ev)
    if (e.op == SeqOp::NoteOn) ons.push_back({e.tick, e.a});
  ASSERT_EQ(ons.size(), 4u);
  EXPECT_EQ(ons[0], (std::pair<uint32_t, int>{96, 36}));
  EXPECT_EQ(ons[1], (std::pair<uint32_t, int>{192, 49}));
  EXPECT_EQ(ons[2], (std::pair<uint32_t, int>{204, 46}));
  EXPECT_EQ(ons[3], (std::pair<uint32_t, int>{300, 43}));
  // A whole note is 192 ticks, which neither 5 nor 7 divides evenly. With o4 c at 36, o1 c is note
  // 0 and its flat would fall below the range.
  for (const char* bad : {"o9 c", "c5", "o1 c-", "v0 c", "V10 c", "x", "l7 c", "c1........", "p256"}) {
    ev.clear();
    EXPECT_FALSE(ParseMml(bad, 0, 0, &ev, &end, &error)) << bad;
    EXPECT_TRUE(ev.empty()) << bad;
  }
}

}  // namespace
