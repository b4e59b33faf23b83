// Makes a recording with sound entries for the video's tests, by the
// format's own writer: the ticks of a recording made without sound, with
// the tick numbers, clocks and sound entries a script gives.
//
//   sound_recording IN.zrec OUT.zrec SCRIPT
//
// SCRIPT, a line each, in file order:
//   start_clock MS                the header's start clock (first line)
//   tick NUMBER MS                the next tick of IN (and the unit changes
//                                 and repaints before it), renumbered and
//                                 at that clock
//   start SAMPLE RATE CHANNELS BITS TAG
//   sync SAMPLE MICROSECONDS
//   gap SAMPLE LENGTH
//   stop SAMPLE REASON
// IN's end entry closes OUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "record/record_format.h"

namespace {

struct Event {
  int type = EntryTick;
  int units = 0;
  std::unique_ptr<WorkSnapshot> snapshot;
};

struct Source {
  std::vector<Event> events;
  int endReason = EndStopped;
};

bool ToFile(void* context, const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "sound_recording: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sound_recording IN.zrec OUT.zrec SCRIPT\n");
    return 2;
  }
  std::vector<uint8_t> data;
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return Fail(std::string("cannot open ") + argv[1]);
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) data.insert(data.end(), buffer, buffer + n);
  std::fclose(in);

  Source source;
  RecordVisitor v;
  v.Context = &source;
  v.Tick = [](void* c, uint32_t, uint32_t, int units, const WorkSnapshot& s) {
    Event e;
    e.type = EntryTick;
    e.units = units;
    e.snapshot.reset(new WorkSnapshot(s));
    static_cast<Source*>(c)->events.push_back(std::move(e));
  };
  v.Units = [](void* c, int units) {
    Event e;
    e.type = EntryUnits;
    e.units = units;
    static_cast<Source*>(c)->events.push_back(std::move(e));
  };
  v.Repaint = [](void* c) {
    Event e;
    e.type = EntryRepaint;
    static_cast<Source*>(c)->events.push_back(std::move(e));
  };
  v.End = [](void* c, uint32_t, int reason) { static_cast<Source*>(c)->endReason = reason; };
  const RecordReadResult read = ReadRecording(data.data(), data.size(), v);
  if (!read.HeaderOk || read.Damaged) return Fail(std::string(argv[1]) + ": " + read.Error);

  FILE* script = std::fopen(argv[3], "r");
  if (!script) return Fail(std::string("cannot open ") + argv[3]);
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return Fail(std::string("cannot write ") + argv[2]);
  static RecordWriter writer;  // large: keep it off the stack
  RecordHeader h = read.Header;
  bool begun = false;
  size_t next = 0;
  char line[256];
  while (std::fgets(line, sizeof line, script)) {
    char word[32] = "";
    unsigned long long a = 0, b = 0, c = 0, d = 0, e = 0;
    long long signedB = 0;
    if (std::sscanf(line, "%31s", word) != 1) continue;
    const std::string w = word;
    if (w == "start_clock") {
      std::sscanf(line, "%*s %llu", &a);
      h.StartClock = uint32_t(a);
      if (!BeginRecording(&writer, ToFile, out, h, read.HasColours ? &read.Colours : nullptr, true))
        return Fail("cannot write the header");
      begun = true;
      continue;
    }
    if (!begun) return Fail("the script must begin with start_clock");
    bool ok = true;
    if (w == "tick") {
      std::sscanf(line, "%*s %llu %llu", &a, &b);
      for (; next < source.events.size() && source.events[next].type != EntryTick; ++next)
        ok = ok && (source.events[next].type == EntryUnits ? AppendUnits(&writer, source.events[next].units)
                                                           : AppendRepaint(&writer));
      if (next == source.events.size()) return Fail("more ticks in the script than in the recording");
      const Event& t = source.events[next++];
      ok = ok && AppendTick(&writer, uint32_t(a), uint32_t(b), t.units, *t.snapshot);
    } else {
      SoundEntry s;
      if (w == "start" && std::sscanf(line, "%*s %llu %llu %llu %llu %llu", &a, &b, &c, &d, &e) == 5) {
        s.Kind = SoundStart, s.Sample = a, s.Rate = uint32_t(b), s.Channels = uint16_t(c), s.Bits = uint16_t(d),
        s.FormatTag = uint16_t(e);
      } else if (w == "sync" && std::sscanf(line, "%*s %llu %lld", &a, &signedB) == 2) {
        s.Kind = SoundSync, s.Sample = a, s.TimeUs = signedB;
      } else if (w == "gap" && std::sscanf(line, "%*s %llu %llu", &a, &b) == 2) {
        s.Kind = SoundGap, s.Sample = a, s.Length = b;
      } else if (w == "stop" && std::sscanf(line, "%*s %llu %llu", &a, &b) == 2) {
        s.Kind = SoundStop, s.Sample = a, s.Reason = uint8_t(b);
      } else {
        return Fail("cannot read the script's line: " + std::string(line));
      }
      ok = AppendSound(&writer, s);
    }
    if (!ok) return Fail(std::string("cannot write ") + argv[2]);
  }
  std::fclose(script);
  const bool finished = begun && FinishRecording(&writer, EndReason(source.endReason));
  if (std::fclose(out) != 0 || !finished) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
