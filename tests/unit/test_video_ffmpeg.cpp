// What refrender --video tells of the ffmpeg it runs: the machine in a
// program's header, the room a 32-bit one has, and an encoder's words for
// running out of memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "video_ffmpeg.h"

namespace {

// A program's first bytes: the MS-DOS header pointing at "PE\0\0" and the
// file header at `at`, with the machine and the characteristics given.
std::vector<uint8_t> Program(uint16_t machine, uint16_t characteristics, uint32_t at = 0x80) {
  // The PE signature takes 4 bytes and the file header 20, hence 24; 224 zero bytes follow as room
  // for an optional header. With the header at 0x80 that makes 376 bytes. The offset must be 0x40
  // or more, or the header would overwrite the pointer at 0x3C.
  std::vector<uint8_t> b(at + 24 + 224, 0);
  b[0] = 'M', b[1] = 'Z';
  // Little-endian, lowest byte first: 0x400 is stored as 00 04 00 00.
  for (int i = 0; i < 4; ++i) b[0x3C + i] = uint8_t(at >> (8 * i));
  b[at] = 'P', b[at + 1] = 'E';
  b[at + 4] = uint8_t(machine), b[at + 5] = uint8_t(machine >> 8);
  b[at + 22] = uint8_t(characteristics), b[at + 23] = uint8_t(characteristics >> 8);
  return b;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

// Changes only the pointer and leaves the header where it is, so the offset can lie far outside
// the bytes. The input needs at least 0x40 bytes.
std::vector<uint8_t> PointingAt(std::vector<uint8_t> v, uint32_t at) {
  for (int i = 0; i < 4; ++i) v[0x3C + i] = uint8_t(at >> (8 * i));
  return v;
}

TEST(VideoFfmpeg, TheMachineComesFromTheProgramsHeader) {
  // The first row also sets 0x020C, further flags that must not disturb the reading of
  // LargeAddresses.
  const uint16_t Exe = 0x0102, LargeAddresses = 0x0020;
  std::vector<uint8_t> dos = Program(0x014C, Exe);
  dos[0x80] = 'N', dos[0x81] = 'E';  // an older kind of program behind the MS-DOS header
  const std::vector<uint8_t> elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    ProgramMachine machine;
    bool large;
    // 0 stands for no known limit: 64-bit machines, other machines and bytes without a full header
    // give it.
    uint64_t space;
  } cases[] = {
      {"i386, large address aware (the npm ffmpeg)", Program(0x014C, Exe | LargeAddresses | 0x020C), ProgramMachine::I386,
       true, 4ull << 30},
      {"i386", Program(0x014C, Exe), ProgramMachine::I386, false, 2ull << 30},
      {"x86-64", Program(0x8664, Exe | LargeAddresses), ProgramMachine::X64, true, 0},
      {"arm64", Program(0xAA64, Exe | LargeAddresses), ProgramMachine::Arm64, true, 0},
      {"32-bit Arm", Program(0x01C4, Exe), ProgramMachine::Other, false, 0},
      {"header far in", Program(0x014C, Exe, 0x400), ProgramMachine::I386, false, 2ull << 30},
      {"ELF", elf, ProgramMachine::NotPe, false, 0},
      {"MS-DOS program", dos, ProgramMachine::NotPe, false, 0},
      {"empty", {}, ProgramMachine::NotPe, false, 0},
      {"text", {'M', 'a', 'k', 'e'}, ProgramMachine::NotPe, false, 0},
      {"MZ alone", {'M', 'Z'}, ProgramMachine::Truncated, false, 0},
      {"cut in the MS-DOS header", Cut(Program(0x014C, Exe), 0x3E), ProgramMachine::Truncated, false, 0},
      {"cut before the PE header", Cut(Program(0x014C, Exe), 0x80), ProgramMachine::Truncated, false, 0},
      {"cut in the file header", Cut(Program(0x014C, Exe), 0x80 + 23), ProgramMachine::Truncated, false, 0},
      {"header past the end", Cut(Program(0x014C, Exe, 0x10000), 4096), ProgramMachine::Truncated, false, 0},
      {"header at 0xFFFFFFF0", PointingAt(Program(0x014C, Exe), 0xFFFFFFF0), ProgramMachine::Truncated, false, 0},
  };
  for (const auto& c : cases) {
    const ProgramImage image = ReadProgramImage(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(image.machine, c.machine) << c.what;
    EXPECT_EQ(image.largeAddressAware, c.large) << c.what;
    EXPECT_EQ(AddressSpaceBytes(image), c.space) << c.what;
    // The encoder's share is zero exactly when the address space is, so zero keeps its meaning of
    // no limit.
    EXPECT_EQ(EncoderSpaceBytes(image) == 0, c.space == 0) << c.what;
    // At most six tenths of the space may go to the encoder: of 2 GB, 2147483648 * 6 / 10 =
    // 1288490188 bytes. The + 1 lets the strict comparison accept that bound, and 0 where the
    // space is 0.
    EXPECT_LT(EncoderSpaceBytes(image), c.space * 6 / 10 + 1) << c.what;
  }
}

TEST(VideoFfmpeg, AProgramFileIsReadUpToItsHeaderWhereverItLies) {
  const std::string path = testing::TempDir() + "/video_ffmpeg_program.exe";
  // 0x1800 puts the header 6144 bytes in, so a reader that took a short fixed piece from the start
  // of the file would miss it.
  for (const uint32_t at : {0x80u, 0x1800u}) {
    const std::vector<uint8_t> bytes = Program(0x014C, 0x0122, at);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const ProgramImage image = ReadProgramImageFile(path);
    EXPECT_EQ(image.machine, ProgramMachine::I386) << at;
    EXPECT_TRUE(image.largeAddressAware) << at;
    EXPECT_STREQ(MachineName(image), "32-bit x86");
  }
  std::remove(path.c_str());
  // A file that is gone reads as NotPe, not as Truncated.
  EXPECT_EQ(ReadProgramImageFile(path).machine, ProgramMachine::NotPe);
}

TEST(VideoFfmpeg, RunningOutOfMemoryIsToldFromOtherFailures) {
  const struct {
    const char* said;
    bool memory;
  } cases[] = {
      {"x264 [error]: malloc of size 28806976 failed\nVideo encoding failed", true},
      {"Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - maybe incorrect "
       "parameters such as bit_rate, rate, width or height\nx264 [error]: malloc of size 53980096 failed",
       true},
      {"[libx264 @ 0x55] Error: Cannot allocate memory", true},    // ENOMEM on Linux
      {"av_interleaved_write_frame(): Not enough space", true},    // ENOMEM in the Windows runtime's words
      {"Out of memory", true},
      {"Conversion failed!", false},
      {"p.mp4: No space left on device", false},  // a full disk is no lack of memory
      {"Unknown encoder 'libx264'", false},
      {"", false},
  };
  // The words count wherever they stand in the output, as in the second line of the second case.
  // "Space" alone must not decide, since a full disk says it too.
  for (const auto& c : cases) EXPECT_EQ(RanOutOfMemory(c.said), c.memory) << c.said;
  // The line that says so, for a message of one line.
  std::string line;
  // The first line also speaks of an error, but the line handed back must be the one about memory.
  ASSERT_TRUE(RanOutOfMemory(cases[1].said, &line));
  EXPECT_EQ(line, "x264 [error]: malloc of size 53980096 failed");
  // With Windows line ends the carriage return must not stay on the line.
  ASSERT_TRUE(RanOutOfMemory("x264 [error]: malloc of size 28806976 failed\r\nVideo encoding failed", &line));
  EXPECT_EQ(line, "x264 [error]: malloc of size 28806976 failed");
}

TEST(VideoFfmpeg, TheFinalWordOnMemoryNamesTheCauseAndTheRemedy) {
  ProgramImage i386;
  i386.machine = ProgramMachine::I386;
  // Taken before the flag is set, so this is the text for 2 GB; the next one is for 4 GB.
  const std::string small = OutOfMemoryAdvice(i386, "C:\\Tools\\ffmpeg.exe");
  i386.largeAddressAware = true;
  const std::string large = OutOfMemoryAdvice(i386, "C:\\Tools\\ffmpeg.exe");
  for (const std::string& a : {small, large}) {
    EXPECT_NE(a.find("C:\\Tools\\ffmpeg.exe is a 32-bit program"), std::string::npos) << a;
    EXPECT_NE(a.find("Use a 64-bit ffmpeg"), std::string::npos) << a;
  }
  EXPECT_NE(small.find("at most 2 GB"), std::string::npos) << small;
  EXPECT_NE(large.find("at most 4 GB"), std::string::npos) << large;
  ProgramImage x64;
  x64.machine = ProgramMachine::X64;
  const std::string native = OutOfMemoryAdvice(x64, "/usr/bin/ffmpeg");
  // A 64-bit program has no such limit to blame; a smaller picture is the remedy named for both
  // kinds.
  EXPECT_EQ(native.find("32-bit"), std::string::npos) << native;
  EXPECT_NE(native.find("smaller --size or --zoom"), std::string::npos) << native;
  for (const std::string& a : {small, large})
    EXPECT_NE(a.find("smaller --size or --zoom"), std::string::npos) << a;
}

}  // namespace
