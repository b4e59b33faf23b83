#include "video_frames.h"

#include <algorithm>
#include <cstring>

void InitRawFrames(RawFrames* f, int width, int height, bool planar, int frameWidth, int frameHeight, int x, int y,
                   uint32_t backdrop) {
  f->width = width;
  f->height = height;
  f->frameWidth = std::max(frameWidth, width);
  f->frameHeight = std::max(frameHeight, height);
  f->x = x;
  f->y = y;
  f->planar = planar;
  f->primed = false;
  const size_t n = size_t(f->frameWidth) * size_t(f->frameHeight);
  f->bytes.assign(n * 3, 0);
  const uint8_t r = uint8_t(backdrop), g = uint8_t(backdrop >> 8), b = uint8_t(backdrop >> 16);
  if (planar) {
    std::fill(f->bytes.begin(), f->bytes.begin() + n, g);
    std::fill(f->bytes.begin() + n, f->bytes.begin() + 2 * n, b);
    std::fill(f->bytes.begin() + 2 * n, f->bytes.end(), r);
  } else {
    for (size_t i = 0; i < n; ++i) f->bytes[3 * i] = r, f->bytes[3 * i + 1] = g, f->bytes[3 * i + 2] = b;
  }
  f->last.assign(size_t(width) * size_t(height), 0);
}

const std::vector<uint8_t>& RawFrame(RawFrames* f, const uint32_t* pixels) {
  const size_t plane = size_t(f->frameWidth) * size_t(f->frameHeight);
  for (int row = 0; row < f->height; ++row) {
    const uint32_t* src = pixels + size_t(row) * size_t(f->width);
    uint32_t* seen = f->last.data() + size_t(row) * size_t(f->width);
    // Most of a frame is as it was: a row that is, is left as converted.
    if (f->primed && std::memcmp(src, seen, size_t(f->width) * 4) == 0) continue;
    std::memcpy(seen, src, size_t(f->width) * 4);
    const size_t at = size_t(f->y + row) * size_t(f->frameWidth) + size_t(f->x);
    if (f->planar) {
      uint8_t* g = f->bytes.data() + at;
      uint8_t* b = g + plane;
      uint8_t* r = b + plane;
      for (int i = 0; i < f->width; ++i) {
        const uint32_t v = src[i];
        g[i] = uint8_t(v >> 8), b[i] = uint8_t(v >> 16), r[i] = uint8_t(v);
      }
    } else {
      uint8_t* p = f->bytes.data() + 3 * at;
      for (int i = 0; i < f->width; ++i) {
        const uint32_t v = src[i];
        *p++ = uint8_t(v), *p++ = uint8_t(v >> 8), *p++ = uint8_t(v >> 16);
      }
    }
  }
  f->primed = true;
  return f->bytes;
}
