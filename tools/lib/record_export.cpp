/*
 * Turns the snapshots of a recording into a CSV table and a MIDI file. Both exporters keep their
 * state in a struct that a Begin call resets and a Tick call extends, comparing a channel with
 * what it showed at the tick before, so the ticks must come in recorded order. The CSV text is
 * complete after any tick. The MIDI side gathers events and tempo points in milliseconds, and
 * MidiFinish turns them into delta ticks, because the length of a tick depends on the tempo map.
 */
#include "record_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/channel_record.h"

namespace {

const char* const KindLabels[4] = {"-", "FM", "SSG", "PCM"};
const char NoteLetters[12] = {'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};
const bool NoteSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The play time is in hundredths: a value read at a tick was reached some
// time within the 10 ms after it.
constexpr double PlayStepMs = 10;
// Beyond this a delta time no longer fits a MIDI file's four-byte numbers
// (about three days at 120 beats a minute); a hostile recording stops there.
constexpr double MaxMidiTick = 0x0FFFFFFF;

const uint8_t* RecordOf(const WorkSnapshot& s, int channel) { return s.Records + ChannelRecordSize * channel; }

// Gives 0 for a tempo that callers must ignore. The lower bound keeps the result within 24 bits: 4
// bpm gives 15000000, while 3 bpm would give 20000000, above the limit of 16777215.
uint32_t UsPerBeat(int32_t bpm) {
  // What a tempo event can carry (24 bits) and a player plausibly shows.
  if (bpm < 4 || bpm > 2000) return 0;
  return uint32_t((60000000.0 / bpm) + 0.5);
}

}  // namespace

bool ExportRow::operator==(const ExportRow& o) const {
  // CsvTick skips a row equal to the last one, so a new column must be compared here too or its
  // changes would go missing.
  return shown == o.shown && kind == o.kind && number == o.number && key == o.key && noteIndex == o.noteIndex &&
         tone == o.tone && volume == o.volume && detune == o.detune && pan == o.pan &&
         std::equal(effects, effects + 6, o.effects) && keyOnCount == o.keyOnCount && masked == o.masked;
}

const char* ExportKindLabel(int kind) { return KindLabels[kind & 3]; }

std::string ExportChannelName(int kind, int number) {
  std::string name = kind & 3 ? KindLabels[kind & 3] : "Channel";
  if (number) name += " " + std::to_string(number);
  return name;
}

std::string ExportNoteName(int noteIndex) {
  if (noteIndex == 96) return "R";
  if (noteIndex < 0 || noteIndex > 95) return "";
  std::string name = "o";
  // Index 49 has octave 49 / 12 = 4, printed as 5, and letter 49 % 12 = 1, a sharp C: o5C+.
  name += char('1' + noteIndex / 12);
  name += NoteLetters[noteIndex % 12];
  if (NoteSharp[noteIndex % 12]) name += '+';
  return name;
}

ExportRow ExportRowOf(const WorkSnapshot& s, int channel) {
  const uint8_t* rec = RecordOf(s, channel);
  ExportRow r;
  r.shown = true;
  r.kind = s.KindArray[channel] & 3;
  r.number = s.ChannelNoArray[channel];
  r.noteIndex = NoteIndex(rec);
  r.key = r.noteIndex < 96 ? r.noteIndex : -1;
  // For a channel not in use the defaults of -1 stay, and CsvTick leaves those columns blank.
  if (RecordInUse(rec)) {
    r.tone = RecordTone(rec);
    r.volume = RecordVolume(rec);
    r.detune = std::clamp<int>(RecordDetune(rec), -9999, 9999);
  }
  r.pan = RecordPan(rec);
  for (int i = 0; i < 4; ++i) r.effects[i] = EffectLetter(RecordEffect(rec, i));
  const uint32_t flags = RecordChannelFlags(rec);
  // 0x1000 wins when both flags are set.
  r.effects[4] = flags & 0x1000 ? 'P' : flags & 0x2000 ? 'T' : '.';
  r.effects[5] = 0;
  r.keyOnCount = RecordKeyOnCount(rec);
  r.masked = s.MaskArray[channel] != 0;
  return r;
}

// ---------------------------------------------------------------- CSV

void CsvBegin(CsvExport* e) {
  *e = CsvExport();
  e->text = "tick,ms,play_time,channel,kind,number,key,note,tone,volume,detune,pan,effects,key_on_count,masked\n";
}

void CsvTick(CsvExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
  if (!e->any) {
    e->any = true;
    e->firstClock = clock;
    e->firstTick = tick;
  }
  const int shown = std::clamp(units, 1, 4) * 16;
  const uint32_t play = s.Header[HdrElapsedTime];
  char head[80];
  // Times count from the first tick handed in, and the unsigned subtraction stays right when the
  // clock wraps. A play time of 12345 hundredths prints as 123.45.
  std::snprintf(head, sizeof head, "%lu,%lu,%lu.%02lu,", static_cast<unsigned long>(tick - e->firstTick),
                static_cast<unsigned long>(clock - e->firstClock), static_cast<unsigned long>(play / 100),
                static_cast<unsigned long>(play % 100));
  for (int c = 0; c < MaxChannels; ++c) {
    if (c >= shown) {
      e->last[c].shown = false;  // a row that comes back gets a line again
      continue;
    }
    const ExportRow r = ExportRowOf(s, c);
    // The play time is not part of the row, so a channel that holds still adds nothing. The first
    // tick writes a line for every visible row, as the stored rows start with shown false.
    if (r == e->last[c]) continue;
    e->last[c] = r;
    std::string& t = e->text;
    t += head;
    t += std::to_string(c);
    t += ',';
    t += ExportKindLabel(r.kind);
    t += ',';
    if (r.number) t += std::to_string(r.number);
    t += ',';
    if (r.key >= 0) t += std::to_string(r.key);
    t += ',';
    t += ExportNoteName(r.noteIndex);
    t += ',';
    if (r.tone >= 0) t += std::to_string(r.tone);
    t += ',';
    if (r.volume >= 0) t += std::to_string(r.volume);
    t += ',';
    // Detune has no value for blank, as 0 is a real setting, so the tone decides whether the
    // column is filled.
    if (r.tone >= 0) t += std::to_string(r.detune);
    t += ',';
    t += std::to_string(r.pan);
    t += ',';
    t += r.effects;
    t += ',';
    t += std::to_string(r.keyOnCount);
    t += ',';
    t += r.masked ? '1' : '0';
    t += '\n';
  }
}

// ---------------------------------------------------------------- MIDI

namespace {

// Appends without sorting, which is enough because MidiTick hands in times that do not go back.
void Emit(MidiExport* e, MidiExport::Track* t, double ms, uint8_t a, uint8_t b, uint8_t c, uint8_t size) {
  MidiExport::Event ev{ms, e->order++, {a, b, c}, size};
  t->events.push_back(ev);
}

// Does nothing when no note sounds, so it may be called at every tick. The number comes from the
// stored key, not from the current record, so the note-off matches its note-on.
void EndNote(MidiExport* e, MidiExport::Track* t, double ms) {
  if (t->key < 0) return;
  Emit(e, t, ms, uint8_t(0x80 | t->midiChannel), uint8_t(t->key + MidiKeyOffset), 0, 3);
  t->key = -1;
}

// Program and pan, each when it differs from what the track last said.
void EmitControls(MidiExport* e, MidiExport::Track* t, double ms, const uint8_t* rec) {
  const int program = RecordTone(rec) & 0x7F;
  if (program != t->program) {
    Emit(e, t, ms, uint8_t(0xC0 | t->midiChannel), uint8_t(program), 0, 2);
    t->program = program;
  }
  // A pan byte of 0 sends nothing; 129 becomes 64, the MIDI centre.
  const int panByte = RecordPan(rec);
  const int pan = panByte ? (panByte - 1) / 2 : -1;  // the inverse of the simulated player's 1 + 2 v
  if (pan >= 0 && pan != t->pan) {
    Emit(e, t, ms, uint8_t(0xB0 | t->midiChannel), 10, uint8_t(pan), 3);
    t->pan = pan;
  }
}

// Collects groups of seven bits from the low end and writes them in reverse, with the high bit set
// on each but the last: 480 becomes 0x83 0x60. Four bytes hold no more than 0x0FFFFFFF.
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

// Milliseconds on the export's time line to MIDI ticks through the tempo map.
struct TickMap {
  std::vector<MidiExport::TempoPoint> points;
  // The tick at which the point of the same index starts, kept as a fraction so that rounding
  // happens once, in At, and does not add up over many tempo changes.
  std::vector<double> ticks;
  // Needs at least one point. At 500000 us per beat, 250 ms span 250 * 1000 * 480 / 500000 = 240
  // ticks.
  explicit TickMap(const std::vector<MidiExport::TempoPoint>& tempo) : points(tempo) {
    ticks.push_back(0);
    for (size_t i = 1; i < points.size(); ++i)
      ticks.push_back(ticks.back() + (points[i].ms - points[i - 1].ms) * 1000.0 * MidiDivision / points[i - 1].usPerBeat);
  }
  uint32_t At(double ms) const {
    // The search starts at the second point, so a time before every change falls under the first
    // tempo. A time equal to a point belongs to that point's tempo.
    size_t i = size_t(std::upper_bound(points.begin() + 1, points.end(), ms,
                                       [](double m, const MidiExport::TempoPoint& p) { return m < p.ms; }) -
                      points.begin()) - 1;
    const double t = ticks[i] + (ms - points[i].ms) * 1000.0 * MidiDivision / points[i].usPerBeat;
    return uint32_t(std::clamp(std::floor(t + 0.5), 0.0, MaxMidiTick));
  }
};

}  // namespace

void MidiBegin(MidiExport* e) { *e = MidiExport(); }

// Places the tick on the export's time line, then compares the channels with the previous tick and
// emits what changed at one common time.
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
    // The offset joins the new play time to the old line. With the line at 5000, 32 ms of clock
    // and a play time of 200 ms, the line becomes 5032 and the offset 4832, so a later play time
    // of 230 ms lands on 5062.
    e->offset = line - playMs;
  }
  // A change seen now happened after the previous tick: put it halfway, and
  // half a hundredth on, as the play time read was reached up to 10 ms before.
  const double at = (e->any ? (e->lineMs + line) / 2 : line) + PlayStepMs / 2;

  const uint32_t us = UsPerBeat(int32_t(s.Header[HdrTempo]));
  // The first point sits at 0 so that the map covers the whole line, with 120 bpm when the tempo
  // is unusable. Later an unusable tempo leaves the previous one in force.
  if (!e->any) e->tempo.push_back(MidiExport::TempoPoint{0, us ? us : 500000});
  else if (us && us != e->tempo.back().usPerBeat) e->tempo.push_back(MidiExport::TempoPoint{at, us});

  const int shown = std::clamp(units, 1, 4) * 16;
  for (int c = 0; c < MaxChannels; ++c) {
    MidiExport::Track* t = &e->tracks[c];
    if (c >= shown) {
      EndNote(e, t, at);
      continue;
    }
    const uint8_t* rec = RecordOf(s, c);
    const int n = NoteIndex(rec);
    const int key = n < 96 ? n : -1;
    const uint8_t count = RecordKeyOnCount(rec);
    const bool masked = s.MaskArray[c] != 0;
    // A channel seen for the first time has shown nothing new yet, as the
    // display primes its key-on counts from the first snapshot.
    const bool fresh = !e->any || c >= e->lastUnits * 16;
    // A changed count marks a new strike even of the same key, and a changed key counts even when
    // the count stood still. Both are stored while masked too, so unmasking alone starts no note.
    const bool keyOn = !fresh && key >= 0 && !masked && (count != e->lastCount[c] || key != e->lastKey[c]);
    // The old note must end before the new one starts, as a track remembers one sounding key.
    if (key < 0 || masked || keyOn) EndNote(e, t, at);
    if (keyOn) {
      if (!t->used) {
        t->used = true;
        t->name = ExportChannelName(s.KindArray[c], s.ChannelNoArray[c]);
        if ((s.KindArray[c] & 3) == 3) {
          t->midiChannel = 9;  // the drum channel, where the simulated player puts PCM
        } else {
          // Melodic tracks take channels in turn and step over 9: the tenth gets 10, the fifteenth
          // 15, and the sixteenth shares channel 0.
          t->midiChannel = e->melodic % 15;
          if (t->midiChannel >= 9) ++t->midiChannel;
          ++e->melodic;
        }
        ++e->tracksUsed;
      }
      EmitControls(e, t, at, rec);
      // A note-on with velocity 0 means note-off in MIDI, hence the floor of 1.
      const int velocity = std::clamp<int>(RecordVolume(rec), 1, 127);
      Emit(e, t, at, uint8_t(0x90 | t->midiChannel), uint8_t(key + MidiKeyOffset), uint8_t(velocity), 3);
      t->key = key;
    } else if (t->used && RecordInUse(rec)) {
      EmitControls(e, t, at, rec);
    }
    e->lastCount[c] = count;
    e->lastKey[c] = int8_t(key);
  }
  e->lastUnits = shown / 16;
  e->lineMs = line;
  e->lastPlay = play;
  e->lastClock = clock;
  e->any = true;
}

