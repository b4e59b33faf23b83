/*
 * Turns a canvas into raw RGB frames and sends them to standard output, converting again only the
 * runs of pixels that changed. InitRawFrames comes first, as it resets everything and paints the
 * backdrop; HandOverFrames, if used, follows it. Each new frame then gets the next number, changed
 * runs are stamped with it, and one buffer of the ring is brought up to date from those stamps.
 * WriteRawFrame sends that buffer, by copy or by handing its pages to the pipe.
 */
#include "video_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace {

constexpr int Run = RawRun;  // pixels compared and converted as one

// Rounded up, so a width of 100 gives two runs, the second of 36 pixels.
int RunsPerRow(const RawFrames* f) { return (f->width + Run - 1) / Run; }

// Conversion writes only inside the canvas, so the border around it keeps the colour laid here.
void Fill(RawFrames* f, std::vector<uint8_t>* bytes) {
  const size_t n = size_t(f->frameWidth) * size_t(f->frameHeight);
  bytes->assign(n * 3, 0);
  const uint8_t r = uint8_t(f->backdrop), g = uint8_t(f->backdrop >> 8), b = uint8_t(f->backdrop >> 16);
  if (f->planar) {
    std::fill(bytes->begin(), bytes->begin() + n, g);
    std::fill(bytes->begin() + n, bytes->begin() + 2 * n, b);
    std::fill(bytes->begin() + 2 * n, bytes->end(), r);
  } else {
    for (size_t i = 0; i < n; ++i) (*bytes)[3 * i] = r, (*bytes)[3 * i + 1] = g, (*bytes)[3 * i + 2] = b;
  }
}

// `at` counts pixels, not bytes: it is the index within each plane, or a third of the packed
// offset. 0x00112233 gives r 0x33, g 0x22, b 0x11.
void Convert(const RawFrames* f, const uint32_t* src, int count, size_t at, uint8_t* bytes) {
  const size_t plane = size_t(f->frameWidth) * size_t(f->frameHeight);
  if (f->planar) {
    uint8_t* g = bytes + at;
    uint8_t* b = g + plane;
    uint8_t* r = b + plane;
    for (int i = 0; i < count; ++i) {
      const uint32_t v = src[i];
      g[i] = uint8_t(v >> 8), b[i] = uint8_t(v >> 16), r[i] = uint8_t(v);
    }
  } else {
    uint8_t* p = bytes + 3 * at;
    for (int i = 0; i < count; ++i) {
      const uint32_t v = src[i];
      *p++ = uint8_t(v), *p++ = uint8_t(v >> 8), *p++ = uint8_t(v >> 16);
    }
  }
}

// Brings the ring's next frame up to frame `now`: every run that changed
// since that frame was last made.
const std::vector<uint8_t>& Converted(RawFrames* f, uint32_t now) {
  const int runs = RunsPerRow(f);
  const size_t slot = now % f->ring.size();
  std::vector<uint8_t>& bytes = f->ring[slot];
  const uint32_t since = f->converted[slot];
  for (int row = 0; row < f->height; ++row) {
    for (int k = 0; k < runs; ++k) {
      // With a ring of 3, frame 5 reuses the buffer of frame 2: runs stamped 3, 4 or 5 are
      // converted, older ones are in it already.
      if (f->changed[size_t(row) * size_t(runs) + size_t(k)] <= since) continue;
      const size_t src = size_t(row) * size_t(f->width) + size_t(k) * Run;
      const size_t at = size_t(f->y + row) * size_t(f->frameWidth) + size_t(f->x) + size_t(k) * Run;
      Convert(f, f->last.data() + src, std::min(Run, f->width - k * Run), at, bytes.data());
    }
  }
  f->converted[slot] = now;
  return bytes;
}

}  // namespace

void InitRawFrames(RawFrames* f, int width, int height, bool planar, int frameWidth, int frameHeight, int x, int y,
                   uint32_t backdrop) {
  *f = RawFrames();
  f->width = width;
  f->height = height;
  f->frameWidth = std::max(frameWidth, width);
  f->frameHeight = std::max(frameHeight, height);
  f->x = x;
  f->y = y;
  f->planar = planar;
  f->backdrop = backdrop;
  f->last.assign(size_t(width) * size_t(height), 0);
  f->changed.assign(size_t(RunsPerRow(f)) * size_t(height), 1);  // the first frame converts all
  f->ring.resize(1);
  Fill(f, &f->ring[0]);
  f->converted.assign(1, 0);
}

const std::vector<uint8_t>& RawFrame(RawFrames* f, const uint32_t* pixels) {
  const uint32_t now = ++f->frames;
  const int runs = RunsPerRow(f);
  for (int row = 0; row < f->height; ++row) {
    for (int k = 0; k < runs; ++k) {
      const size_t at = size_t(row) * size_t(f->width) + size_t(k) * Run;
      // Cut at the row's end, so the last run does not reach into the next row.
      const size_t n = size_t(std::min(Run, f->width - k * Run));
      if (now > 1 && std::memcmp(pixels + at, f->last.data() + at, n * 4) == 0) continue;
      std::memcpy(f->last.data() + at, pixels + at, n * 4);
      f->changed[size_t(row) * size_t(runs) + size_t(k)] = now;
    }
  }
  return Converted(f, now);
}

// Nothing is compared here: a run drawn but not marked keeps its old pixels in the frames sent.
const std::vector<uint8_t>& RawFrameDrawn(RawFrames* f, const uint8_t* drawn) {
  const uint32_t now = ++f->frames;
  const size_t runs = size_t(RunsPerRow(f)) * size_t(f->height);
  for (size_t i = 0; i < runs; ++i)
    if (drawn[i]) f->changed[i] = now;
  return Converted(f, now);
}

bool HandOverFrames(RawFrames* f) {
#ifdef __linux__
  fcntl(1, F_SETPIPE_SZ, 1 << 20);  // fewer hand-overs; a refusal is harmless
  const int capacity = fcntl(1, F_GETPIPE_SZ);
  if (capacity <= 0) return false;
  // Once frames after it of at least the pipe's size have gone in, a frame
  // has been read: that many frames and one more are kept.
  const size_t frame = f->ring[0].size();
  // For a pipe of 1048576 bytes, frames of 6220800 bytes need 3 buffers, frames of 192000 bytes
  // need 8.
  const size_t count = 2 + (size_t(capacity) + frame - 1) / frame;
  f->ring.resize(count, f->ring[0]);
  // Stamps start at 1, so 0 makes each added buffer convert every run at its first use.
  f->converted.resize(count, 0);
  f->handOver = true;
  return true;
#else
  (void)f;
  return false;
#endif
}

bool WriteRawFrame(RawFrames* f, const std::vector<uint8_t>& frame) {
#ifdef __linux__
  if (f->handOver) {
    size_t done = 0;
    while (done < frame.size()) {
      struct iovec v = {const_cast<uint8_t*>(frame.data()) + done, frame.size() - done};
      // The pipe may take only part of the frame, so the loop goes on from `done`. It then refers
      // to these very pages, which is why the ring must not rewrite them early.
      const ssize_t n = vmsplice(1, &v, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
#else
  (void)f;
#endif
  return std::fwrite(frame.data(), 1, frame.size(), stdout) == frame.size();
}
