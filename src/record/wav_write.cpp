/*
 * Builds a WAV header in memory, streams samples after it through the caller's sink, and
 * overwrites the header's two size fields as the data grows. BeginWav has to succeed first, since
 * it checks the format and stores the frame size and rate that the later calls compute with. A
 * failed sink call sets Failed, which stays set until the next BeginWav and makes later appends
 * and size updates return false.
 */
#include "record/wav_write.h"

#include <cstring>

namespace {

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
constexpr uint32_t Max32 = 0xFFFFFFFFu;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put32At(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The data chunk's size field sits after the fmt chunk (padded to even).
uint64_t DataSizeOffset(size_t formatBytes) { return 12 + 8 + formatBytes + (formatBytes & 1) + 4; }

}  // namespace

bool ReadWavFormat(const uint8_t* format, size_t size, WavFormatInfo* out) {
  if (format == nullptr || size < 16 || size > WavMaxFormatBytes) return false;
  // Filled locally, so *out stays untouched when the format is refused.
  WavFormatInfo f;
  f.Tag = Get16(format);
  f.Channels = Get16(format + 2);
  f.Rate = Get32(format + 4);
  f.FrameBytes = Get16(format + 12);
  f.Bits = Get16(format + 14);
  if (f.Tag == FormatExtensible) {
    // cbSize, valid bits, channel mask, then the sub-format GUID whose first
    // two bytes are the plain tag.
    if (size < 18 + 22 || Get16(format + 16) < 22) return false;
    f.Tag = Get16(format + 24);
  }
  if (f.Tag != FormatPcm && f.Tag != FormatFloat) return false;
  // Bits round up to whole bytes per sample: 24-bit stereo needs 2 * ((24 + 7) / 8) = 6 bytes a
  // frame.
  if (f.Channels == 0 || f.Rate == 0 || f.Bits == 0 || f.FrameBytes != f.Channels * ((f.Bits + 7) / 8)) return false;
  *out = f;
  return true;
}

uint32_t WavDataSize(uint64_t dataBytes) { return dataBytes >= Max32 ? Max32 : uint32_t(dataBytes); }

uint32_t WavRiffSize(size_t formatBytes, uint64_t dataBytes) {
  // Counts everything after the first 8 bytes of the file; a 16-byte format with no samples gives
  // 4 + 8 + 16 + 8 = 36.
  const uint64_t riff = 4 + 8 + formatBytes + (formatBytes & 1) + 8 + dataBytes;
  return riff >= Max32 ? Max32 : uint32_t(riff);
}

std::vector<uint8_t> WavHeaderBytes(const uint8_t* format, size_t formatBytes, uint64_t dataBytes) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, WavRiffSize(formatBytes, dataBytes));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, uint32_t(formatBytes));
  out.insert(out.end(), format, format + formatBytes);
  // The pad byte is left out of the fmt size but counted in WavRiffSize and DataSizeOffset; the
  // three must agree.
  if (formatBytes & 1) out.push_back(0);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, WavDataSize(dataBytes));
  return out;
}

bool BeginWav(WavWriter* w, const WavSink& sink, const uint8_t* format, size_t formatBytes) {
  w->Sink = sink;
  w->DataBytes = w->SizesAt = 0;
  WavFormatInfo info;
  w->Failed = !ReadWavFormat(format, formatBytes, &info);
  if (w->Failed) return false;
  // Fits, because ReadWavFormat refused anything over WavMaxFormatBytes.
  std::memcpy(w->Format, format, formatBytes);
  w->FormatBytes = formatBytes;
  w->FrameBytes = info.FrameBytes;
  w->Rate = info.Rate;
  const std::vector<uint8_t> header = WavHeaderBytes(format, formatBytes, 0);
  w->Failed = !sink.Append(sink.Context, header.data(), header.size());
  return !w->Failed;
}

bool AppendWavFrames(WavWriter* w, const uint8_t* data, uint64_t frames) {
  if (w->Failed) return false;
  const uint64_t bytes = frames * w->FrameBytes;
  // Zero frames never reach the sink. DataBytes grows only after a successful append.
  if (bytes > 0 && !w->Sink.Append(w->Sink.Context, data, size_t(bytes))) return !(w->Failed = true);
  w->DataBytes += bytes;
  return true;
}

bool AppendWavSilence(WavWriter* w, uint64_t frames) {
  static const uint8_t zeros[4096] = {};
  const uint64_t perChunk = sizeof zeros / w->FrameBytes;
  while (frames > 0 && !w->Failed) {
    const uint64_t n = frames < perChunk ? frames : perChunk;
    // The result is not checked here: a failure sets Failed, which ends the loop.
    AppendWavFrames(w, zeros, n);
    frames -= n;
  }
  return !w->Failed;
}

bool UpdateWavSizes(WavWriter* w, bool now) {
  if (w->Failed) return false;
  // At 48000 Hz and 4 bytes a frame, this waits for 192000 new bytes. False here means not yet
  // due; Failed tells it from an error.
  if (!now && w->DataBytes - w->SizesAt < uint64_t(w->Rate) * w->FrameBytes) return false;
  uint8_t riff[4], data[4];
  Put32At(riff, WavRiffSize(w->FormatBytes, w->DataBytes));
  Put32At(data, WavDataSize(w->DataBytes));
  // Offset 4 follows the "RIFF" tag; with a 16-byte format the data size sits at 40.
  if (!w->Sink.Patch(w->Sink.Context, 4, riff, 4) ||
      !w->Sink.Patch(w->Sink.Context, DataSizeOffset(w->FormatBytes), data, 4))
    return !(w->Failed = true);
  w->SizesAt = w->DataBytes;
  return true;
}

uint64_t WavFrames(const WavWriter& w) { return w.FrameBytes ? w.DataBytes / w.FrameBytes : 0; }