std::vector<uint8_t> MidiFinish(MidiExport* e) {
  // The same half step as in MidiTick, so the end does not lie before the last event.
  const double end = e->lineMs + PlayStepMs / 2;
  for (auto& t : e->tracks) EndNote(e, &t, end);
  // TickMap needs a point, and without any tick there is none yet.
  if (e->tempo.empty()) e->tempo.push_back(MidiExport::TempoPoint{0, 500000});
  const TickMap map(e->tempo);

  std::vector<uint8_t> file;
  std::vector<uint8_t> head = {0, 1, 0, 0, uint8_t(MidiDivision >> 8), uint8_t(MidiDivision & 0xFF)};
  const int tracks = 1 + e->tracksUsed;
  head[2] = uint8_t(tracks >> 8);
  head[3] = uint8_t(tracks);
  AppendChunk(&file, "MThd", head);

  std::vector<uint8_t> body;
  AppendMeta(&body, 0, 0x03, "ZORVANE recording");
  uint32_t last = 0;
  for (const auto& p : e->tempo) {
    const uint32_t at = map.At(p.ms);
    // Three bytes, high one first: 500000 is 07 A1 20.
    const std::string us = {char(p.usPerBeat >> 16), char(p.usPerBeat >> 8), char(p.usPerBeat)};
    AppendMeta(&body, at - last, 0x51, us);
    last = at;
  }
  AppendMeta(&body, 0, 0x2F, "");
  AppendChunk(&file, "MTrk", body);

  for (auto& t : e->tracks) {
    if (!t.used) continue;
    body.clear();
    AppendMeta(&body, 0, 0x03, t.name);
    last = 0;
    uint32_t onAt[128] = {};
    for (const auto& ev : t.events) {
      // Taking at least the last tick keeps deltas from going negative after a note was stretched:
      // if a note-off moves from 100 to 101, a following note-on at 100 moves to 101 as well.
      uint32_t at = std::max(map.At(ev.ms), last);
      // A note at least one tick long: some sequencers drop empty ones.
      if ((ev.bytes[0] & 0xF0) == 0x80 && at <= onAt[ev.bytes[1] & 0x7F]) at = onAt[ev.bytes[1] & 0x7F] + 1;
      if ((ev.bytes[0] & 0xF0) == 0x90) onAt[ev.bytes[1] & 0x7F] = at;
      AppendVlq(&body, at - last);
      body.insert(body.end(), ev.bytes, ev.bytes + ev.size);
      last = at;
    }
    AppendMeta(&body, 0, 0x2F, "");
    AppendChunk(&file, "MTrk", body);
  }
  return file;
}
