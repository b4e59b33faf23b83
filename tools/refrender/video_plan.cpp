#include "video_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseWhole(const char* text, const char** end, int* out) {
  if (*text < '0' || *text > '9') return false;
  long v = 0;
  while (*text >= '0' && *text <= '9') {
    v = v * 10 + (*text++ - '0');
    if (v > 100000) return false;
  }
  *out = int(v);
  *end = text;
  return true;
}

}  // namespace

bool ParseFrameSize(const std::string& text, int* width, int* height) {
  const char* p = text.c_str();
  int w = 0, h = 0;
  if (!ParseWhole(p, &p, &w) || (*p != 'x' && *p != 'X') || !ParseWhole(p + 1, &p, &h) || *p) return false;
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

VideoPicture ZoomedPicture(int width, int height, int zoom) {
  VideoPicture p;
  p.zoom = zoom;
  p.frameWidth = width * zoom;
  p.frameHeight = height * zoom;
  p.sourceWidth = width;
  p.sourceHeight = height;
  return p;
}

bool FitPicture(int width, int height, int frameWidth, int frameHeight, int maxZoom, VideoPicture* out) {
  int zoom = maxZoom;
  while (zoom >= 1 && (width * zoom > frameWidth || height * zoom > frameHeight)) --zoom;
  if (zoom < 1) return false;
  VideoPicture p;
  p.zoom = zoom;
  p.frameWidth = frameWidth;
  p.frameHeight = frameHeight;
  p.padded = true;
  // The picture's corner in the frame is (left, top). The source lies it
  // on whole source pixels, so it goes up to zoom - 1 pixels further, and
  // the enlarged source is cut by that much.
  const int left = (frameWidth - width * zoom) / 2, top = (frameHeight - height * zoom) / 2;
  p.sourceX = (left + zoom - 1) / zoom;
  p.sourceY = (top + zoom - 1) / zoom;
  p.cropX = p.sourceX * zoom - left;
  p.cropY = p.sourceY * zoom - top;
  p.sourceWidth = (frameWidth + p.cropX + zoom - 1) / zoom;
  p.sourceHeight = (frameHeight + p.cropY + zoom - 1) / zoom;
  *out = p;
  return true;
}

std::string CompatWarning(const VideoPicture& p) {
  const char* const why = "4:2:0 video has one colour for each 2 x 2 pixels, so the edges of the drawn pixels take on "
                          "their neighbours' colours";
  if (p.zoom % 2)
    return "--compat at zoom " + std::to_string(p.zoom) + ": " + why + "; an even zoom (2 or 4) keeps every pixel's colour";
  const int left = p.sourceX * p.zoom - p.cropX, top = p.sourceY * p.zoom - p.cropY;
  if (left % 2 || top % 2)
    return "--compat with the picture at (" + std::to_string(left) + ", " + std::to_string(top) + ") in the frame: " +
           why + "; a --size whose width and height exceed the picture's by multiples of 4 keeps every pixel's colour";
  return std::string();
}

std::string PadArgument(const VideoPicture& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d+%d+%d", p.sourceWidth, p.sourceHeight, p.sourceX, p.sourceY);
  return text;
}

bool ParsePadArgument(const std::string& text, int* width, int* height, int* x, int* y) {
  const char* p = text.c_str();
  int v[4];
  const char seps[4] = {'x', '+', '+', 0};
  for (int i = 0; i < 4; ++i) {
    if (!ParseWhole(p, &p, &v[i]) || *p != seps[i]) return false;
    if (i < 3) ++p;
  }
  if (v[0] <= 0 || v[1] <= 0) return false;
  *width = v[0], *height = v[1], *x = v[2], *y = v[3];
  return true;
}

std::vector<VideoPart> SplitFrames(uint32_t first, uint32_t count, int parts, uint32_t minFrames) {
  uint32_t n = uint32_t(std::max(1, parts));
  if (minFrames > 0) n = std::min(n, std::max(1u, count / minFrames));
  std::vector<VideoPart> out;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t from = uint32_t(uint64_t(count) * k / n), to = uint32_t(uint64_t(count) * (k + 1) / n);
    out.push_back(VideoPart{first + from, to - from});
  }
  return out;
}

double FrameBound(uint32_t frame, uint32_t periodMs) {
  const double s = (double(frame) - 0.5) * periodMs / 1000.0;
  return s < 0 ? 0 : s;
}

uint64_t EncoderBytes(uint64_t frameBytes, int threads) {
  // Measured with the lossless settings below on 4800 x 2100 frames: about
  // 9 frames with one thread of its own, 1.4 more for each further one.
  return (24u << 20) + frameBytes * (76 + 14 * uint64_t(threads)) / 10;
}

