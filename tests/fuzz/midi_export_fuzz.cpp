// Fuzz target for the MIDI export's notes. The input plays a recording of
// sixteen rows straight into the export: eight FM and SSG rows (so few that
// the melodic channels always hold them, whatever they play) and eight PCM
// rows, which share the drum channel. The file, read back as a synth plays
// it, must hold every note the export took from the display in its row's
// track, at its key, on the drum channel exactly when it is a PCM row's,
// under its own program; and no note may end earlier than a tick of the file
// before its key was let go, unless it gave way to a note in its way: one of
// another row that begins on the drum channel the tick after it ends, at its
// key or in another tone. With a tick's tracks in the file's order or the
// reverse (the order is the reader's), every note-off ends its own track's
// note; in the file's order no program changes under a note; every channel
// ends with no registered parameter chosen.
//
// The input: byte 0 picks the tempo (4, 120 or 2000 beats a minute); then
// ops, each a byte whose high four bits are the row and low four what it does
// (a value byte follows some):
//   0     the tick ends; the play time goes on by the row number x 10 ms
//   1 K   a key-on at key K % 96 (the key-on count goes on)
//   2 K   another key lit, the count as it was
//   3     the key let go (a rest)
//   4     a key-on already let go when the display looked (a rest, the count on)
//   5     masked, or unmasked
//   6     out of use, or in use again
//   7 T   tone T (a PCM row's T % 4, so that tones meet)
//   8 B   a bend of B - 128 sixty-fourths from the key (FM and SSG rows)
//   9 P   pan P
//   10 V  volume V
//   11 S  the play time goes back to S x 10 ms (the song restarted)
// Other ops do nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "link/channel_record.h"
#include "record/export_midi.h"

