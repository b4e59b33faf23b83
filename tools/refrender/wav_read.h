// Reading a WAV file as it grows or as a crash left it: PCM (8, 16, 24 and
// 32 bits) and IEEE float (32 and 64 bits), plain or WAVE_FORMAT_EXTENSIBLE.
// A capture brings the RIFF and data sizes up to date only now and then, so
// sizes that are stale, zero or 0xFFFFFFFF mean "to the file's end", in
// whole frames.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Where the bytes come from: a file, or memory in the tests.
class WavBytes {
 public:
  virtual ~WavBytes() = default;
  virtual uint64_t Size() const = 0;
  // Exactly `n` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

struct WavFormat {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;        // of each sample as stored (its container)
  bool isFloat = false;
  uint16_t blockAlign = 0;  // bytes of one frame
  uint32_t channelMask = 0; // the extensible format's, else 0
};

struct WavLayout {
  WavFormat format;
  uint64_t dataOffset = 0;  // the first sample's byte
  uint64_t frames = 0;      // whole frames there to read
  bool readToEnd = false;   // the sizes did not tell the end: read to the file's
};

// False with a reason when the bytes are not a WAV this reader takes.
bool ParseWavLayout(WavBytes* bytes, WavLayout* out, std::string* error);

// Converts `frames` whole frames of `format` from `in` to floats in -1..1,
// interleaved as stored.
void WavToFloat(const WavFormat& format, const uint8_t* in, size_t frames, float* out);

// A WAV file on disk, read in frames.
class WavInput : public WavBytes {
 public:
  ~WavInput() override;
  bool Open(const std::string& path, std::string* error);
  const WavLayout& Layout() const { return layout_; }
  // Frames [first, first + count) as floats; frames past the end read as
  // silence. False when the file cannot be read.
  bool ReadFrames(uint64_t first, size_t count, float* out);

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
  WavLayout layout_;
  std::vector<uint8_t> raw_;  // one read's bytes
};
