#include "record/sound_timeline.h"

#include <algorithm>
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

// How late the trusted held packets are against `line` (placed from the
// file's end on without a gap), in `late`; how many there are.
int Lateness(const SoundTimeline& t, const SoundPoint& line, double late[]) {
  int n = 0;
  for (int i = 0; i < t.HeldCount; ++i) {
    if (!Trusted(t.Held[i])) continue;
    late[n++] = FramesLate(t, line, t.FileFrames, i);
  }
  return n;
}

// What most of them say: the middle one (the lower middle of an even
// count). Up to two stamps far off either way, among five, move it little.
double Middle(const double* late, int n) {
  constexpr int Most = SoundLookahead + 3;
  double sorted[Most];
  if (n > Most) n = Most;
  for (int i = 0; i < n; ++i) {
    int k = i;
    for (; k > 0 && sorted[k - 1] > late[i]; --k) sorted[k] = sorted[k - 1];
    sorted[k] = late[i];
  }
  return n > 0 ? sorted[(n - 1) / 2] : 0;
}

void AddSync(SoundTimeline* t, PacketPlacement* p, const SoundPoint& at) {
  SoundEntry sync = Entry(SoundSync, at.Sample);
  sync.TimeUs = at.TimeUs;
  Add(p, sync);
  t->SyncSample = at.Sample;
  t->Synced = true;
  t->SyncDue = false;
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
  // Against the line (a new device's: the old one's, to find the time
  // between them), or against its own stamp while there is none.
  const bool lined = t->StartPending ? t->HaveLine : t->LineInSegment;
  const bool sameSegment = lined && !t->StartPending;
  const SoundPoint ref = lined ? t->Line : SoundPoint{t->FileFrames, q.TimeUs};
  double late[SoundLookahead + 1];
  const int n = trusted ? Lateness(*t, ref, late) : 0;  // late[0] is its own
  const double most = n > 0 ? Middle(late, n) : 0;
  // Silence before it where it and most of the packets after it say so.
  uint64_t silence = 0;
  if (lined && n > 0) {
    const bool told = t->StartPending || (q.Flags & PacketDiscontinuity);
    if ((late[0] > gapMin && most > gapMin) || (told && late[0] >= 0.5 && most >= 0.5))
      silence = uint64_t(std::llround(most));
    if (most < -gapMin) t->SyncDue = true;  // the stamps went back
  }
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
    t->LineInSegment = t->Synced = false;
  }
  if ((q.Flags & PacketDiscontinuity) || !trusted) t->SyncDue = true;
  if (trusted) {
    // The line goes through its first frame at the time most say: the line
    // before it in the segment (which puts it there, and counts twice, so
    // the last few stamps before a pause cannot carry it off) and the stamps
    // around it, but none past a loss the device told of or a gap.
    // Without all the packets to judge by (the device idle or closing, when
    // the last few may come bunched) the line before it goes on alone.
    const bool partial = t->HeldCount <= SoundLookahead && sameSegment;
    double near[SoundLookahead + 3];
    int m = 0;
    if (sameSegment) near[m++] = 0, near[m++] = 0;
    for (int k = 0, i = 0; i < t->HeldCount && k < n && !partial; ++i) {
      if (i > 0 && (t->Held[i].Flags & PacketDiscontinuity)) break;
      if (!Trusted(t->Held[i])) continue;
      if (std::fabs(late[k] - late[0]) <= gapMin) near[m++] = late[k] - double(silence);
      ++k;
    }
    const double own = late[0] - double(silence);
    t->Line = SoundPoint{t->FileFrames, q.TimeUs - std::llround((own - Middle(near, m)) * 1e6 / t->Rate)};
    t->HaveLine = t->LineInSegment = true;
    if (!partial && (t->SyncDue || !t->Synced || t->FileFrames - t->SyncSample >= t->Rate)) AddSync(t, &p, t->Line);
  }
  // A packet whose stamp is not to be trusted goes where the count since
  // the last good one puts it: right after the packet before it.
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
