// Writing sound as 32-bit float WAV, whose length is known before the
// first sample: the sizes are right from the start. Past 4 GB the file is
// RF64, which holds its sizes in 64 bits.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The header for `frames` frames: float, plain for one or two channels
// with no mask, extensible otherwise.
std::vector<uint8_t> FloatWavHeader(uint32_t rate, uint16_t channels, uint32_t channelMask, uint64_t frames);

class FloatWavWriter {
 public:
  ~FloatWavWriter();
  bool Open(const std::string& path, uint32_t rate, uint16_t channels, uint32_t channelMask, uint64_t frames,
            std::string* error);
  bool Write(const float* samples, size_t frames);
  // False when any write failed or fewer frames came than were announced;
  // the file is then removed, as a part of it would pass for the whole.
  bool Close(std::string* error);

 private:
  FILE* file_ = nullptr;
  std::string path_;
  uint16_t channels_ = 0;
  uint64_t expected_ = 0, written_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> bytes_;
};