EncoderPlan PlanEncoders(int cores, uint64_t frameBytes, uint32_t frames, uint64_t budgetBytes) {
  cores = std::max(1, cores);
  EncoderPlan plan;
  for (int parts = std::min(cores, 4); parts >= 1; --parts) {
    // A few more threads than cores keep every core busy while one of them
    // waits for its frames.
    const int threads = std::max(1, (3 * cores + 2 * parts - 1) / (2 * parts));
    const bool fits = uint64_t(parts) * EncoderBytes(frameBytes, threads) <= budgetBytes;
    if (parts == 1 || (fits && frames >= uint32_t(parts) * 64)) {
      plan.parts = parts;
      plan.threads = threads;
      // With one part, as many threads as the budget allows.
      while (parts == 1 && plan.threads > 1 && EncoderBytes(frameBytes, plan.threads) > budgetBytes) --plan.threads;
      return plan;
    }
  }
  return plan;
}

int X264Threads(int cores, int frameHeight) {
  return std::max(1, std::min(std::max(1, cores) * 3 / 2, (frameHeight + 15) / 16 / 2));
}

uint64_t CompatEncoderBytes(uint64_t frameBytes, int threads) {
  // Measured under Wine with the 32-bit ffmpeg (crf 12, medium, animation:
  // 40 frames of lookahead) at 3840 x 2160 and 3664 x 2800 with 1 to 12
  // threads: about 56 frames of the enlarged RGB's size, 3.4 more a thread.
  return (160ull << 20) + frameBytes * (560 + 34 * uint64_t(std::max(1, threads))) / 10;
}

EncoderPlan PlanCompatEncoders(int cores, int frameHeight, uint64_t frameBytes, uint32_t frames, uint64_t processBytes,
                               uint64_t totalBytes) {
  EncoderPlan plan;
  plan.threads = 0;
  const int own = X264Threads(cores, frameHeight);
  if (processBytes == 0 || CompatEncoderBytes(frameBytes, own) <= processBytes) return plan;
  int most = own;
  while (most > 1 && CompatEncoderBytes(frameBytes, most) > processBytes) --most;
  // One encoder gains little from more threads here (its own conversion of
  // the frames sets the pace); parts side by side make up for the cores.
  // Where not even one thread seems to fit, one each still may (the
  // estimate is high there): a part that does not says why.
  for (int parts = std::min(4, (own + most - 1) / most); parts >= 2; --parts) {
    const int threads = std::min(most, (own + parts - 1) / parts);
    if (frames >= uint32_t(parts) * 64 && uint64_t(parts) * CompatEncoderBytes(frameBytes, threads) <= totalBytes) {
      plan.parts = parts;
      plan.threads = threads;
      return plan;
    }
  }
  plan.threads = most;
  return plan;
}

int FewerThreads(int threads, int cores, int frameHeight) {
  if (threads == 0) threads = X264Threads(cores, frameHeight);
  return threads > 1 ? threads / 2 : 0;
}

bool SourceIsPlanar(const VideoCoding& c) { return !c.compat; }

std::vector<std::string> PartArguments(const VideoPicture& p, const VideoCoding& c, const std::string& out) {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", p.sourceWidth, p.sourceHeight);
  std::vector<std::string> a = {"-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-progress", "pipe:1",
                                "-f", "rawvideo", "-pixel_format", SourceIsPlanar(c) ? "yuv444p" : "rgb24",
                                "-video_size", size, "-framerate", c.rate, "-i", "-"};
  std::string chain;
  auto add = [&chain](const std::string& f) { chain += (chain.empty() ? "" : ",") + f; };
  // The neighbour scaler at a whole factor repeats every pixel: the very
  // pixels of the display's own zoom.
  if (p.zoom > 1) add("scale=iw*" + std::to_string(p.zoom) + ":ih*" + std::to_string(p.zoom) + ":flags=neighbor");
  if (p.sourceWidth * p.zoom != p.frameWidth || p.sourceHeight * p.zoom != p.frameHeight)
    add("crop=" + std::to_string(p.frameWidth) + ":" + std::to_string(p.frameHeight) + ":" + std::to_string(p.cropX) +
        ":" + std::to_string(p.cropY));
  if (c.compat) {
    // The enlarged RGB becomes 4:2:0 in a scaler of its own, which averages
    // the colour of each 2 x 2 cell.
    add("format=rgb24");
    a.insert(a.end(), {"-vf", chain});
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-tune", "animation", "-crf", "12", "-pix_fmt", "yuv420p"});
    if (c.threads > 0) a.insert(a.end(), {"-threads", std::to_string(c.threads)});
  } else {
    if (!chain.empty()) a.insert(a.end(), {"-vf", chain});
    // Lossless H.264 in RGB: planes G, B, R coded as 4:4:4 with the matrix
    // marked GBR, as libx264rgb writes it, with no conversion of the
    // enlarged frames. Constant qp 0 needs no lookahead; the fastest
    // analysis keeps up, and CABAC with 4 x 4 intra blocks halves the size
    // at next to no cost.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-colorspace", "rgb", "-x264-params",
                       "threads=" + std::to_string(c.threads) +
                           ":cabac=1:partitions=i4x4:rc-lookahead=0:sync-lookahead=0:bframes=0"});
  }
  a.insert(a.end(), {"-an", "-y", out});
  return a;
}

