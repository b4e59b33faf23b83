/*
 * Finds the sound in a WAV file, even one whose sizes are out of date, and delivers it as floats.
 * ParseWavLayout walks the chunks through the WavBytes interface and gives the format, the data's
 * place and its length in frames. WavInput is such a source itself: Open takes the file's size and
 * has the layout parsed, and ReadFrames then uses that layout to seek, read and convert.
 * ReadFrames needs an Open that succeeded.
 */
#include "wav_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

constexpr uint16_t TagPcm = 1, TagFloat = 3, TagExtensible = 0xFFFE;
// The subformat GUIDs of the extensible format after their first two bytes,
// which hold the plain format's tag.
const uint8_t GuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

// Fills out as it goes, so after a failure it holds only part of a format. The length is the one
// the chunk declares and is tested before any field past the first 16 bytes is used.
bool ParseFormat(const uint8_t* f, uint32_t length, WavFormat* out, std::string* error) {
  if (length < 16) return Fail(error, "its format chunk is too short");
  uint32_t tag = U16(f);
  out->channels = uint16_t(U16(f + 2));
  out->rate = U32(f + 4);
  out->blockAlign = uint16_t(U16(f + 12));
  out->bits = uint16_t(U16(f + 14));
  if (tag == TagExtensible) {
    if (length < 40 || U16(f + 16) < 22) return Fail(error, "its extensible format chunk is too short");
    out->channelMask = U32(f + 20);
    if (std::memcmp(f + 26, GuidTail, sizeof GuidTail) != 0) return Fail(error, "it holds sound of an unknown kind");
    // From here on an extensible format is treated like the plain one its GUID names.
    tag = U16(f + 24);
  }
  if (tag == TagPcm) {
    if (out->bits != 8 && out->bits != 16 && out->bits != 24 && out->bits != 32)
      return Fail(error, "it holds " + std::to_string(out->bits) + "-bit samples");
  } else if (tag == TagFloat) {
    if (out->bits != 32 && out->bits != 64)
      return Fail(error, "it holds " + std::to_string(out->bits) + "-bit float samples");
    out->isFloat = true;
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "it holds sound in format 0x%04X, not PCM or float", unsigned(tag));
    return Fail(error, text);
  }
  if (out->channels == 0 || out->rate == 0 || out->rate > 1000000) return Fail(error, "its format says no sound");
  // WavToFloat steps by the sample's size alone, so frames with padding are refused: 24-bit stereo
  // must have 6 bytes. With the test above this also keeps blockAlign from being 0, and the frame
  // count is divided by it.
  if (out->blockAlign != out->channels * (out->bits / 8)) return Fail(error, "its frame size does not fit its format");
  return true;
}

// Chunk names are plain ASCII, which helps tell a chunk header from sound bytes.
bool Printable(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  return true;
}

}  // namespace

