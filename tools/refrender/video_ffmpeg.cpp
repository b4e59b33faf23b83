/*
 * Works out what kind of executable an ffmpeg is, turns that into memory limits, and searches an
 * encoder's output for signs that memory ran out. The file reader gathers enough header bytes and
 * leaves the parsing to ReadProgramImage; the ProgramImage that comes back then decides the name,
 * the sizes and the advice. Nothing is kept between calls.
 */
#include "video_ffmpeg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

ProgramImage ReadProgramImage(const uint8_t* data, size_t size) {
  ProgramImage image;
  if (size < 2 || data[0] != 'M' || data[1] != 'Z') return image;
  image.machine = ProgramMachine::Truncated;
  if (size < 0x40) return image;
  // The 4 bytes at 0x3C give the offset of the PE header. Testing pe > size first keeps size - pe
  // from wrapping. The 24 bytes needed reach past the characteristics at pe + 22: with pe = 0x80
  // the data must hold at least 0x98 bytes.
  const uint32_t pe = Le(data + 0x3C, 4);
  // "PE\0\0", then the file header: machine, ..., characteristics at 18.
  if (pe > size || size - pe < 24) return image;
  if (data[pe] != 'P' || data[pe + 1] != 'E' || data[pe + 2] || data[pe + 3]) {
    image.machine = ProgramMachine::NotPe;  // an MS-DOS program, or another kind of MZ file
    return image;
  }
  image.machineCode = uint16_t(Le(data + pe + 4, 2));
  image.largeAddressAware = (Le(data + pe + 22, 2) & 0x0020) != 0;
  switch (image.machineCode) {
    case 0x014C: image.machine = ProgramMachine::I386; break;
    case 0x8664: image.machine = ProgramMachine::X64; break;
    case 0xAA64: image.machine = ProgramMachine::Arm64; break;
    default: image.machine = ProgramMachine::Other; break;
  }
  return image;
}

ProgramImage ReadProgramImageFile(const std::string& path) {
  std::vector<uint8_t> head(4096);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ProgramImage();
  head.resize(std::fread(head.data(), 1, head.size(), f));
  // A header past the first 4 KB (allowed, though no linker puts it there).
  if (head.size() >= 0x40 && head[0] == 'M' && head[1] == 'Z') {
    const uint32_t pe = Le(head.data() + 0x3C, 4);
    // A header at 4090 straddles the end of the block: head is cut to 4090 bytes and the 24 read
    // from there are appended. One at 5000 is reached by padding with zeros. The 16 MB bound
    // limits that padding; past it the parser finds too few bytes and answers Truncated.
    if (pe + 24 > head.size() && pe < (1u << 24) && std::fseek(f, long(pe), SEEK_SET) == 0) {
      std::vector<uint8_t> tail(24);
      tail.resize(std::fread(tail.data(), 1, tail.size(), f));
      head.resize(pe, 0);
      head.insert(head.end(), tail.begin(), tail.end());
    }
  }
  std::fclose(f);
  return ReadProgramImage(head.data(), head.size());
}

const char* MachineName(const ProgramImage& image) {
  switch (image.machine) {
    case ProgramMachine::I386: return "32-bit x86";
    case ProgramMachine::X64: return "64-bit x86";
    case ProgramMachine::Arm64: return "64-bit Arm";
    case ProgramMachine::Other: return "Windows program for another processor";
    case ProgramMachine::Truncated: return "damaged Windows program";
    case ProgramMachine::NotPe: break;
  }
  return "program of this system";
}

uint64_t AddressSpaceBytes(const ProgramImage& image) {
  if (image.machine != ProgramMachine::I386) return 0;
  return image.largeAddressAware ? 4ull << 30 : 2ull << 30;
}

// 2 GB gives 1100 MB and 4 GB gives 2200 MB; 0, for no limit, stays 0.
uint64_t EncoderSpaceBytes(const ProgramImage& image) {
  // Under Wine, with 4 GB, x264 ran out where CompatEncoderBytes gives 2.7
  // to 3.0 GB, never below: the rest goes to the program, its libraries,
  // the frames on their way and the gaps between allocations.
  return AddressSpaceBytes(image) / 1024 * 550;
}

bool RanOutOfMemory(const std::string& errors, std::string* line) {
  // Lower-casing byte by byte keeps the length, so offsets found in low also fit errors, whose
  // line is returned with its capitals.
  std::string low(errors);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The order of this list decides, not the order in the text: the first phrase found anywhere
  // gives the line.
  for (const char* words : {"malloc of size", "out of memory", "cannot allocate memory", "not enough space",
                            "not enough memory"}) {
    const size_t at = low.find(words);
    if (at == std::string::npos) continue;
    if (line) {
      const size_t newline = low.rfind('\n', at), end = low.find_first_of("\r\n", at);
      const size_t begin = newline == std::string::npos ? 0 : newline + 1;
      *line = errors.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    return true;
  }
  return false;
}

std::string OutOfMemoryAdvice(const ProgramImage& image, const std::string& path) {
  if (AddressSpaceBytes(image)) {
    return path + " is a 32-bit program: it has at most " + std::to_string(AddressSpaceBytes(image) >> 30) +
           " GB to work in, however much memory the machine has. Use a 64-bit ffmpeg (for example: winget install "
           "ffmpeg, or ffmpeg.exe beside refrender.exe, or --ffmpeg PATH), or a smaller --size or --zoom.";
  }
  return "Close other programs, or give a smaller --size or --zoom.";
}