int64_t SamplesFor(double seconds, int sampleRate) { return int64_t(std::llround(seconds * sampleRate)); }

int64_t VideoSamples(uint32_t frames, uint32_t periodMs, int sampleRate) {
  return int64_t(std::llround(double(frames) * periodMs * sampleRate / 1000.0));
}

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

}  // namespace

const char* SoundCodec(bool compat, const std::string& out) {
  if (compat) return "aac";
  return EndsWith(out, ".mkv") ? "flac" : "alac";
}

bool RefusesAlacInMp4(const std::string& e) {
  return e.find("codec alac") != std::string::npos && e.find("not currently supported in container") != std::string::npos;
}

std::string SoundFilter(const VideoSound& s) {
  // Timestamps from the samples themselves, so a gap or an offset in the
  // file does not move it; then silence before it or its head cut, in whole
  // samples, and its length made the video's.
  std::string f = "asetpts=N/SR/TB,";
  if (s.shift > 0) {
    // One delay per channel: older ffmpeg has no way to give one for all.
    f += "adelay=delays=";
    for (int c = 0; c < std::max(1, s.channels); ++c) f += (c ? "|" : "") + std::to_string(s.shift) + "S";
    f += ",asetpts=N/SR/TB,";
  } else if (s.shift < 0) {
    f += "atrim=start_sample=" + std::to_string(-s.shift) + ",asetpts=N/SR/TB,";
  }
  f += "apad=whole_len=" + std::to_string(s.length) + ",atrim=end_sample=" + std::to_string(s.length);
  return f;
}

std::vector<std::string> JoinArguments(const std::string& list, const VideoSound* sound, const std::string& out) {
  std::vector<std::string> a = {"-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
                                "-f", "concat", "-safe", "0", "-i", list};
  if (sound) a.insert(a.end(), {"-i", sound->file});
  a.insert(a.end(), {"-map", "0:v", "-c:v", "copy"});
  if (sound) {
    a.insert(a.end(), {"-filter:a", SoundFilter(*sound), "-map", "1:a:0", "-c:a", sound->codec});
    if (std::strcmp(sound->codec, "aac") == 0) a.insert(a.end(), {"-b:a", "256k"});
    // FLAC in MP4 is standard now, but older ffmpeg calls it experimental.
    if (std::strcmp(sound->codec, "flac") == 0 && EndsWith(out, ".mp4")) a.insert(a.end(), {"-strict", "experimental"});
  }
  if (EndsWith(out, ".mp4")) a.insert(a.end(), {"-movflags", "+faststart"});
  a.insert(a.end(), {"-y", out});
  return a;
}

std::string PartList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) {
    text += "file '";
    for (char ch : n) text += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    text += "'\n";
  }
  return text;
}

std::vector<std::string> SoundProbeArguments(const std::string& file) {
  return {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", file, "-map", "0:a:0", "-frames:a", "1",
          "-c:a", "pcm_s16le", "-f", "wav", "-"};
}

bool ParseWavHeader(const uint8_t* data, size_t size, int* sampleRate, int* channels) {
  auto u16 = [data](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  auto u32 = [&u16](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint32_t length = u32(at + 4);
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (length < 16 || at + 8 + 16 > size) return false;
      const uint32_t ch = u16(at + 10), rate = u32(at + 12);
      if (ch == 0 || rate == 0 || rate > 1000000) return false;
      *channels = int(ch);
      *sampleRate = int(rate);
      return true;
    }
    if (std::memcmp(data + at, "data", 4) == 0) return false;  // no format before the samples
    at += 8 + size_t(length) + (length & 1);
  }
  return false;
}

namespace {

// The C runtime's rule: backslashes are literal unless they stand before a
// quote, where each pair gives one and an odd one escapes the quote.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (char ch : arg) {
    if (ch == '\\') {
      ++slashes;
      continue;
    }
    if (ch == '"') out.append(2 * slashes + 1, '\\');
    else out.append(slashes, '\\');
    slashes = 0;
    out += ch;
  }
  out.append(2 * slashes, '\\');
  return out + "\"";
}

}  // namespace

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  // The program's own name is read up to the next quote, backslashes and
  // all, so it is only ever put in quotes.
  std::string line = "\"" + program + "\"";
  for (const std::string& a : args) line += " " + Quote(a);
  return line;
}
