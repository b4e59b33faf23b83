// The WAV files of a recording's sound: every PCM and float format, plain
// and extensible, read to their real end whatever their sizes say (a
// capture cut by a crash or a kill), chunks after the sound left alone,
// what is not a WAV refused; and the float WAV refrender writes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wav_read.h"
#include "wav_float.h"

namespace {

class MemoryBytes : public WavBytes {
 public:
  // `size` beyond the bytes held reads as zeros (a large file's header).
  explicit MemoryBytes(std::vector<uint8_t> b, uint64_t size = 0) : bytes(std::move(b)), size_(size ? size : bytes.size()) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    if (offset + n > size_) return false;
    for (size_t i = 0; i < n; ++i)
      static_cast<uint8_t*>(out)[i] = offset + i < bytes.size() ? bytes[size_t(offset + i)] : 0;
    return true;
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t size_;
};

void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF), Put16(v, x >> 16); }
void PutId(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

// The test signal: frame f, channel c.
float Value(size_t f, int c) { return float(std::sin(0.37 * double(f) + c)) * 0.9f; }

// One sample stored as the format stores it.
void PutSample(std::vector<uint8_t>& v, int bits, bool isFloat, float x) {
  if (isFloat && bits == 32) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    Put32(v, u);
  } else if (isFloat) {
    const double d = x;
    uint64_t u;
    std::memcpy(&u, &d, 8);
    Put32(v, uint32_t(u)), Put32(v, uint32_t(u >> 32));
  } else if (bits == 8) {
    v.push_back(uint8_t(int(std::lround(x * 127)) + 128));
  } else {
    const int64_t i = std::llround(double(x) * double(1ll << (bits - 1)) * 0.999);
    for (int b = 0; b < bits; b += 8) v.push_back(uint8_t(uint64_t(i) >> b));
  }
}

struct WavSpec {
  uint16_t tag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  uint16_t subTag = 1;
  int bits = 16;
  int channels = 2;
  uint32_t rate = 48000;
  size_t frames = 50;
};

