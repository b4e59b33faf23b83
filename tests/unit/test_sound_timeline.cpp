#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "record/sound_timeline.h"

namespace {

constexpr uint32_t Rate = 48000;
constexpr uint32_t Period = 480;  // 10 ms packets

// A packet as a device gives it: Device is its first frame on the device's
// own count (frames the capture missed are counted too), Late how much
// after its true time it was stamped.
struct SimPacket {
  uint64_t Device;
  uint32_t Frames = Period;
  uint32_t Flags = 0;
  int64_t LateUs = 0;
};

struct Captured {
  std::vector<PacketPlacement> Placed;
  std::vector<SoundEntry> Entries;
};

// The tick clock's time of a device frame, the device's clock running
// `ppm` fast against it.
int64_t TrueUs(uint64_t device, double ppm) {
  return 2000000 + std::llround(double(device) * 1e6 / Rate * (1 + ppm * 1e-6));
}

// Feeds the packets as the capture does: each one offered, then every
// placement that can be made; a pause of more than a poll (50 ms) with no
// packet flushes what is held, as an idle device does.
Captured Feed(SoundTimeline* t, const std::vector<SimPacket>& packets, double ppm = 0) {
  Captured run;
  auto take = [&](bool flush) {
    PacketPlacement p;
    while (PlaceNextPacket(t, flush, &p)) {
      run.Placed.push_back(p);
      for (int i = 0; i < p.EntryCount; ++i) run.Entries.push_back(p.Entries[i]);
    }
  };
  for (size_t i = 0; i < packets.size(); ++i) {
    const SimPacket& s = packets[i];
    if (i > 0 && TrueUs(s.Device, ppm) - TrueUs(packets[i - 1].Device, ppm) > 50000) take(true);
    const int64_t stamp = (s.Flags & PacketTimestampError) ? 0 : TrueUs(s.Device, ppm) + s.LateUs;
    EXPECT_TRUE(OfferPacket(t, stamp, s.Frames, s.Flags));
    take(false);
  }
  take(true);
  return run;
}

std::vector<SimPacket> Steady(uint64_t from, uint64_t to) {
  std::vector<SimPacket> out;
  for (uint64_t d = from; d < to; d += Period) out.push_back(SimPacket{d});
  return out;
}

void Append(std::vector<SimPacket>* a, const std::vector<SimPacket>& b) { a->insert(a->end(), b.begin(), b.end()); }

SoundTimeline Opened() {
  SoundTimeline t;
  BeginSoundSegment(&t, Rate, 2, 32, 3);
  return t;
}

std::vector<SoundEntry> OfKind(const Captured& run, uint8_t kind) {
  std::vector<SoundEntry> out;
  for (const SoundEntry& e : run.Entries)
    if (e.Kind == kind) out.push_back(e);
  return out;
}

// Every packet lands where its device frame is (the file's sample k is the
// device's frame k: gaps became silence), within `slack` frames; every sync
// entry's time is its sample's true time within `syncUs`.
void ExpectInPlace(const Captured& run, const std::vector<SimPacket>& packets, double ppm, uint64_t slack, int64_t syncUs,
                   const std::string& what) {
  ASSERT_EQ(run.Placed.size(), packets.size()) << what;
  uint64_t worst = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const uint64_t d = packets[i].Device, s = run.Placed[i].Sample;
    worst = std::max(worst, s > d ? s - d : d - s);
  }
  EXPECT_LE(worst, slack) << what << ": a packet is that many frames from its place";
  for (const SoundEntry& e : OfKind(run, SoundSync)) {
    EXPECT_LE(std::llabs(e.TimeUs - TrueUs(e.Sample, ppm)), syncUs) << what << ": sync at sample " << e.Sample;
  }
}

uint64_t GapFrames(const Captured& run) {
  uint64_t sum = 0;
  for (const SoundEntry& e : OfKind(run, SoundGap)) sum += e.Length;
  return sum;
}

