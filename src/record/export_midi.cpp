#include "record/export_midi.h"

#include <algorithm>
#include <cmath>

#include "link/channel_record.h"
#include "link/row_view.h"

namespace {

// The play time is in hundredths: a value read at a tick was reached some
// time within the 10 ms after it.
constexpr double PlayStepMs = 10;
// Beyond this a delta time no longer fits a MIDI file's four-byte numbers
// (about three days at 120 beats a minute); a hostile recording stops there.
constexpr double MaxMidiTick = 0x0FFFFFFF;
constexpr int CentrePan = 64;
constexpr int BendSteps = 8192;  // either way of the centre
constexpr int PitchSteps = 64;   // 1/64 semitone

uint32_t UsPerBeat(int32_t bpm) {
  // What a tempo event can carry (24 bits) and a player plausibly shows.
  if (bpm < 4 || bpm > 2000) return 0;
  return uint32_t((60000000.0 / bpm) + 0.5);
}

// Controller 10 for a Pan byte: the inverse of the simulated player's 1 + 2 v;
// 0 (no position) is the centre.
int PanController(uint8_t pan) { return pan ? (pan - 1) / 2 : CentrePan; }

void Follow(std::vector<MidiExport::Change>* changes, double ms, int value) {
  if (changes->back().value != value) changes->push_back(MidiExport::Change{ms, value});
}

void EndNote(MidiExport* e, MidiExport::Row* r, double ms) {
  if (r->sounding < 0) return;
  e->notes[size_t(r->sounding)].offMs = ms;
  r->sounding = -1;
  r->oneTick = false;
}

}  // namespace

std::string ExportChannelName(int kind, int number) {
  static const char* const Names[4] = {"Channel", "FM", "SSG", "PCM"};
  std::string name = Names[kind & 3];
  if (number) name += " " + std::to_string(number);
  return name;
}

void MidiBegin(MidiExport* e) { *e = MidiExport(); }

void MidiTick(MidiExport* e, uint32_t, uint32_t clock, int units, const WorkSnapshot& s) {
  const uint32_t play = s.Header[HdrElapsedTime];
  const double playMs = double(play) * PlayStepMs;
  double line;
  if (!e->any) {
    line = playMs;
  } else if (play >= e->lastPlay) {
    line = playMs + e->offset;
  } else {
    // The player went back (a restart, another song): the time line goes on
    // by the recording's own clock instead.
    line = e->lineMs + double(uint32_t(clock - e->lastClock));
    e->offset = line - playMs;
  }
  // A change seen now happened after the previous tick: put it halfway, and
  // half a hundredth on, as the play time read was reached up to 10 ms before.
  const double at = (e->any ? (e->lineMs + line) / 2 : line) + PlayStepMs / 2;

  const uint32_t us = UsPerBeat(int32_t(s.Header[HdrTempo]));
  if (!e->any) e->tempo.push_back(MidiExport::TempoPoint{0, us ? us : 500000});
  else if (us && us != e->tempo.back().usPerBeat) e->tempo.push_back(MidiExport::TempoPoint{at, us});

  const int shown = std::clamp(units, 1, 4) * 16;
  for (int c = 0; c < MaxChannels; ++c) {
    MidiExport::Row* r = &e->rows[c];
    if (c >= shown) {
      EndNote(e, r, at);
      r->shownBefore = false;
      continue;
    }
    const uint8_t* rec = s.Records + ChannelRecordSize * c;
    const RowView v = RowViewOf(rec, s.KindArray[c]);
    const int key = v.Note < 96 ? v.Note : -1;
    const uint8_t count = RecordKeyOnCount(rec);
    const bool masked = s.MaskArray[c] != 0;
    // The display primes a row's key-on count when it first shows it, and
    // compares with the count it saw last, also after the row was hidden; a
    // row shown again with another key but the same count was not keyed.
    const bool countChanged = r->seen && count != r->count;
    const bool keyChanged = r->shownBefore && key >= 0 && key != r->key;
    const bool keyOn = v.InUse && !masked && (countChanged || keyChanged);
    if (r->sounding >= 0 &&
        (r->oneTick || keyOn || masked || key != e->notes[size_t(r->sounding)].key))
      EndNote(e, r, at);
    const int pitch = PitchPosition(rec);
    const int pan = PanController(RecordPan(rec));
    if (keyOn) {
      // A key let go before the tick still made a note: one tick long, at the
      // key nearest to the pitch the record holds.
      const int noteKey = key >= 0 ? key : std::min((pitch + PitchSteps / 2) / PitchSteps, 95);
      if (r->name.empty()) r->name = ExportChannelName(s.KindArray[c], s.ChannelNoArray[c]);
      MidiExport::Note n;
      n.row = c;
      n.key = noteKey;
      n.velocity = std::clamp(v.Volume, 1, 127);  // velocity 0 would be a note-off
      n.program = v.Tone & 0x7F;
      n.drum = v.Kind == 3;
      n.onMs = at;
      n.offMs = -1;
      n.bends.push_back(MidiExport::Change{at, pitch - noteKey * PitchSteps});
      n.pans.push_back(MidiExport::Change{at, pan});
      r->sounding = int(e->notes.size());
      r->oneTick = key < 0;
      e->notes.push_back(std::move(n));
    } else if (r->sounding >= 0) {
      MidiExport::Note& n = e->notes[size_t(r->sounding)];
      Follow(&n.bends, at, pitch - n.key * PitchSteps);
      Follow(&n.pans, at, pan);
    }
    r->count = count;
    r->key = key;
    r->seen = r->shownBefore = true;
  }
  e->lineMs = line;
  e->lastPlay = play;
  e->lastClock = clock;
  e->any = true;
}

