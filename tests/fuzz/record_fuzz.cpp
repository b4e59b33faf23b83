// Fuzz target for the recording reader. An input whose first byte is even
// is read as a whole file; an odd one has the rest wrapped into a file
// whose block checksums are right, so the entry parser sees hostile entries
// rather than only checksum failures. Either way the reader must stop with
// a reason or hand on well-formed entries, reading nothing outside the input.
// Every tick also goes through the MIDI and CSV exports, whose file must come
// out well-formed whatever the snapshots hold.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "record/export_csv.h"
#include "record/export_midi.h"
#include "record/record_format.h"

namespace {

struct Count {
  uint32_t ticks = 0;
  uint32_t sum = 0;
  MidiExport midi;
  CsvExport csv;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t Vlq(const std::vector<uint8_t>& f, size_t* at, size_t end) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (*at >= end) std::abort();
    const uint8_t b = f[(*at)++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  std::abort();
}

// The chunks of the MIDI file: a header, then tracks that each end exactly
// with an end-of-track event. Every note-on has a velocity and ends later in
// its own track, and no two notes of one key overlap on a channel, nor meet
// there from two tracks (whose order within a tick is the reader's).
void CheckMidi(const std::vector<uint8_t>& f) {
  if (f.size() < 14 || Be32(f.data()) != 0x4D546864 || Be32(f.data() + 4) != 6) std::abort();
  const unsigned tracks = unsigned(f[10]) << 8 | f[11];
  struct Span {
    uint64_t on, off;
    unsigned track;
    bool operator<(const Span& o) const { return on < o.on; }
  };
  std::vector<Span> spans[16][128];
  size_t at = 14;
  for (unsigned t = 0; t < tracks; ++t) {
    if (f.size() - at < 8 || Be32(f.data() + at) != 0x4D54726B) std::abort();
    const size_t len = Be32(f.data() + at + 4);
    if (len < 4 || f.size() - at - 8 < len) std::abort();
    const size_t end = at + 8 + len;
    size_t p = at + 8;
    uint64_t tick = 0;
    int64_t open[16][128];
    for (auto& ch : open)
      for (auto& k : ch) k = -1;
    while (p < end) {
      tick += Vlq(f, &p, end);
      if (p >= end) std::abort();
      const uint8_t status = f[p++];
      if (status == 0xFF) {
        if (p >= end) std::abort();
        const uint8_t type = f[p++];
        const uint32_t n = Vlq(f, &p, end);
        if (end - p < n) std::abort();
        p += n;
        if (type == 0x2F && p != end) std::abort();
        continue;
      }
      if (status < 0x80 || status >= 0xF0) std::abort();  // the export writes every status
      const size_t n = (status & 0xE0) == 0xC0 ? 1 : 2;
      if (end - p < n) std::abort();
      const int ch = status & 0x0F, key = f[p] & 0x7F;
      if ((status & 0xF0) == 0x90) {
        if (f[p + 1] == 0 || open[ch][key] >= 0) std::abort();
        open[ch][key] = int64_t(tick);
      } else if ((status & 0xF0) == 0x80) {
        if (open[ch][key] < 0 || uint64_t(open[ch][key]) >= tick) std::abort();
        spans[ch][key].push_back(Span{uint64_t(open[ch][key]), tick, t});
        open[ch][key] = -1;
      }
      p += n;
    }
    for (auto& ch : open)
      for (int64_t k : ch)
        if (k >= 0) std::abort();
    if (f[end - 3] != 0xFF || f[end - 2] != 0x2F || f[end - 1] != 0) std::abort();
    at = end;
  }
  if (at != f.size()) std::abort();
  for (auto& ch : spans)
    for (auto& key : ch) {
      std::sort(key.begin(), key.end());
      for (size_t i = 1; i < key.size(); ++i)
        if (key[i].on < key[i - 1].off || (key[i].on == key[i - 1].off && key[i].track != key[i - 1].track))
          std::abort();
    }
}

std::vector<uint8_t> Wrapped(const uint8_t* raw, size_t size) {
  std::vector<uint8_t> file(RecordHeaderSize);
  RecordHeader h;
  EncodeRecordHeader(h, file.data());
  uLongf packedSize = compressBound(uLong(size));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw, uLong(size), 1) != Z_OK) return file;
  uint8_t head[RecordBlockHeaderSize] = {'Z', 'B', 'L', 'K'};
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = uint8_t(v >> (8 * i));
  };
  put(8, uint32_t(size));
  put(12, uint32_t(packedSize));
  put(16, uint32_t(crc32(0, packed.data(), uInt(packedSize))));
  put(20, uint32_t(crc32(0, head, 20)));
  file.insert(file.end(), head, head + sizeof head);
  file.insert(file.end(), packed.begin(), packed.begin() + packedSize);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > RecordMaxRawBlock) return 0;
  std::vector<uint8_t> file = (data[0] & 1) ? Wrapped(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  static Count count;  // large: keep it off the stack
  count.ticks = count.sum = 0;
  MidiBegin(&count.midi);
  CsvBegin(&count.csv, data[0] >> 1 & 7);  // a display delay, so that lines wait for their frames
  RecordVisitor v;
  v.Context = &count;
  v.Tick = [](void* c, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
    if (units < 1 || units > 4) std::abort();
    Count* n = static_cast<Count*>(c);
    ++n->ticks;
    for (int i = 0; i < units * 16 * 48; ++i) n->sum += s.Records[i];
    MidiTick(&n->midi, tick, clock, units, s);
    CsvTick(&n->csv, tick, clock, units, s);
  };
  v.Units = [](void*, int units) {
    if (units < 1 || units > 4) std::abort();
  };
  const RecordReadResult r = ReadRecording(file.data(), file.size(), v);
  if (r.Ticks != count.ticks) std::abort();
  if (r.Damaged == r.Error.empty()) std::abort();
  if (!r.HeaderOk && (r.Blocks != 0 || r.Ticks != 0)) std::abort();
  CheckMidi(MidiFinish(&count.midi));
  CsvFinish(&count.csv);
  // Every line has its sixteen fields, the frame last.
  size_t lines = 0, fields = 1;
  for (char ch : count.csv.text) {
    if (ch == ',') ++fields;
    if (ch != '\n') continue;
    if (fields != 16) std::abort();
    ++lines;
    fields = 1;
  }
  if (lines < 1 || count.csv.text.back() != '\n') std::abort();
  return 0;
}
