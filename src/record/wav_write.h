// The .wav beside a recording, written as it grows: the header holds the
// device's format as it was delivered, and its two sizes are brought up to
// date about once a second, so a file cut by a crash is readable up to
// there (and a reader that reads to the real end loses nothing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// "RIFF" size "WAVE", "fmt " size, the format, "data" size.
constexpr size_t WavFixedBytes = 12 + 8 + 8;
// A WAVEFORMATEX with its extension holds at most this much here.
constexpr size_t WavMaxFormatBytes = 64;

// Where the writer's bytes go: Append at the end, Patch over earlier bytes
// (the sizes); each false when not every byte was written.
struct WavSink {
  void* Context = nullptr;
  bool (*Append)(void* context, const uint8_t* data, size_t size) = nullptr;
  bool (*Patch)(void* context, uint64_t offset, const uint8_t* data, size_t size) = nullptr;
};

struct WavWriter {
  WavSink Sink;
  uint8_t Format[WavMaxFormatBytes];
  size_t FormatBytes = 0;
  uint32_t FrameBytes = 0;        // block align: one sample of every channel
  uint32_t Rate = 0;
  uint64_t DataBytes = 0;         // written after the header
  uint64_t SizesAt = 0;           // DataBytes when the sizes were last written
  bool Failed = false;            // a write failed; nothing more is written
};

// What a format's bytes say, when they are a format this writer can write
// (whole frames, a rate, at most WavMaxFormatBytes with the extension).
struct WavFormatInfo {
  uint16_t Tag = 0;       // the extension's sub-format for WAVE_FORMAT_EXTENSIBLE (1 PCM, 3 float)
  uint16_t Channels = 0;
  uint32_t Rate = 0;
  uint16_t Bits = 0;
  uint16_t FrameBytes = 0;
};
bool ReadWavFormat(const uint8_t* format, size_t size, WavFormatInfo* out);

// The header for `format` (a WAVEFORMATEX and its cbSize extension bytes)
// with both sizes as for `dataBytes` of samples.
std::vector<uint8_t> WavHeaderBytes(const uint8_t* format, size_t formatBytes, uint64_t dataBytes);
// The RIFF and data sizes for that many bytes of samples; past 4 GiB both
// read 0xFFFFFFFF, and a reader goes by the file's length.
uint32_t WavRiffSize(size_t formatBytes, uint64_t dataBytes);
uint32_t WavDataSize(uint64_t dataBytes);

// Writes the header; false (and Failed) when the format is not one
// ReadWavFormat takes or the sink failed.
bool BeginWav(WavWriter* w, const WavSink& sink, const uint8_t* format, size_t formatBytes);
// Samples, whole frames; silence is zeros (0 in both PCM and float).
bool AppendWavFrames(WavWriter* w, const uint8_t* data, uint64_t frames);
bool AppendWavSilence(WavWriter* w, uint64_t frames);
// Writes the sizes when a second's worth of samples came since they were
// last written (or always, with `now`); true when they were written.
bool UpdateWavSizes(WavWriter* w, bool now = false);
uint64_t WavFrames(const WavWriter& w);
