#include "record/sound_timeline.h"

#include <cmath>

int64_t TickUsFromHns(const TickClockMap& m, int64_t hns) {
  const int64_t d = hns - m.AnchorHns;
  // Floor, so a stamp a fraction of a microsecond before the anchor is -1.
  return m.AnchorUs + (d >= 0 ? d / 10 : -((-d + 9) / 10));
}

int64_t HnsFromCounter(int64_t count, int64_t frequency) {
  if (frequency <= 0) return 0;
  return count / frequency * 10000000 + count % frequency * 10000000 / frequency;
}

namespace {

SoundEntry Entry(uint8_t kind, uint64_t sample) {
  SoundEntry e;
  e.Kind = kind;
  e.Sample = sample;
  return e;
}

void Add(PacketPlacement* p, const SoundEntry& e) {
  if (p->EntryCount < 3) p->Entries[p->EntryCount++] = e;
}

void AddGap(SoundTimeline* t, PacketPlacement* p, uint64_t frames) {
  SoundEntry gap = Entry(SoundGap, t->FileFrames);
  gap.Length = frames;
  Add(p, gap);
  p->Silence += frames;
  t->FileFrames += frames;
}

void AddSync(SoundTimeline* t, PacketPlacement* p, int64_t timeUs) {
  SoundEntry sync = Entry(SoundSync, t->FileFrames);
  sync.TimeUs = timeUs;
  Add(p, sync);
  t->SyncSample = t->FileFrames;
  t->SyncDue = false;
}

void MarkGood(SoundTimeline* t, int64_t timeUs) {
  t->HaveGood = t->GoodInSegment = true;
  t->GoodSample = t->FileFrames;
  t->GoodUs = timeUs;
}

// Frames after the last good packet's first frame at which `timeUs` falls.
double FramesSinceGood(const SoundTimeline& t, int64_t timeUs) {
  return double(timeUs - t.GoodUs) * t.Rate / 1e6;
}

}  // namespace

void BeginSoundSegment(SoundTimeline* t, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t formatTag) {
  if (t->Rate == 0) t->Rate = rate;
  t->Start = Entry(SoundStart, 0);
  t->Start.Rate = rate;
  t->Start.Channels = channels;
  t->Start.Bits = bits;
  t->Start.FormatTag = formatTag;
  t->StartPending = true;
  t->Open = false;
}

PacketPlacement PlacePacket(SoundTimeline* t, int64_t timeUs, uint32_t frames, uint32_t flags) {
  PacketPlacement p;
  const bool trusted = (flags & PacketTimestampError) == 0;
  if (t->StartPending) {
    // A device (re)opened: the time since the file's end, on the old
    // segment's line, is silence.
    if (trusted && t->HaveGood) {
      const double late = FramesSinceGood(*t, timeUs) - double(t->FileFrames - t->GoodSample);
      if (late >= 0.5) AddGap(t, &p, uint64_t(std::llround(late)));
    }
    t->Start.Sample = t->FileFrames;
    Add(&p, t->Start);
    t->StartPending = false;
    t->Open = true;
    t->GoodInSegment = false;
    if (trusted) {
      AddSync(t, &p, timeUs);
      MarkGood(t, timeUs);
    } else {
      t->SyncDue = true;
    }
  } else if (!trusted) {
    // Its place is the count since the last good packet: right after the
    // packet before it. The next good one says where the line is again.
    t->SyncDue = true;
  } else if (!t->GoodInSegment) {
    AddSync(t, &p, timeUs);
    MarkGood(t, timeUs);
  } else {
    // Against the previous good packet, never the segment's start: the two
    // clocks drift apart by tens of ppm, which adds up over an hour but not
    // between two packets.
    const double ahead = FramesSinceGood(*t, timeUs) - double(t->FileFrames - t->GoodSample);
    const double jitter = double(SoundJitterUs) * t->Rate / 1e6;
    const bool lost = (flags & PacketDiscontinuity) != 0;
    if (ahead > jitter || (lost && ahead >= 0.5)) {
      AddGap(t, &p, uint64_t(std::llround(ahead)));
      t->SyncDue = true;
    } else if (ahead < -jitter || lost) {
      t->SyncDue = true;  // the stamps went back, or the device says it lost some
    }
    if (t->SyncDue || t->FileFrames - t->SyncSample >= t->Rate) AddSync(t, &p, timeUs);
    MarkGood(t, timeUs);
  }
  p.Sample = t->FileFrames;
  t->FileFrames += frames;
  return p;
}

SoundEntry StopSound(SoundTimeline* t, uint8_t reason) {
  SoundEntry stop = Entry(SoundStop, t->FileFrames);
  stop.Reason = reason;
  t->StartPending = false;
  t->Open = false;
  t->GoodInSegment = false;
  return stop;
}