namespace {

// Milliseconds on the export's time line to MIDI ticks through the tempo map.
struct TickMap {
  std::vector<MidiExport::TempoPoint> points;
  std::vector<double> ticks;
  explicit TickMap(const std::vector<MidiExport::TempoPoint>& tempo) : points(tempo) {
    ticks.push_back(0);
    for (size_t i = 1; i < points.size(); ++i)
      ticks.push_back(ticks.back() + (points[i].ms - points[i - 1].ms) * 1000.0 * MidiDivision / points[i - 1].usPerBeat);
  }
  uint32_t At(double ms) const {
    size_t i = size_t(std::upper_bound(points.begin() + 1, points.end(), ms,
                                       [](double m, const MidiExport::TempoPoint& p) { return m < p.ms; }) -
                      points.begin()) - 1;
    const double t = ticks[i] + (ms - points[i].ms) * 1000.0 * MidiDivision / points[i].usPerBeat;
    return uint32_t(std::clamp(std::floor(t + 0.5), 0.0, MaxMidiTick));
  }
};

struct TickChange {
  uint32_t tick;
  int value;
};

// A note on the file's ticks.
struct Placed {
  uint32_t on = 0, off = 0;  // off > on
  int channel = -1;
  std::vector<TickChange> bends, pans;  // the first at `on`, the others inside the note
};

int ValueAt(const std::vector<TickChange>& v, uint32_t tick) {
  auto it = std::upper_bound(v.begin(), v.end(), tick, [](uint32_t t, const TickChange& c) { return t < c.tick; });
  return it == v.begin() ? v.front().value : (it - 1)->value;
}

// Whether two notes bend alike wherever both sound from `from` on: only then
// can they share a channel, whose bend is one for all its notes.
bool BendAlike(const Placed& a, const Placed& b, uint32_t from) {
  const uint32_t to = std::min(a.off, b.off);
  if (ValueAt(a.bends, from) != ValueAt(b.bends, from)) return false;
  for (const Placed* p : {&a, &b})
    for (const TickChange& c : p->bends)
      if (c.tick > from && c.tick < to && ValueAt(a.bends, c.tick) != ValueAt(b.bends, c.tick)) return false;
  return true;
}

// Moves a note's start later: its changes before then are folded into it.
void StartAt(Placed* p, uint32_t on) {
  for (std::vector<TickChange>* v : {&p->bends, &p->pans}) {
    const int value = ValueAt(*v, on);
    v->erase(v->begin(), std::upper_bound(v->begin(), v->end(), on,
                                          [](uint32_t t, const TickChange& c) { return t < c.tick; }));
    v->insert(v->begin(), TickChange{on, value});
  }
  p->on = on;
  p->off = std::max(p->off, on + 1);
}

std::vector<TickChange> OnTicks(const std::vector<MidiExport::Change>& changes, const TickMap& map, uint32_t on,
                                uint32_t off) {
  std::vector<TickChange> out;
  for (const MidiExport::Change& c : changes) {
    const uint32_t t = std::clamp(map.At(c.ms), on, off - 1);
    if (!out.empty() && out.back().tick == t) out.back().value = c.value;
    else out.push_back(TickChange{t, c.value});
  }
  out.front().tick = on;
  return out;
}

// Whether another row's note q, on the channel from `t` on, keeps note n from
// starting there: the same key (the tracks' order within a tick is the
// reader's), another program, or a bend apart while both sound.
bool InTheWay(const MidiExport::Note& qn, const Placed& q, const MidiExport::Note& n, const Placed& p, uint32_t t) {
  if (qn.row == n.row) return false;
  if (qn.key == n.key || qn.program != n.program) return true;
  return q.off > t && !BendAlike(p, q, t);
}

struct Channel {
  int program = -1;
  uint32_t lastOn = 0;
  bool used = false;
  std::vector<int> notes;  // those not long ended
};

// Gives every note a channel whose program is the note's at its start and
// whose bend fits it while it sounds. A note joins a channel of its program
// whose notes bend as it does and hold other keys (one of its pan first);
// else it takes a channel where nothing sounds, reprogramming it; when none
// is free, the notes in its way on the channel where they have the least
// left to sound end there to make room, and the others sound on. PCM rows
// have the drum channel alone.
void GiveChannels(const std::vector<MidiExport::Note>& notes, std::vector<Placed>* placed) {
  Channel channels[16];
  std::vector<int> order(notes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return (*placed)[size_t(a)].on < (*placed)[size_t(b)].on; });
  // Notes are given channels in this order; some start later than it says
  // (pushed on), so only notes ended before the order's time are let go.
  std::vector<uint32_t> sortedOn(order.size());
  for (size_t i = 0; i < order.size(); ++i) sortedOn[i] = (*placed)[size_t(order[i])].on;
  int lastChannel[MaxChannels];
  uint32_t lastOff[MaxChannels] = {};
  std::fill(std::begin(lastChannel), std::end(lastChannel), -1);
  for (size_t at = 0; at < order.size(); ++at) {
    const int index = order[at];
    const MidiExport::Note& n = notes[size_t(index)];
    Placed& p = (*placed)[size_t(index)];
    // A row plays one note at a time, also where a note was pushed on.
    if (p.on < lastOff[n.row]) StartAt(&p, lastOff[n.row]);
    const uint32_t t = p.on;
    int joinPan = -1, idle = -1, join = -1, steal = -1;
    bool stealAhead = false;
    uint64_t stealCost = 0;
    for (int c = 0; c < 16; ++c) {
      if ((c == MidiDrumChannel) != n.drum) continue;
      Channel& ch = channels[c];
      ch.notes.erase(std::remove_if(ch.notes.begin(), ch.notes.end(),
                                    [&](int m) { return (*placed)[size_t(m)].off < sortedOn[at]; }),
                     ch.notes.end());
      // Another row's note may not end where this one starts on its key, nor
      // under a program change: the tracks' order within a tick is the
      // reader's. A channel with a note in the way pushed past this one's
      // start is left to that note; one that can sound beside it is shared.
      bool blocked = false, blockedAhead = false, shared = false, panAlike = true;
      uint64_t cost = 0;  // of sound cut off, were this channel taken
      for (int m : ch.notes) {
        const Placed& q = (*placed)[size_t(m)];
        if (q.off < t) continue;
        if (InTheWay(notes[size_t(m)], q, n, p, t)) {
          blocked = true;
          blockedAhead = blockedAhead || q.on > t;
          cost += q.off - t;
        } else if (q.off > t && notes[size_t(m)].row != n.row) {
          shared = true;
          if (q.on <= t) panAlike = panAlike && ValueAt(q.pans, t) == p.pans.front().value;
        }
      }
      const bool mine = lastChannel[n.row] == c;
      if (!blocked && !shared) {
        auto better = [&](int other) {
          const Channel& o = channels[other];
          if ((ch.program == n.program) != (o.program == n.program)) return ch.program == n.program;
          if (mine != (lastChannel[n.row] == other)) return mine;
          if (ch.used != o.used) return !ch.used;
          return ch.lastOn < o.lastOn;
        };
        if (idle < 0 || better(idle)) idle = c;
      } else if (!blocked) {
        if (panAlike && (joinPan < 0 || mine)) joinPan = c;
        if (join < 0 || mine) join = c;
      }
      if (steal < 0 || (stealAhead && !blockedAhead) || (stealAhead == blockedAhead && cost < stealCost)) {
        steal = c;
        stealAhead = blockedAhead;
        stealCost = cost;
      }
    }
    const int c = joinPan >= 0 ? joinPan : idle >= 0 ? idle : join >= 0 ? join : steal;
    Channel& ch = channels[c];
    if (joinPan < 0 && idle < 0 && join < 0) {
      // More instruments sound at once than there are channels: the notes in
      // this one's way end a tick before it begins; it waits for those that
      // began too late to be cut (each keeps a tick).
      uint32_t on = t;
      for (int m : ch.notes) {
        const Placed& q = (*placed)[size_t(m)];
        if (q.off >= t && InTheWay(notes[size_t(m)], q, n, p, t)) on = std::max(on, std::min(q.off, q.on + 1) + 1);
      }
      for (int m : ch.notes) {
        Placed& q = (*placed)[size_t(m)];
        if (q.off >= t && InTheWay(notes[size_t(m)], q, n, p, t)) q.off = std::min(q.off, on - 1);
      }
      if (on != p.on) StartAt(&p, on);
    }
    p.channel = c;
    ch.program = n.program;
    ch.lastOn = std::max(ch.lastOn, p.on);
    ch.used = true;
    ch.notes.push_back(index);
    lastChannel[n.row] = c;
    lastOff[n.row] = p.off;
  }
}