bool ParseWavLayout(WavBytes* bytes, WavLayout* out, std::string* error) {
  const uint64_t size = bytes->Size();
  uint8_t head[12];
  if (size < 12 || !bytes->ReadAt(0, head, 12) || (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file");
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  uint64_t riffEnd = 0;  // where the RIFF size says the file ends; 0: unknown
  // The stated size does not count the first 8 bytes, hence the 8 added.
  if (U32(head + 4) != 0 && U32(head + 4) != 0xFFFFFFFFu) riffEnd = uint64_t(U32(head + 4)) + 8;
  uint64_t dataSize64 = 0;
  bool haveFormat = false;
  WavLayout layout;
  uint64_t at = 12;
  for (;;) {
    uint8_t chunk[8];
    // Without a data chunk the walk ends here, at the end of the file.
    if (at + 8 > size || !bytes->ReadAt(at, chunk, 8))
      return Fail(error, haveFormat ? "it holds no sound data" : "it has no format chunk");
    const uint32_t length = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t f[40] = {};
      // Only the first 40 bytes matter; a longer chunk is still skipped by its full length below.
      const uint32_t n = length < 40 ? length : 40;
      if (at + 8 + n > size || !bytes->ReadAt(at + 8, f, n)) return Fail(error, "its format chunk is cut off");
      if (!ParseFormat(f, length, &layout.format, error)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "ds64", 4) == 0 && rf64) {
      uint8_t d[24];
      if (length < 24 || at + 8 + 24 > size || !bytes->ReadAt(at + 8, d, 24)) return Fail(error, "its ds64 chunk is cut off");
      // The 64-bit RIFF size replaces the one from the file's head; 0 still means unknown.
      riffEnd = U64(d) ? U64(d) + 8 : 0;
      dataSize64 = U64(d + 8);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame size is needed to count the frames, so the format must be known by now.
      if (!haveFormat) return Fail(error, "its sound comes before its format");
      layout.dataOffset = at + 8;
      const uint64_t there = size - layout.dataOffset;
      uint64_t declared = length;
      bool unknown = length == 0 || length == 0xFFFFFFFFu;
      // Only a length of all ones refers to the ds64 chunk; an RF64 file with a real length here
      // keeps it.
      if (rf64 && length == 0xFFFFFFFFu) declared = dataSize64, unknown = dataSize64 == 0;
      uint64_t bytesOfData = declared;
      // More declared than there is means a file cut short, so what is there is taken.
      if (unknown || declared > there) {
        bytesOfData = there;
        layout.readToEnd = true;
      } else if (declared < there) {
        // More bytes than the sizes say: chunks after the sound, or sound
        // written after the sizes were last brought up to date. Only a
        // chunk header where the sound ends, inside the RIFF size, tells
        // the first.
        const uint64_t end = layout.dataOffset + declared + (declared & 1);
        uint8_t next[8];
        // The header must have a printable name, a content that fits in the file, and a place
        // before the RIFF end if that is known. With data at 44 and 1001 bytes declared, it is
        // looked for at 1046, after the padding byte. If a test fails, the rest of the file counts
        // as sound.
        const bool chunkFollows = end + 8 <= size && bytes->ReadAt(end, next, 8) && Printable(next) &&
                                  U32(next + 4) <= size - end - 8 && (riffEnd == 0 || riffEnd > end);
        if (!chunkFollows) {
          bytesOfData = there;
          layout.readToEnd = true;
        }
      }
      // A last frame only partly written is dropped: 1003 bytes in frames of 4 give 250. The
      // caller's layout is set only now, so a failure leaves it as it was.
      layout.frames = bytesOfData / layout.format.blockAlign;
      *out = layout;
      return true;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14. The sum is
    // made in 64 bits so that a large length cannot wrap.
    at += 8 + uint64_t(length) + (length & 1);
  }
}

// The format must have passed ParseFormat, as the last branch takes whatever is left to be 32-bit
// integers. Float samples are passed on without clamping.
void WavToFloat(const WavFormat& format, const uint8_t* in, size_t frames, float* out) {
  const size_t n = frames * format.channels;
  if (format.isFloat && format.bits == 32) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = U32(in + 4 * i);
      std::memcpy(&out[i], &v, 4);
    }
  } else if (format.isFloat) {
    for (size_t i = 0; i < n; ++i) {
      const uint64_t v = U64(in + 8 * i);
      double d;
      std::memcpy(&d, &v, 8);
      out[i] = float(d);
    }
  } else if (format.bits == 8) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
    for (size_t i = 0; i < n; ++i) out[i] = (float(in[i]) - 128.0f) / 128.0f;
  } else if (format.bits == 16) {
    for (size_t i = 0; i < n; ++i) out[i] = float(int16_t(U16(in + 2 * i))) / 32768.0f;
  } else if (format.bits == 24) {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = in + 3 * i;
      // The three bytes go to the top of the word so that the sign bit falls in place, and
      // dividing by 256 brings the value down again: FF FF FF becomes -256, then -1.
      const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 256;
      out[i] = float(v) / 8388608.0f;
    }
  } else {
    // A double holds every 32-bit integer exactly, so rounding happens only once, on the way to
    // float.
    for (size_t i = 0; i < n; ++i) out[i] = float(double(int32_t(U32(in + 4 * i))) / 2147483648.0);
  }
}

namespace {

bool SeekTo(FILE* f, uint64_t offset) {
#ifdef _WIN32
  // Plain fseek takes a long, which has 32 bits on Windows and cannot reach past 2 GB.
  return _fseeki64(f, int64_t(offset), SEEK_SET) == 0;
#else
  return fseeko(f, off_t(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

WavInput::~WavInput() {
  if (file_) std::fclose(file_);
}

// The size is taken once, before parsing, which asks for it through Size. What a capture adds to
// the file later is not seen.
bool WavInput::Open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
#ifdef _WIN32
  // The comma expression stores the size only when the seek worked, and then counts as true.
  const bool sized = _fseeki64(file_, 0, SEEK_END) == 0 && (size_ = uint64_t(_ftelli64(file_)), true);
#else
  const bool sized = fseeko(file_, 0, SEEK_END) == 0 && (size_ = uint64_t(ftello(file_)), true);
#endif
  if (!sized) return Fail(error, "cannot read " + path);
  std::string why;
  if (!ParseWavLayout(this, &layout_, &why)) return Fail(error, path + ": " + why);
  return true;
}

bool WavInput::ReadAt(uint64_t offset, void* out, size_t n) {
  // Seeks on each call, so reads may come in any order.
  return SeekTo(file_, offset) && std::fread(out, 1, n, file_) == n;
}

bool WavInput::ReadFrames(uint64_t first, size_t count, float* out) {
  const WavFormat& f = layout_.format;
  // The start is compared first because the unsigned subtraction would wrap past the end. Of 100
  // frames, a request for 20 from frame 90 reads 10, and the rest is filled with zeros below.
  const size_t there = first >= layout_.frames ? 0 : size_t(std::min<uint64_t>(count, layout_.frames - first));
  if (there) {
    raw_.resize(there * f.blockAlign);
    if (!ReadAt(layout_.dataOffset + first * f.blockAlign, raw_.data(), raw_.size())) return false;
    WavToFloat(f, raw_.data(), there, out);
  }
  // The buffer must have room for count frames of all channels, as it is filled whole even when
  // nothing was read.
  std::fill(out + there * f.channels, out + count * f.channels, 0.0f);
  return true;
}