// A WAV with its sizes right, and where its data size field lies.
std::vector<uint8_t> MakeWav(const WavSpec& s, size_t* dataSizeAt) {
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  Put32(v, 0);
  PutId(v, "WAVE");
  PutId(v, "LIST");  // a chunk before the format, as some writers put
  Put32(v, 5);
  v.insert(v.end(), {'I', 'N', 'F', 'O', 'x', 0});  // odd: padded
  const bool ext = s.tag == 0xFFFE;
  PutId(v, "fmt ");
  Put32(v, ext ? 40 : 16);
  Put16(v, s.tag);
  Put16(v, uint32_t(s.channels));
  Put32(v, s.rate);
  Put32(v, s.rate * uint32_t(s.channels * s.bits / 8));
  Put16(v, uint32_t(s.channels * s.bits / 8));
  Put16(v, uint32_t(s.bits));
  if (ext) {
    Put16(v, 22);
    Put16(v, uint32_t(s.bits == 32 && s.subTag == 1 ? 24 : s.bits));  // fewer valid bits than stored
    Put32(v, 0x3);
    Put16(v, s.subTag);
    v.insert(v.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  PutId(v, "data");
  *dataSizeAt = v.size();
  Put32(v, uint32_t(s.frames * size_t(s.channels * s.bits / 8)));
  for (size_t f = 0; f < s.frames; ++f)
    for (int c = 0; c < s.channels; ++c) PutSample(v, s.bits, s.subTag == 3 || s.tag == 3, Value(f, c));
  const uint32_t riff = uint32_t(v.size() - 8);
  std::memcpy(&v[4], &riff, 4);
  return v;
}

void SetU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

TEST(WavRead, EveryFormatReadsBackAsItsFloats) {
  const struct {
    uint16_t tag, subTag;
    int bits;
    int channels;
    float tolerance;
  } cases[] = {
      {1, 1, 8, 1, 1.0f / 100},      {1, 1, 16, 2, 1.0f / 30000},   {1, 1, 24, 2, 1e-6f},
      {1, 1, 32, 1, 1e-6f},          {3, 3, 32, 2, 0},              {3, 3, 64, 2, 0},
      {0xFFFE, 1, 16, 2, 1.0f / 30000}, {0xFFFE, 1, 24, 6, 1e-6f}, {0xFFFE, 1, 32, 2, 1e-6f},
      {0xFFFE, 3, 32, 2, 0},         {0xFFFE, 3, 64, 1, 0},
  };
  for (const auto& c : cases) {
    WavSpec s;
    s.tag = c.tag, s.subTag = c.tag == 0xFFFE ? c.subTag : c.tag, s.bits = c.bits, s.channels = c.channels;
    size_t at = 0;
    MemoryBytes bytes(MakeWav(s, &at));
    WavLayout layout;
    std::string error;
    const std::string name = "tag " + std::to_string(c.tag) + " sub " + std::to_string(c.subTag) + ", " +
                             std::to_string(c.bits) + " bits";
    ASSERT_TRUE(ParseWavLayout(&bytes, &layout, &error)) << name << ": " << error;
    EXPECT_EQ(layout.frames, s.frames) << name;
    EXPECT_FALSE(layout.readToEnd) << name;
    EXPECT_EQ(layout.format.rate, 48000u);
    EXPECT_EQ(layout.format.channels, c.channels);
    EXPECT_EQ(layout.format.isFloat, c.subTag == 3) << name;
    EXPECT_EQ(layout.format.channelMask, c.tag == 0xFFFE ? 3u : 0u) << name;
    std::vector<float> got(s.frames * size_t(c.channels));
    WavToFloat(layout.format, bytes.bytes.data() + layout.dataOffset, s.frames, got.data());
    float worst = 0;
    for (size_t f = 0; f < s.frames; ++f)
      for (int ch = 0; ch < c.channels; ++ch)
        worst = std::max(worst, std::fabs(got[f * size_t(c.channels) + size_t(ch)] - Value(f, ch) * (c.tag == 3 || c.subTag == 3 ? 1.0f : c.bits == 8 ? 127.0f / 128 : 0.999f)));
    EXPECT_LE(worst, c.tolerance) << name;
  }
}

// What a capture cut by a crash leaves: sizes from the last update, or
// none, and maybe half a frame at the end. The reader goes to the real end.
TEST(WavRead, StaleZeroAndUnknownSizesReadToTheRealEndInWholeFrames) {
  WavSpec s;
  s.bits = 24, s.channels = 2, s.frames = 80;  // 6 bytes a frame
  size_t at = 0;
  const std::vector<uint8_t> whole = MakeWav(s, &at);
  const uint32_t frameBytes = 6;
  const struct {
    const char* name;
    uint32_t riff, data;  // 1: as written; 2: stale (20 frames)
    size_t cut;           // bytes cut from the end
    uint64_t frames;
    bool toEnd;
  } cases[] = {
      {"sizes right", 1, 1, 0, 80, false},
      {"both stale", 2, 2, 0, 80, true},
      {"the data size stale", 1, 2, 0, 80, true},
      {"both zero", 0, 0, 0, 80, true},
      {"both unknown", 0xFFFFFFFF, 0xFFFFFFFF, 0, 80, true},
      {"cut within a frame", 1, 1, 4, 79, true},
      {"stale and cut within a frame", 2, 2, 7, 78, true},
      {"zero and cut after a whole frame", 0, 0, 6, 79, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> v(whole.begin(), whole.end() - long(c.cut));
    const uint32_t stale = 20 * frameBytes;
    if (c.riff != 1) SetU32(v, 4, c.riff == 2 ? uint32_t(at + 4 + stale - 8) : c.riff);
    if (c.data != 1) SetU32(v, at, c.data == 2 ? stale : c.data);
    MemoryBytes bytes(v);
    WavLayout layout;
    std::string error;
    ASSERT_TRUE(ParseWavLayout(&bytes, &layout, &error)) << c.name << ": " << error;
    EXPECT_EQ(layout.frames, c.frames) << c.name;
    EXPECT_EQ(layout.readToEnd, c.toEnd) << c.name;
    EXPECT_EQ(layout.dataOffset, at + 4) << c.name;
  }
}

// A chunk after the sound, named in the sizes, is not read as sound; a
// stale size with sound after it that happens not to look like a chunk is.
TEST(WavRead, AChunkAfterTheSoundIsKeptOutOfIt) {
  WavSpec s;
  size_t at = 0;
  std::vector<uint8_t> v = MakeWav(s, &at);
  PutId(v, "LIST");
  Put32(v, 4);
  PutId(v, "INFO");
  SetU32(v, 4, uint32_t(v.size() - 8));
  MemoryBytes bytes(v);
  WavLayout layout;
  std::string error;
  ASSERT_TRUE(ParseWavLayout(&bytes, &layout, &error)) << error;
  EXPECT_EQ(layout.frames, s.frames);
  EXPECT_FALSE(layout.readToEnd);
}

TEST(WavRead, WhatIsNoWavWeTakeIsRefusedWithAReason) {
  WavSpec pcm;
  size_t at = 0;
  const std::vector<uint8_t> good = MakeWav(pcm, &at);
  const size_t fmtAt = 12 + 8 + 6 + 8;  // after RIFF, the LIST chunk and "fmt " with its size
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(offset));
    return v;
  };
  WavSpec ext;
  ext.tag = 0xFFFE;
  size_t extAt = 0;
  std::vector<uint8_t> odd = MakeWav(ext, &extAt);
  odd[fmtAt + 24 + 10] = 0x12;  // not the PCM subformat's GUID
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"text", std::vector<uint8_t>(100, 'x'), "not a WAV file"},
      {"empty", {}, "not a WAV file"},
      {"a RIFF of another kind", with(8, {'A', 'V', 'I', ' '}), "not a WAV file"},
      {"ADPCM", with(fmtAt, {2, 0}), "format 0x0002"},
      {"12-bit", with(fmtAt + 14, {12, 0}), "12-bit samples"},
      {"16-bit float", with(fmtAt, {3, 0}), "16-bit float"},
      {"an unknown subformat", odd, "unknown kind"},
      {"no channels", with(fmtAt + 2, {0, 0}), "says no sound"},
      {"a frame size that does not fit", with(fmtAt + 12, {3, 0}), "frame size"},
      {"the header cut in the format", std::vector<uint8_t>(good.begin(), good.begin() + long(fmtAt) + 6),
       "format chunk is cut off"},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + long(at) - 4), "no sound data"},
      {"data before the format", with(fmtAt - 8, {'d', 'a', 't', 'a'}), "before its format"},
  };
  for (const auto& c : cases) {
    MemoryBytes bytes(c.bytes);
    WavLayout layout;
    std::string error;
    EXPECT_FALSE(ParseWavLayout(&bytes, &layout, &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

std::string TempPath(const char* name) { return testing::TempDir() + "/" + name; }

// What refrender writes reads back sample for sample, plain, extensible
// and (past 4 GB) RF64; a file that fell short of its length is removed.
TEST(WavWrite, TheFloatWavReadsBackAndAShortOneIsRemoved) {
  const struct {
    uint16_t channels;
    uint32_t mask;
    uint64_t frames;
    bool extensible, rf64;
  } headers[] = {{2, 0, 1000, false, false}, {6, 0x3F, 10, true, false}, {2, 0, 600000000, false, true}};
  for (const auto& h : headers) {
    const std::vector<uint8_t> head = FloatWavHeader(44100, h.channels, h.mask, h.frames);
    MemoryBytes bytes(head, head.size() + h.frames * h.channels * 4);
    WavLayout layout;
    std::string error;
    ASSERT_TRUE(ParseWavLayout(&bytes, &layout, &error)) << error;
    EXPECT_EQ(layout.frames, h.frames);
    EXPECT_FALSE(layout.readToEnd);
    EXPECT_EQ(layout.dataOffset, head.size());
    EXPECT_TRUE(layout.format.isFloat);
    EXPECT_EQ(layout.format.channelMask, h.mask);
    EXPECT_EQ(std::memcmp(head.data(), h.rf64 ? "RF64" : "RIFF", 4), 0);
    const char id[] = "fmt ";
    const size_t fmt = size_t(std::search(head.begin(), head.end(), id, id + 4) - head.begin());
    EXPECT_EQ(head[fmt + 8], h.extensible ? 0xFE : 3);
  }

  const std::string path = TempPath("written.wav");
  std::vector<float> samples;
  for (size_t f = 0; f < 5000; ++f) samples.push_back(Value(f, 0)), samples.push_back(Value(f, 1));
  {
    FloatWavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, 8000, 2, 0, 5000, &error)) << error;
    EXPECT_TRUE(w.Write(samples.data(), 3000));
    EXPECT_TRUE(w.Write(samples.data() + 6000, 2000));
    ASSERT_TRUE(w.Close(&error)) << error;
  }
  WavInput file;
  std::string error;
  ASSERT_TRUE(file.Open(path, &error)) << error;
  ASSERT_EQ(file.Layout().frames, 5000u);
  std::vector<float> back(2 * 5010);
  ASSERT_TRUE(file.ReadFrames(0, 5010, back.data()));  // the last 10 past the end: silence
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 10000, back.end(), [](float x) { return x == 0; }));
  std::vector<float> middle(2 * 7);
  ASSERT_TRUE(file.ReadFrames(4321, 7, middle.data()));
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), samples.begin() + 2 * 4321));

  const std::string shortPath = TempPath("short.wav");
  {
    FloatWavWriter w;
    ASSERT_TRUE(w.Open(shortPath, 8000, 2, 0, 5000, &error));
    EXPECT_TRUE(w.Write(samples.data(), 100));
    EXPECT_FALSE(w.Close(&error));
  }
  EXPECT_EQ(std::fopen(shortPath.c_str(), "rb"), nullptr) << "a short file was left";
  std::remove(path.c_str());
}

}  // namespace
