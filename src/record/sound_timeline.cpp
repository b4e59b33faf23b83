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

bool Trusted(const HeldPacket& h) { return (h.Flags & PacketTimestampError) == 0; }

// How many frames late held packet i is against `line`, were it and those
// before it placed from `at` on without a gap.
double FramesLate(const SoundTimeline& t, const SoundPoint& line, uint64_t at, int i) {
  for (int k = 0; k < i; ++k) at += t.Held[k].Frames;
  return double(t.Held[i].TimeUs - line.TimeUs) * t.Rate / 1e6 - double(at - line.Sample);
}

// The least lateness among the trusted held packets from `first` on; false
// when none is trusted.
bool LeastLate(const SoundTimeline& t, const SoundPoint& line, int first, double* least) {
  bool any = false;
  for (int i = first; i < t.HeldCount; ++i) {
    if (!Trusted(t.Held[i])) continue;
    const double late = FramesLate(t, line, t.FileFrames, i);
    if (!any || late < *least) *least = late;
    any = true;
  }
  return any;
}

void AddSync(SoundTimeline* t, PacketPlacement* p, const SoundPoint& at) {
  SoundEntry sync = Entry(SoundSync, at.Sample);
  sync.TimeUs = at.TimeUs;
  Add(p, sync);
  t->SyncSample = at.Sample;
  t->Synced = true;
  t->SyncDue = false;
}

void OnLine(SoundTimeline* t, PacketPlacement* p, const SoundPoint& at) {
  t->Line = at;
  t->HaveLine = t->LineInSegment = true;
  t->HaveBest = false;
  if (t->SyncDue || !t->Synced || at.Sample - t->SyncSample >= t->Rate) AddSync(t, p, at);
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
  t->HeldCount = 0;
}

bool OfferPacket(SoundTimeline* t, int64_t timeUs, uint32_t frames, uint32_t flags) {
  if (t->HeldCount > SoundLookahead) return false;
  t->Held[t->HeldCount++] = HeldPacket{timeUs, frames, flags};
  return true;
}

bool PlaceNextPacket(SoundTimeline* t, bool flush, PacketPlacement* out) {
  if (t->HeldCount == 0 || (!flush && t->HeldCount <= SoundLookahead)) return false;
  PacketPlacement p;
  const HeldPacket q = t->Held[0];
  const bool trusted = Trusted(q);
  const double gapMin = double(SoundGapMinUs) * t->Rate / 1e6;
  const double onLine = double(SoundOnLineUs) * t->Rate / 1e6;
  // Silence before it: where it and the packets after it all say.
  double late = 0;
  const bool judged = trusted && (t->StartPending ? t->HaveLine : t->LineInSegment) && LeastLate(*t, t->Line, 0, &late);
  const double ownLate = judged ? FramesLate(*t, t->Line, t->FileFrames, 0) : 0;
  uint64_t silence = 0;
  // A new device's sound goes on after the time since the old one's.
  if (judged && (late > gapMin || ((t->StartPending || (q.Flags & PacketDiscontinuity)) && late >= 0.5)))
    silence = uint64_t(std::llround(late));
  if (silence > 0) {
    SoundEntry gap = Entry(SoundGap, t->FileFrames);
    gap.Length = silence;
    Add(&p, gap);
    t->FileFrames += silence;
    t->SyncDue = true;
  }
  if (t->StartPending) {
    t->Start.Sample = t->FileFrames;
    Add(&p, t->Start);
    t->StartPending = false;
    t->LineInSegment = t->HaveBest = t->Synced = false;
  }
  if (q.Flags & PacketDiscontinuity) t->SyncDue = true;
  const SoundPoint here{t->FileFrames, q.TimeUs};
  if (!trusted) {
    // Its place is the count since the last good one: right after the
    // packet before it. The next packet on the line says where it is.
    t->SyncDue = true;
  } else if (!t->LineInSegment) {
    // The first of a segment is on the line unless one after it is earlier.
    double after = 0;
    if (!LeastLate(*t, here, 1, &after) || after >= -onLine) OnLine(t, &p, here);
  } else {
    // On the line unless late against it or the packets after it.
    const double own = ownLate - double(silence);
    double after = 0;
    const bool later = LeastLate(*t, t->Line, 1, &after) && own > after + onLine;
    if (own < -gapMin) t->SyncDue = true;  // the line was drawn through a late stamp
    if (own <= onLine && !later) {
      OnLine(t, &p, here);
    } else {
      if (!t->HaveBest || own < t->BestLate) t->Best = here, t->BestLate = int64_t(own), t->HaveBest = true;
      // None on the line for a second (the stamps moved on): the least late
      // of them draws it from there.
      if (t->FileFrames - t->Line.Sample >= t->Rate) OnLine(t, &p, t->Best);
    }
  }
  p.Silence = silence;
  p.Sample = t->FileFrames;
  p.Frames = q.Frames;
  p.Flags = q.Flags;
  t->FileFrames += q.Frames;
  for (int i = 1; i < t->HeldCount; ++i) t->Held[i - 1] = t->Held[i];
  --t->HeldCount;
  *out = p;
  return true;
}

SoundEntry StopSound(SoundTimeline* t, uint8_t reason) {
  SoundEntry stop = Entry(SoundStop, t->FileFrames);
  stop.Reason = reason;
  t->StartPending = false;
  t->LineInSegment = false;
  t->HeldCount = 0;
  return stop;
}
