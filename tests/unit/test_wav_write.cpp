/*
 * Checks the WAV writer without touching a disk: its sink is a byte vector with one callback that
 * appends and one that overwrites in place. Sound only ever goes in at the end, while the two size
 * fields in the header are patched later, so the tests read the raw bytes back at fixed offsets
 * after each stage. Format parsing and the size arithmetic are checked on their own. The last test
 * limits the sink's room to see that a failure sticks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record/wav_write.h"

namespace {

struct MemoryWav {
  std::vector<uint8_t> bytes;
  size_t failAt = SIZE_MAX;  // appends that would pass this fail
  // Counts successful overwrites only, so a test can prove that the header was left alone.
  int patches = 0;
};

// All or nothing: a refused append leaves the bytes as they were. Landing exactly on the limit
// still succeeds.
bool Append(void* context, const uint8_t* data, size_t size) {
  MemoryWav* f = static_cast<MemoryWav*>(context);
  if (f->bytes.size() + size > f->failAt) return false;
  f->bytes.insert(f->bytes.end(), data, data + size);
  return true;
}

// Overwrites bytes already there and never grows the file; a range reaching past the end is
// refused.
bool Patch(void* context, uint64_t offset, const uint8_t* data, size_t size) {
  MemoryWav* f = static_cast<MemoryWav*>(context);
  if (offset + size > f->bytes.size()) return false;
  std::memcpy(f->bytes.data() + offset, data, size);
  ++f->patches;
  return true;
}

// Little-endian, as RIFF stores its sizes. Each byte is widened before its shift, so a top byte of
// 0x80 or more does not overflow a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A WAVEFORMATEXTENSIBLE as a shared-mode device gives it: 48 kHz float stereo.
std::vector<uint8_t> FloatStereo() {
  std::vector<uint8_t> f = {0xFE, 0xFF, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xDC, 5, 0, 8, 0, 32, 0,
                            22,   0,    32, 0, 3, 0, 0, 0,
                            3,    0,    0,  0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return f;
}

TEST(WavWrite, FormatsTheWriterTakesAndRefuses) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Format;
    bool Ok;
    // For an extensible format the expected tag is that of its subformat, 3 or 1, not 0xFFFE.
    uint16_t Tag, Channels, Bits, FrameBytes;
  };
  std::vector<uint8_t> pcm16 = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
  std::vector<uint8_t> pcm24ext = FloatStereo();
  // Bits per sample, bytes per frame (2 channels of 3 bytes) and the first byte of the subformat.
  pcm24ext[14] = 24, pcm24ext[12] = 6, pcm24ext[24] = 1;
  std::vector<uint8_t> badAlign = pcm16;
  // One 16-bit channel needs 2 bytes a frame, so 3 cannot be right.
  badAlign[12] = 3;
  std::vector<uint8_t> shortExt = FloatStereo();
  // The extension still claims 22 bytes, but only 30 of the 40 are passed: the length given must
  // decide.
  shortExt.resize(30);
  std::vector<uint8_t> adpcm = pcm16;
  adpcm[0] = 2;
  const std::vector<Case> cases = {
      {"float stereo extensible", FloatStereo(), true, 3, 2, 32, 8},
      {"16-bit mono PCM", pcm16, true, 1, 1, 16, 2},
      {"24-bit extensible PCM", pcm24ext, true, 1, 2, 24, 6},
      {"block align not whole frames", badAlign, false, 0, 0, 0, 0},
      {"extension cut short", shortExt, false, 0, 0, 0, 0},
      {"a compressed tag", adpcm, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WavFormatInfo info;
    ASSERT_EQ(ReadWavFormat(c.Format.data(), c.Format.size(), &info), c.Ok) << c.Name;
    // A refused row's zeros are placeholders and are not compared.
    if (!c.Ok) continue;
    EXPECT_EQ(info.Tag, c.Tag) << c.Name;
    EXPECT_EQ(info.Channels, c.Channels) << c.Name;
    EXPECT_EQ(info.Bits, c.Bits) << c.Name;
    EXPECT_EQ(info.FrameBytes, c.FrameBytes) << c.Name;
  }
}

TEST(WavWrite, TheSizesFollowTheSamplesAboutOnceASecondAndAtTheEnd) {
  MemoryWav f;
  WavWriter w;
  const std::vector<uint8_t> format = FloatStereo();
  ASSERT_TRUE(BeginWav(&w, WavSink{&f, Append, Patch}, format.data(), format.size()));
  const size_t header = WavFixedBytes + format.size();
  ASSERT_EQ(f.bytes.size(), header);
  EXPECT_EQ(std::memcmp(f.bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(f.bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32(f.bytes, 16), format.size());
  EXPECT_EQ(std::memcmp(f.bytes.data() + 20, format.data(), format.size()), 0);
  // 20 bytes up to the format plus its 40 put the data chunk at 60, its size at 64 and the first
  // sample at 68.
  EXPECT_EQ(std::memcmp(f.bytes.data() + 60, "data", 4), 0);
  EXPECT_EQ(U32(f.bytes, 64), 0u);
  // 480 frames of 8 bytes, 10 ms at 48 kHz. The filler is nonzero so that silence can be told from
  // it.
  std::vector<uint8_t> packet(480 * 8, 0x11);
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(AppendWavFrames(&w, packet.data(), 480));
  EXPECT_FALSE(UpdateWavSizes(&w));  // under a second: the sizes wait
  EXPECT_EQ(U32(f.bytes, 64), 0u);
  // 99 packets are 47520 frames; 487 more make 48007, just past the 48000 of one second. The odd 7
  // shows that silence need not come in whole packets.
  ASSERT_TRUE(AppendWavSilence(&w, 480 + 7));
  EXPECT_TRUE(UpdateWavSizes(&w));
  const uint32_t data = (100 * 480 + 7) * 8;
  EXPECT_EQ(U32(f.bytes, 64), data);
  // The RIFF size leaves out its own first 8 bytes: 384124 bytes in the file give 384116.
  EXPECT_EQ(U32(f.bytes, 4), 4 + 8 + format.size() + 8 + data);
  EXPECT_EQ(f.bytes.size(), header + data);
  // The silence is zeros, after the samples.
  EXPECT_EQ(f.bytes[header + 99 * 480 * 8 - 1], 0x11);
  for (size_t i = header + 99 * 480 * 8; i < f.bytes.size(); ++i) ASSERT_EQ(f.bytes[i], 0) << i;
  // The count starts again at each update, so a second call straight after has nothing due.
  EXPECT_FALSE(UpdateWavSizes(&w));
  ASSERT_TRUE(AppendWavFrames(&w, packet.data(), 1));
  // Forced, as at the end of a recording: even a single new frame reaches the sizes.
  EXPECT_TRUE(UpdateWavSizes(&w, true));
  EXPECT_EQ(U32(f.bytes, 64), data + 8);
  EXPECT_EQ(WavFrames(w), 100u * 480 + 8);
}

TEST(WavWrite, SizesPastFourGigabytesReadAsTheMostTheyHold) {
  EXPECT_EQ(WavDataSize(4000000000ull), 4000000000u);
  EXPECT_EQ(WavDataSize(5000000000ull), 0xFFFFFFFFu);
  // With a 40-byte format, 60 bytes besides the data count towards the RIFF size, so this is the
  // largest data that fits exactly; one byte less must give one less, not the cap.
  EXPECT_EQ(WavRiffSize(40, 4294967295ull - 60), 0xFFFFFFFFu);
  EXPECT_EQ(WavRiffSize(40, 4294967295ull - 61), 0xFFFFFFFEu);
  // An odd format is padded to even before the data chunk.
  const std::vector<uint8_t> odd = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 0};
  const std::vector<uint8_t> h = WavHeaderBytes(odd.data(), odd.size(), 10);
  ASSERT_EQ(h.size(), WavFixedBytes + 18);
  EXPECT_EQ(std::memcmp(h.data() + 38, "data", 4), 0);
  EXPECT_EQ(U32(h, 42), 10u);
  // The padding byte counts in the RIFF size: 46 header bytes less 8, plus 10 of data, is 48.
  EXPECT_EQ(U32(h, 4), h.size() - 8 + 10);
}

TEST(WavWrite, AFailedWriteStopsTheFileForGood) {
  MemoryWav f;
  WavWriter w;
  const std::vector<uint8_t> format = FloatStereo();
  // Room for the header and exactly three packets, so the fourth is the first to fail.
  f.failAt = WavFixedBytes + format.size() + 3 * 480 * 8;
  ASSERT_TRUE(BeginWav(&w, WavSink{&f, Append, Patch}, format.data(), format.size()));
  std::vector<uint8_t> packet(480 * 8, 1);
  int written = 0;
  while (AppendWavFrames(&w, packet.data(), 480)) ++written;
  EXPECT_EQ(written, 3);
  EXPECT_TRUE(w.Failed);
  f.failAt = SIZE_MAX;  // room again: nothing more is written all the same
  EXPECT_FALSE(AppendWavSilence(&w, 10));
  EXPECT_FALSE(UpdateWavSizes(&w, true));
  EXPECT_EQ(f.bytes.size(), WavFixedBytes + format.size() + 3 * 480 * 8);
  // Even the forced update did not reach the sink once the writer had failed.
  EXPECT_EQ(f.patches, 0);
}

}  // namespace
