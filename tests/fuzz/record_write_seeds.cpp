// Writes seed recordings for the reader's fuzz target into the folder
// given: whole files (first byte 0) and bare entries (first byte 1), made by
// the program's own writer so they follow the format as it is.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "record/record_format.h"

namespace {

bool Collect(void* context, const uint8_t* data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + size);
  return true;
}

bool Save(const std::string& path, uint8_t kind, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fputc(kind, f) != EOF && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Sample(int ticks, bool unitChange, bool finish, const Palette* colours = nullptr) {
  std::vector<uint8_t> out;
  RecordWriter w;
  RecordHeader h;
  BeginRecording(&w, Collect, &out, h, colours);
  static WorkSnapshot s;
  AppendRepaint(&w);
  int units = 2;
  for (int t = 0; t < ticks; ++t) {
    if (unitChange && t == ticks / 2) AppendUnits(&w, units = 1);
    s.Header[1] = uint32_t(t);
    s.Records[20] = uint8_t(t / 3);
    AppendTick(&w, uint32_t(100 + t), uint32_t(32 * t), units, s);
  }
  if (finish) FinishRecording(&w, EndStopped);
  else FlushRecordBlock(&w);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_write_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = Save(dir + "/record-short.seed", 0, Sample(3, false, true)) &&
            Save(dir + "/record-blocks.seed", 0, Sample(2 * RecordTicksPerBlock + 5, true, true)) &&
            Save(dir + "/record-cut.seed", 0, Sample(10, false, false));
  Palette themed = ClassicPalette();
  themed.Colours[RoleBackground] = 0x40B100;
  ok = ok && Save(dir + "/record-colours.seed", 0, Sample(4, false, true, &themed));
  // Bare entries: the raw bytes of one block of a short recording.
  const uint8_t raw[] = {EntryRepaint, EntryUnits, 1, EntryEnd, 0, 0, 0, 0, 0};
  ok = ok && Save(dir + "/record-entries.seed", 1, std::vector<uint8_t>(raw, raw + sizeof raw));
  return ok ? 0 : 1;
}