TEST(SoundTimeline, PacketsLandAtTheirTimeThroughGapsLossesJitterAndBadStamps) {
  struct Case {
    std::string Name;
    std::vector<SimPacket> Packets;
    size_t Gaps;         // gap entries
    uint64_t GapFrames;  // their silence, within a millisecond
    int64_t SyncUs = 1000;  // how far a sync's time may be from its sample's
  };
  std::vector<Case> cases;
  cases.push_back({"steady", Steady(0, 10 * Rate), 0, 0});
  {
    // Loopback while nothing plays: no packets for 1.5 s.
    std::vector<SimPacket> p = Steady(0, 2 * Rate);
    Append(&p, Steady(2 * Rate + 72000, 6 * Rate));
    cases.push_back({"a pause", p, 1, 72000});
  }
  {
    // 30 ms and then 15 ms lost, each said by the packet after it; the
    // second is shorter than any gap the stamps alone would make.
    std::vector<SimPacket> p = Steady(0, Rate);
    std::vector<SimPacket> rest = Steady(Rate + 1440, 2 * Rate);
    rest[0].Flags = PacketDiscontinuity;
    Append(&p, rest);
    rest = Steady(2 * Rate + 720, 3 * Rate);
    rest[0].Flags = PacketDiscontinuity;
    Append(&p, rest);
    cases.push_back({"discontinuities", p, 2, 2160});
  }
  {
    // Stamps not to be trusted, one alone and three in a row: their place
    // is the count since the last good one.
    std::vector<SimPacket> p = Steady(0, 3 * Rate);
    p[40].Flags = PacketTimestampError;
    for (int i = 120; i < 123; ++i) p[i].Flags = PacketTimestampError;
    cases.push_back({"timestamp errors", p, 0, 0});
  }
  {
    // Stamps as Wine's period timer makes them: one or two in a row up to
    // 15 ms late, now and then one 7 ms early, and a wobble of a few
    // hundred microseconds on all.
    std::vector<SimPacket> p = Steady(0, 20 * Rate);
    uint32_t seed = 7;
    for (size_t i = 0; i < p.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      p[i].LateUs = (seed >> 8) % 400;
      if (i % 17 == 5) p[i].LateUs += 10400;
      if (i % 17 == 6 && i % 2 == 0) p[i].LateUs += 11400;
      if (i % 53 == 11) p[i].LateUs -= 7000;
    }
    p[0].LateUs = 9000;  // the very first is late too
    cases.push_back({"stamps off", p, 0, 0});
    // ... and a real pause among them is still found, to the millisecond,
    // right after two late stamps that agree with each other.
    std::vector<SimPacket> q(p.begin(), p.begin() + 483);
    for (size_t i = 483; i < p.size(); ++i) {
      SimPacket s = p[i];
      s.Device += 24000;
      q.push_back(s);
    }
    cases.push_back({"a pause among stamps off", q, 1, 24000});
  }
  {
    // A stream the sound server moved to another device: it stalls for 2 s,
    // then stamps in bunches for a while (two alike, one later), as Wine's
    // did in a test here.
    std::vector<SimPacket> p = Steady(0, 3 * Rate);
    std::vector<SimPacket> rest = Steady(5 * Rate, 9 * Rate);
    const int64_t bunch[3] = {5300, -4700, 700};
    for (size_t i = 0; i < 150; ++i) rest[i].LateUs = bunch[i % 3];
    Append(&p, rest);
    cases.push_back({"bunched stamps after a stall", p, 1, 2 * Rate, 1500});
  }
  for (const Case& c : cases) {
    SoundTimeline t = Opened();
    const Captured run = Feed(&t, c.Packets);
    const std::vector<SoundEntry> gaps = OfKind(run, SoundGap);
    EXPECT_EQ(gaps.size(), c.Gaps) << c.Name;
    EXPECT_NEAR(double(GapFrames(run)), double(c.GapFrames), 48) << c.Name;
    ExpectInPlace(run, c.Packets, 0, 48, c.SyncUs, c.Name);
    // A start, then a sync about once a second and after every gap.
    ASSERT_FALSE(run.Entries.empty()) << c.Name;
    EXPECT_EQ(run.Entries[0].Kind, SoundStart) << c.Name;
    EXPECT_EQ(run.Entries[0].Sample, 0u) << c.Name;
    const std::vector<SoundEntry> syncs = OfKind(run, SoundSync);
    const uint64_t seconds = (run.Placed.back().Sample - GapFrames(run)) / Rate;  // of sound
    EXPECT_GE(syncs.size(), seconds) << c.Name;
    EXPECT_LE(syncs.size(), seconds + 2 + 2 * c.Gaps + 4) << c.Name;
    for (size_t i = 1; i < syncs.size(); ++i) {
      uint64_t silence = 0;  // a gap between them moves the next one on
      for (const SoundEntry& g : gaps)
        if (g.Sample >= syncs[i - 1].Sample && g.Sample < syncs[i].Sample) silence += g.Length;
      EXPECT_LE(syncs[i].Sample - syncs[i - 1].Sample - silence, Rate + 4 * Period) << c.Name;
    }
    for (const SoundEntry& g : gaps) {
      const bool synced = std::any_of(syncs.begin(), syncs.end(), [&](const SoundEntry& s) {
        return s.Sample >= g.Sample + g.Length && s.Sample <= g.Sample + g.Length + 4 * Period;
      });
      EXPECT_TRUE(synced) << c.Name << ": no sync right after the gap at " << g.Sample;
    }
  }
}

