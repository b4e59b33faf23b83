// What refrender needs to know of the ffmpeg it runs: the kind of program
// it is (a 32-bit Windows ffmpeg has 2 or 4 GB of address space, however
// much memory the machine has) and whether an encoder's error means that it
// ran out of memory. Plain bytes and text in: nothing here runs anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class ProgramMachine {
  NotPe,      // no Windows program (an ELF ffmpeg on Linux, or not a program)
  Truncated,  // a Windows program's header cut short
  I386,
  X64,
  Arm64,
  Other,  // another processor (machineCode tells which)
};

struct ProgramImage {
  ProgramMachine machine = ProgramMachine::NotPe;
  uint16_t machineCode = 0;
  bool largeAddressAware = false;  // a 32-bit program that may use 4 GB
};

// The machine of a program from the first bytes of its file (the whole
// header: 4 KB is more than enough for any linker's).
ProgramImage ReadProgramImage(const uint8_t* data, size_t size);
// The same for a file; NotPe when it cannot be read.
ProgramImage ReadProgramImageFile(const std::string& path);
// "32-bit x86", "64-bit x86", "64-bit Arm", ... for messages.
const char* MachineName(const ProgramImage& image);

// The address space of the program: 0 when it is no 32-bit program, or
// cannot be told (no limit of its own worth planning for).
uint64_t AddressSpaceBytes(const ProgramImage& image);
// What one encoder may be planned to hold in it: the program, its
// libraries, the frames on their way and the gaps between allocations take
// the rest. 0: no limit.
uint64_t EncoderSpaceBytes(const ProgramImage& image);

// True when what an encoder wrote says that it ran out of memory (x264's
// "malloc of size N failed", ffmpeg's ENOMEM in its words on either system);
// `line` gets the line that says so.
bool RanOutOfMemory(const std::string& ffmpegErrors, std::string* line = nullptr);
// What to do when an encoder ran out of memory even with one thread of its
// own, for the program found at `path`: with a 32-bit one, the cause too.
std::string OutOfMemoryAdvice(const ProgramImage& image, const std::string& path);
