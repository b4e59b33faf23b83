/*
 * Writes interleaved float samples to a WAV file whose header is complete from the start. Open
 * writes the header for the announced number of frames, Write adds samples, and Close checks the
 * count and keeps or removes the file. A failed write is remembered until Close, and a writer
 * destroyed without Close removes its file, so only complete files stay.
 */
#include "wav_float.h"

#include <cerrno>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void Put64(std::vector<uint8_t>& v, uint64_t x) {
  Put32(v, uint32_t(x));
  Put32(v, uint32_t(x >> 32));
}
void PutId(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

}  // namespace

std::vector<uint8_t> FloatWavHeader(uint32_t rate, uint16_t channels, uint32_t channelMask, uint64_t frames) {
  const bool extensible = channels > 2 || channelMask != 0;
  // The basic 16 bytes and a 2-byte extension length make 18; the extensible format adds 22 more.
  const uint32_t formatLength = extensible ? 40 : 18;
  const uint64_t data = frames * channels * 4;
  // RIFF, fmt, fact and data headers; RF64 adds a ds64 chunk.
  const uint64_t fixed = 12 + 8 + formatLength + 12 + 8;
  // The RIFF size leaves out the file's first 8 bytes. It is the larger of the two sizes, so
  // testing it covers the data size as well.
  const bool large = fixed + data - 8 > 0xFFFFFFFFu;
  std::vector<uint8_t> v;
  PutId(v, large ? "RF64" : "RIFF");
  // The ds64 chunk takes 36 bytes, 8 of header and 28 of content.
  const uint64_t riff = (large ? fixed + 36 : fixed) + data - 8;
  // In RF64 a 32-bit size of all ones sends the reader to the ds64 chunk.
  Put32(v, large ? 0xFFFFFFFFu : uint32_t(riff));
  PutId(v, "WAVE");
  if (large) {
    PutId(v, "ds64");
    Put32(v, 28);
    Put64(v, riff);
    Put64(v, data);
    Put64(v, frames);
    Put32(v, 0);  // no table of other sizes
  }
  PutId(v, "fmt ");
  Put32(v, formatLength);
  Put16(v, extensible ? 0xFFFE : 3);
  Put16(v, channels);
  Put32(v, rate);
  Put32(v, rate * channels * 4);
  Put16(v, channels * 4);
  Put16(v, 32);
  if (extensible) {
    Put16(v, 22);
    Put16(v, 32);
    Put32(v, channelMask);
    // The first two bytes are the plain format's tag for float, 3.
    static const uint8_t floatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    v.insert(v.end(), floatGuid, floatGuid + 16);
  } else {
    Put16(v, 0);
  }
  // Formats other than PCM carry their length in frames.
  PutId(v, "fact");
  Put32(v, 4);
  Put32(v, frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(frames));
  PutId(v, "data");
  Put32(v, large ? 0xFFFFFFFFu : uint32_t(data));
  return v;
}

// Close sets file_ to null, so a file still open here was never finished.
FloatWavWriter::~FloatWavWriter() {
  if (file_) {
    std::fclose(file_);
    std::remove(path_.c_str());
  }
}

bool FloatWavWriter::Open(const std::string& path, uint32_t rate, uint16_t channels, uint32_t channelMask, uint64_t frames,
                     std::string* error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  channels_ = channels;
  expected_ = frames;
  const std::vector<uint8_t> header = FloatWavHeader(rate, channels, channelMask, frames);
  // A header that could not be written does not fail Open; the next Write and Close report it.
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  return true;
}

bool FloatWavWriter::Write(const float* samples, size_t frames) {
  if (failed_ || !file_) return false;
  const size_t n = frames * channels_;
  bytes_.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, &samples[i], 4);
    // WAV is little-endian, so the bytes are laid out by shifts, whatever the machine's own order.
    bytes_[4 * i] = uint8_t(v), bytes_[4 * i + 1] = uint8_t(v >> 8), bytes_[4 * i + 2] = uint8_t(v >> 16),
    bytes_[4 * i + 3] = uint8_t(v >> 24);
  }
  failed_ = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size();
  written_ += frames;
  return !failed_;
}

bool FloatWavWriter::Close(std::string* error) {
  if (!file_) return false;
  // fclose writes out what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  // The header already states the length, so too many frames fail just as too few do.
  if (failed_ || !closed || written_ != expected_) {
    std::remove(path_.c_str());
    *error = "cannot write " + path_ + (failed_ || !closed ? " (is the disk full?)" : "");
    return false;
  }
  return true;
}