TEST(SoundTimeline, AnHourOfDriftMakesNoGapAndTheSyncsFollowIt) {
  // The device's clock 100 ppm fast (0.36 s over the hour) and slow.
  for (const double ppm : {100.0, -100.0}) {
    SoundTimeline t = Opened();
    const std::vector<SimPacket> packets = Steady(0, uint64_t(3600) * Rate);
    const Captured run = Feed(&t, packets, ppm);
    EXPECT_TRUE(OfKind(run, SoundGap).empty()) << ppm;
    ExpectInPlace(run, packets, ppm, 0, 5, "drift");
    const std::vector<SoundEntry> syncs = OfKind(run, SoundSync);
    EXPECT_NEAR(double(syncs.size()), 3600, 2) << ppm;
    const SoundEntry& last = syncs.back();
    EXPECT_NEAR(double(last.TimeUs - syncs[0].TimeUs) - double(last.Sample - syncs[0].Sample) * 1e6 / Rate,
                3600e6 * ppm * 1e-6, 20000)
        << ppm;
  }
}

TEST(SoundTimeline, ADeviceOpenedAgainGoesOnAfterSilenceAsLongAsItWasGone) {
  SoundTimeline t = Opened();
  std::vector<SimPacket> first = Steady(0, 3 * Rate);
  Captured a = Feed(&t, first);
  const SoundEntry stop = StopSound(&t, SoundStoppedDeviceLost);
  EXPECT_EQ(stop.Kind, SoundStop);
  EXPECT_EQ(stop.Sample, 3 * Rate);
  EXPECT_EQ(stop.Reason, SoundStoppedDeviceLost);
  // Another device, 2.5 s later on the tick clock, its own count from 0.
  BeginSoundSegment(&t, Rate, 2, 32, 3);
  std::vector<SimPacket> second = Steady(0, 2 * Rate);
  for (SimPacket& p : second) p.LateUs = TrueUs(5 * Rate + Rate / 2, 0) - TrueUs(0, 0);
  const Captured b = Feed(&t, second);
  ASSERT_GE(b.Entries.size(), 3u);
  EXPECT_EQ(b.Entries[0].Kind, SoundGap);
  EXPECT_EQ(b.Entries[0].Sample, 3 * Rate);
  EXPECT_NEAR(double(b.Entries[0].Length), 2.5 * Rate, 1);
  EXPECT_EQ(b.Entries[1].Kind, SoundStart);
  EXPECT_EQ(b.Entries[1].Sample, b.Placed[0].Sample);
  EXPECT_NEAR(double(b.Placed[0].Sample), 5.5 * Rate, 1);
  EXPECT_EQ(b.Entries[1].Rate, Rate);
  for (const SoundEntry& e : OfKind(b, SoundSync))
    EXPECT_NEAR(double(e.TimeUs), double(TrueUs(e.Sample, 0)), 1) << e.Sample;
}

TEST(SoundTimeline, SilentPacketsKeepTheirFlagForTheWriterAndTheirPlace) {
  SoundTimeline t = Opened();
  std::vector<SimPacket> p = Steady(0, Rate);
  for (int i = 10; i < 20; ++i) p[i].Flags = PacketSilent;
  const Captured run = Feed(&t, p);
  for (int i = 0; i < int(p.size()); ++i) {
    EXPECT_EQ((run.Placed[i].Flags & PacketSilent) != 0, i >= 10 && i < 20) << i;
    EXPECT_EQ(run.Placed[i].Sample, p[i].Device) << i;
    EXPECT_EQ(run.Placed[i].Silence, 0u) << i;
  }
}

TEST(SoundTimeline, TheCounterAndTheTickClockPairUp) {
  // A 10 MHz counter after 30 days: no overflow on the way to 100 ns.
  const int64_t frequency = 10000000, count = int64_t(30) * 86400 * frequency + 12345;
  EXPECT_EQ(HnsFromCounter(count, frequency), count);
  EXPECT_EQ(HnsFromCounter(int64_t(3) * 3579545 + 3579545 / 2, 3579545), 34999998);  // 0.5 counts short of 3.5 s
  const TickClockMap m{1000000000, 250000};  // counter 100 s was 0.25 s after the start clock
  EXPECT_EQ(TickUsFromHns(m, 1000000000), 250000);
  EXPECT_EQ(TickUsFromHns(m, 1000012345), 251234);
  EXPECT_EQ(TickUsFromHns(m, 999999995), 249999);
}

}  // namespace