// The smallest range that holds the channel's bends.
int BendRange(int low, int high) {
  for (int range : MidiBendRanges)
    if (high * BendSteps <= range * PitchSteps * (BendSteps - 1) && -low <= range * PitchSteps) return range;
  return MidiBendRanges[sizeof MidiBendRanges / sizeof MidiBendRanges[0] - 1];
}

int BendValue(int pitch, int range) {
  const long v = std::lround(double(pitch) * BendSteps / (double(range) * PitchSteps));
  return int(std::clamp<long>(v, -BendSteps, BendSteps - 1));
}

struct TrackEvent {
  uint32_t tick;
  int phase;  // within a tick: note-offs, then controls, then note-ons
  uint32_t order;
  uint8_t bytes[3];
  uint8_t size;
};
enum Phase { PhaseOff = 0, PhaseControl = 1, PhaseOn = 2 };

void AppendVlq(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  int n = 0;
  b[n++] = uint8_t(v & 0x7F);
  while ((v >>= 7) != 0 && n < 4) b[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n > 0) out->push_back(b[--n]);
}

void AppendMeta(std::vector<uint8_t>* out, uint32_t delta, uint8_t type, const std::string& data) {
  AppendVlq(out, delta);
  out->push_back(0xFF);
  out->push_back(type);
  AppendVlq(out, uint32_t(data.size()));
  out->insert(out->end(), data.begin(), data.end());
}