namespace {

constexpr int Rows = 16;
constexpr int MelodicRows = 8;
constexpr int MaxTicks = 4000;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Row {
  bool inUse = true, masked = false;
  int note = 96;
  uint8_t count = 0;
  int tone = 0, volume = 100, pan = 128;
  int bend = 0;
  int pitch = 0;  // the record's, where the key last stood
};

struct Event {
  uint32_t tick;
  size_t track, index;
  uint8_t status, a, b;
};

struct FileNote {
  uint32_t on = 0, off = 0;
  int channel = 0, key = 0, program = -1;
  bool open = true;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t Vlq(const std::vector<uint8_t>& f, size_t* at, size_t end) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    Require(*at < end);
    const uint8_t b = f[(*at)++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  std::abort();
}

// The tracks' events (tempo and names left out); the first track is the
// tempo's. Aborts on a malformed file.
std::vector<std::vector<Event>> ReadTracks(const std::vector<uint8_t>& f) {
  Require(f.size() >= 14 && Be32(f.data()) == 0x4D546864 && Be32(f.data() + 4) == 6);
  const unsigned count = unsigned(f[10]) << 8 | f[11];
  std::vector<std::vector<Event>> tracks(count);
  size_t at = 14;
  for (unsigned t = 0; t < count; ++t) {
    Require(f.size() - at >= 8 && Be32(f.data() + at) == 0x4D54726B);
    const size_t end = at + 8 + Be32(f.data() + at + 4);
    Require(end <= f.size());
    size_t p = at + 8;
    uint32_t tick = 0;
    while (p < end) {
      tick += Vlq(f, &p, end);
      Require(p < end);
      const uint8_t status = f[p++];
      if (status == 0xFF) {
        Require(p < end);
        ++p;
        const uint32_t n = Vlq(f, &p, end);
        Require(end - p >= n);
        p += n;
        continue;
      }
      Require(status >= 0x80 && status < 0xF0);
      const size_t n = (status & 0xE0) == 0xC0 ? 1 : 2;
      Require(end - p >= n);
      tracks[t].push_back(Event{tick, t, tracks[t].size(), status, f[p], n == 2 ? f[p + 1] : uint8_t(0)});
      p += n;
    }
    at = end;
  }
  Require(at == f.size());
  return tracks;
}

// The file played with a tick's tracks in the file's order or the reverse:
// the notes of each track in order.
std::vector<std::vector<FileNote>> Play(const std::vector<std::vector<Event>>& tracks, bool reverse) {
  std::vector<Event> all;
  for (const auto& t : tracks) all.insert(all.end(), t.begin(), t.end());
  std::sort(all.begin(), all.end(), [&](const Event& x, const Event& y) {
    if (x.tick != y.tick) return x.tick < y.tick;
    if (x.track != y.track) return reverse ? x.track > y.track : x.track < y.track;
    return x.index < y.index;
  });
  std::vector<std::vector<FileNote>> notes(tracks.size());
  std::map<std::pair<int, int>, std::pair<size_t, size_t>> open;  // channel, key: track, note
  int program[16], rpn[16][2];
  std::fill(std::begin(program), std::end(program), -1);
  for (auto& r : rpn) r[0] = r[1] = 127;
  for (const Event& e : all) {
    const int ch = e.status & 0x0F, type = e.status & 0xF0;
    if (type == 0xC0) {
      // No program change under a note. A channel's notes that begin on one
      // tick take the program from the first one's track: read in that order.
      if (!reverse)
        for (const auto& o : open) Require(o.first.first != ch);
      program[ch] = e.a;
    } else if (type == 0xB0 && (e.a == 101 || e.a == 100)) {
      rpn[ch][e.a == 100] = e.b;
    } else if (type == 0x90 && e.b) {
      Require(!open.count({ch, e.a}));  // one key sounds once on a channel
      FileNote n;
      n.on = e.tick;
      n.channel = ch;
      n.key = e.a;
      n.program = program[ch];
      open[{ch, e.a}] = {e.track, notes[e.track].size()};
      notes[e.track].push_back(n);
    } else if (type == 0x80 || type == 0x90) {
      auto it = open.find({ch, e.a});
      Require(it != open.end() && it->second.first == e.track);  // the note-off ends its own track's note
      FileNote& n = notes[e.track][it->second.second];
      Require(e.tick > n.on);
      n.off = e.tick;
      n.open = false;
      open.erase(it);
    }
  }
  Require(open.empty());
  for (const auto& r : rpn) Require(r[0] == 127 && r[1] == 127);
  return notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int32_t Tempos[3] = {120, 4, 2000};
  const int32_t bpm = Tempos[data[0] % 3];
  static MidiExport midi;  // large: keep it off the stack
  static WorkSnapshot s;
  MidiBegin(&midi);
  std::memset(&s, 0, sizeof s);
  Row rows[Rows];
  int numbers[4] = {};
  for (int c = 0; c < Rows; ++c) {
    const int kind = c < 6 ? 1 : c < MelodicRows ? 2 : 3;
    s.KindArray[c] = uint8_t(kind);
    s.ChannelNoArray[c] = uint8_t(++numbers[kind]);
  }
  uint32_t playMs = 1000;
  int ticks = 0;
  auto tick = [&] {
    s.Header[HdrElapsedTime] = playMs / 10;
    s.Header[HdrTempo] = uint32_t(bpm);
    for (int c = 0; c < Rows; ++c) {
      Row& r = rows[c];
      uint8_t* rec = s.Records + ChannelRecordSize * c;
      if (r.note < 96) r.pitch = r.note * 64 + 64 + (c < MelodicRows ? r.bend : 0);
      rec[0] = r.inUse ? uint8_t(ChannelInUse) : 0;
      rec[8] = uint8_t(r.pitch);
      rec[9] = uint8_t(r.pitch >> 8);
      rec[20] = r.count;
      rec[21] = uint8_t(r.note);
      rec[22] = uint8_t(r.tone);
      rec[23] = uint8_t(r.volume);
      rec[24] = uint8_t(r.pan);
      s.MaskArray[c] = r.masked;
    }
    MidiTick(&midi, uint32_t(ticks), uint32_t(32 * ticks), 1, s);
    ++ticks;
  };
  for (size_t at = 1; at < size && ticks < MaxTicks; ++at) {
    const int c = data[at] >> 4, op = data[at] & 0x0F;
    Row& r = rows[c];
    const bool withValue = op == 1 || op == 2 || (op >= 7 && op <= 11);
    if (withValue && at + 1 >= size) break;
    const uint8_t v = withValue ? data[++at] : 0;
    switch (op) {
      case 0:
        tick();
        playMs += 10 * uint32_t(c);
        break;
      case 1: r.note = v % 96, ++r.count; break;
      case 2: r.note = v % 96; break;
      case 3: r.note = 96; break;
      case 4: r.note = 96, ++r.count; break;
      case 5: r.masked = !r.masked; break;
      case 6: r.inUse = !r.inUse; break;
      case 7: r.tone = c < MelodicRows ? v : v % 4; break;
      case 8: r.bend = int(v) - 128; break;
      case 9: r.pan = v; break;
      case 10: r.volume = v; break;
      case 11: playMs = 10 * uint32_t(v); break;
      default: break;
    }
  }
  tick();
  const std::vector<uint8_t> file = MidiFinish(&midi);

  const std::vector<std::vector<Event>> tracks = ReadTracks(file);
  const std::vector<std::vector<FileNote>> heard = Play(tracks, false);
  Play(tracks, true);

  // A track for each row with a note, in row order, its notes the row's.
  std::vector<const MidiExport::Note*> byRow[Rows];
  for (const MidiExport::Note& n : midi.notes) {
    Require(n.row >= 0 && n.row < Rows && n.offMs >= n.onMs);
    byRow[n.row].push_back(&n);
  }
  std::vector<int> rowOfTrack = {-1};
  for (int c = 0; c < Rows; ++c)
    if (!byRow[c].empty()) rowOfTrack.push_back(c);
  Require(heard.size() == rowOfTrack.size() && heard[0].empty());

  // The file's tick of a time on the export's time line (one tempo throughout).
  const double ticksPerMs = 1000.0 * MidiDivision / (60000000.0 / bpm);
  auto tickOf = [&](double ms) { return std::floor(ms * ticksPerMs + 0.5); };
  for (size_t t = 1; t < heard.size(); ++t) {
    const int row = rowOfTrack[t];
    Require(heard[t].size() == byRow[row].size());
    for (size_t i = 0; i < heard[t].size(); ++i) {
      const FileNote& f = heard[t][i];
      const MidiExport::Note& n = *byRow[row][i];
      Require(f.key == n.key + MidiKeyOffset);
      Require((f.channel == MidiDrumChannel) == (row >= MelodicRows) && n.drum == (row >= MelodicRows));
      Require(f.program == n.program);
      if (double(f.off) + 1 >= tickOf(n.offMs) - 1e-6) continue;
      // Cut short: only for a PCM row's note in the way of another's.
      Require(n.drum);
      bool gaveWay = false;
      for (size_t u = 1; u < heard.size() && !gaveWay; ++u)
        for (const FileNote& g : heard[u])
          if (u != t && g.channel == MidiDrumChannel && g.on == f.off + 1 && (g.key == f.key || g.program != f.program))
            gaveWay = true;
      Require(gaveWay);
    }
  }
  return 0;
}
