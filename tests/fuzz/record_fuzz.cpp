// Fuzz target for the recording reader. An input whose first byte is even
// is read as a whole file; an odd one has the rest wrapped into a file
// whose block checksums are right, so the entry parser sees hostile entries
// rather than only checksum failures. Either way the reader must stop with
// a reason or hand on well-formed entries, reading nothing outside the input.
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "record/record_format.h"

namespace {

struct Count {
  uint32_t ticks = 0;
  uint32_t sum = 0;
};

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
  Count count;
  RecordVisitor v;
  v.Context = &count;
  v.Tick = [](void* c, uint32_t, uint32_t, int units, const WorkSnapshot& s) {
    if (units < 1 || units > 4) std::abort();
    Count* n = static_cast<Count*>(c);
    ++n->ticks;
    for (int i = 0; i < units * 16 * 48; ++i) n->sum += s.Records[i];
  };
  v.Units = [](void*, int units) {
    if (units < 1 || units > 4) std::abort();
  };
  const RecordReadResult r = ReadRecording(file.data(), file.size(), v);
  if (r.Ticks != count.ticks) std::abort();
  if (r.Damaged == r.Error.empty()) std::abort();
  if (!r.HeaderOk && (r.Blocks != 0 || r.Ticks != 0)) std::abort();
  return 0;
}