void AppendChunk(std::vector<uint8_t>* file, const char* id, const std::vector<uint8_t>& body) {
  file->insert(file->end(), id, id + 4);
  const uint32_t n = uint32_t(body.size());
  for (int i = 3; i >= 0; --i) file->push_back(uint8_t(n >> (8 * i)));
  file->insert(file->end(), body.begin(), body.end());
}

void AppendEvents(std::vector<uint8_t>* body, std::vector<TrackEvent>* events) {
  std::sort(events->begin(), events->end(), [](const TrackEvent& a, const TrackEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
  });
  uint32_t last = 0;
  for (const TrackEvent& ev : *events) {
    AppendVlq(body, ev.tick - last);
    body->insert(body->end(), ev.bytes, ev.bytes + ev.size);
    last = ev.tick;
  }
}

// What happens on one channel, in time order.
struct Action {
  uint32_t tick;
  int kind;  // ActionEnd, ActionStart, ActionBend, ActionPan
  int note;
  int value;
};
enum ActionKind { ActionEnd = 0, ActionStart = 1, ActionBend = 2, ActionPan = 3 };

}  // namespace

std::vector<uint8_t> MidiFinish(MidiExport* e) {
  const double end = e->lineMs + PlayStepMs / 2;
  for (auto& r : e->rows) EndNote(e, &r, end);
  if (e->tempo.empty()) e->tempo.push_back(MidiExport::TempoPoint{0, 500000});
  const TickMap map(e->tempo);
  const std::vector<MidiExport::Note>& notes = e->notes;

  // On the file's ticks, each note at least one tick long (some sequencers
  // drop empty ones) and a row's notes one after another.
  std::vector<Placed> placed(notes.size());
  uint32_t rowOff[MaxChannels] = {};
  for (size_t i = 0; i < notes.size(); ++i) {
    Placed& p = placed[i];
    p.on = std::max(map.At(notes[i].onMs), rowOff[notes[i].row]);
    p.off = std::max(map.At(notes[i].offMs), p.on + 1);
    rowOff[notes[i].row] = p.off;
    p.bends = OnTicks(notes[i].bends, map, p.on, p.off);
    p.pans = OnTicks(notes[i].pans, map, p.on, p.off);
  }
  GiveChannels(notes, &placed);

  std::vector<Action> actions[16];
  int low[16] = {}, high[16] = {};
  for (size_t i = 0; i < notes.size(); ++i) {
    const Placed& p = placed[i];
    std::vector<Action>& a = actions[p.channel];
    a.push_back(Action{p.on, ActionStart, int(i), 0});
    a.push_back(Action{p.off, ActionEnd, int(i), 0});
    // A note cut short to make room keeps none of its later changes.
    for (size_t k = 1; k < p.bends.size() && p.bends[k].tick < p.off; ++k)
      a.push_back(Action{p.bends[k].tick, ActionBend, int(i), p.bends[k].value});
    for (size_t k = 1; k < p.pans.size() && p.pans[k].tick < p.off; ++k)
      a.push_back(Action{p.pans[k].tick, ActionPan, int(i), p.pans[k].value});
    for (size_t k = 0; k < p.bends.size() && p.bends[k].tick < p.off; ++k) {
      low[p.channel] = std::min(low[p.channel], p.bends[k].value);
      high[p.channel] = std::max(high[p.channel], p.bends[k].value);
    }
  }

  std::vector<TrackEvent> tracks[MaxChannels];
  std::vector<TrackEvent> conductor;
  uint32_t order = 0;
  auto emit = [&](std::vector<TrackEvent>* t, uint32_t tick, int phase, uint8_t a, uint8_t b, uint8_t c, uint8_t size) {
    t->push_back(TrackEvent{tick, phase, order++, {a, b, c}, size});
  };
  for (int c = 0; c < 16; ++c) {
    if (actions[c].empty()) continue;
    const uint8_t cc = uint8_t(0xB0 | c);
    const int range = BendRange(low[c], high[c]);
    if (low[c] || high[c]) {
      // The bend range, once, by registered parameter 0; then no parameter
      // chosen, so a stray data entry changes nothing.
      const uint8_t rpn[][2] = {{101, 0}, {100, 0}, {6, uint8_t(range)}, {38, 0}, {101, 127}, {100, 127}};
      for (const auto& r : rpn) emit(&conductor, 0, PhaseControl, cc, r[0], r[1], 3);
    }
    // Notes that begin on one tick, by row: the program change goes to the
    // first track, which a reader in track order reaches before the others.
    std::stable_sort(actions[c].begin(), actions[c].end(), [&](const Action& a, const Action& b) {
      if (a.tick != b.tick) return a.tick < b.tick;
      if (a.kind != b.kind) return a.kind < b.kind;
      return a.kind == ActionStart && notes[size_t(a.note)].row < notes[size_t(b.note)].row;
    });
    int program = -1, pan = -1, bend = 0;
    std::vector<int> sounding;  // by start; the newest sets the pan
    auto setPan = [&](int note, uint32_t tick, int value) {
      if (value == pan) return;
      emit(&tracks[notes[size_t(note)].row], tick, PhaseControl, cc, 10, uint8_t(value), 3);
      pan = value;
    };
    auto setBend = [&](int note, uint32_t tick, int pitch) {
      const int v = BendValue(pitch, range);
      if (v == bend) return;
      const int w = v + BendSteps;
      emit(&tracks[notes[size_t(note)].row], tick, PhaseControl, uint8_t(0xE0 | c), uint8_t(w & 0x7F), uint8_t(w >> 7), 3);
      bend = v;
    };
    for (const Action& a : actions[c]) {
      const MidiExport::Note& n = notes[size_t(a.note)];
      const Placed& p = placed[size_t(a.note)];
      std::vector<TrackEvent>* t = &tracks[n.row];
      switch (a.kind) {
        case ActionStart:
          if (n.program != program) {
            emit(t, a.tick, PhaseControl, uint8_t(0xC0 | c), uint8_t(n.program), 0, 2);
            program = n.program;
          }
          setPan(a.note, a.tick, p.pans.front().value);
          setBend(a.note, a.tick, p.bends.front().value);
          emit(t, a.tick, PhaseOn, uint8_t(0x90 | c), uint8_t(n.key + MidiKeyOffset), uint8_t(n.velocity), 3);
          sounding.push_back(a.note);
          break;
        case ActionEnd:
          emit(t, a.tick, PhaseOff, uint8_t(0x80 | c), uint8_t(n.key + MidiKeyOffset), 0, 3);
          if (auto it = std::find(sounding.begin(), sounding.end(), a.note); it != sounding.end()) sounding.erase(it);
          // The note sounding longest after it takes the pan back.
          if (!sounding.empty()) setPan(sounding.back(), a.tick, ValueAt(placed[size_t(sounding.back())].pans, a.tick));
          break;
        case ActionBend: setBend(a.note, a.tick, a.value); break;
        case ActionPan:
          if (!sounding.empty() && sounding.back() == a.note) setPan(a.note, a.tick, a.value);
          break;
      }
    }
  }

  std::vector<uint8_t> file;
  int used = 0;
  for (int r = 0; r < MaxChannels; ++r) used += !tracks[r].empty();
  const int count = 1 + used;
  AppendChunk(&file, "MThd",
              {0, 1, uint8_t(count >> 8), uint8_t(count), uint8_t(MidiDivision >> 8), uint8_t(MidiDivision & 0xFF)});

  // The first track: the tempo map, and at tick 0 the bend ranges, before
  // any other track's first event.
  std::vector<uint8_t> body;
  AppendMeta(&body, 0, 0x03, "ZORVANE recording");
  uint32_t last = 0;
  for (size_t i = 0; i < e->tempo.size(); ++i) {
    const MidiExport::TempoPoint& p = e->tempo[i];
    const uint32_t at = i ? map.At(p.ms) : 0;
    const std::string us = {char(p.usPerBeat >> 16), char(p.usPerBeat >> 8), char(p.usPerBeat)};
    AppendMeta(&body, at - last, 0x51, us);
    last = at;
    if (i == 0) AppendEvents(&body, &conductor);
  }
  AppendMeta(&body, 0, 0x2F, "");
  AppendChunk(&file, "MTrk", body);

  for (int r = 0; r < MaxChannels; ++r) {
    if (tracks[r].empty()) continue;
    body.clear();
    AppendMeta(&body, 0, 0x03, e->rows[r].name);
    AppendEvents(&body, &tracks[r]);
    AppendMeta(&body, 0, 0x2F, "");
    AppendChunk(&file, "MTrk", body);
  }
  return file;
}
