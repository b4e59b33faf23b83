#include "video_fit_scale.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int Run = 16;  // source pixels compared as one

// Output pixel i of `count` over `source` pixels covers [i, i + 1) *
// source / count of them, at most one pixel's width: the source pixel
// under its start, the one under its end, and the first one's share.
void Taps(int source, int count, std::vector<int32_t>* a, std::vector<int32_t>* b, std::vector<uint16_t>* share) {
  a->resize(size_t(count));
  b->resize(size_t(count));
  share->resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    // In units of 1 / count of a source pixel.
    const int64_t start = int64_t(i) * source, end = start + source;
    int64_t first = start / count;
    const int64_t border = (first + 1) * count;
    int w = 256;
    if (end > border) w = int((256 * (border - start) + source / 2) / source);
    if (w == 0) ++first, w = 256;  // too little of the first to show
    (*a)[size_t(i)] = int32_t(first);
    (*b)[size_t(i)] = int32_t(w == 256 ? first : first + 1);
    (*share)[size_t(i)] = uint16_t(w);
  }
}

inline uint32_t Blend(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx, uint32_t wy) {
  if (p00 == p01 && p10 == p11 && p00 == p10) return p00;
  const uint32_t vx = 256 - wx, vy = 256 - wy;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t top = (p00 >> shift & 255) * wx + (p01 >> shift & 255) * vx;
    const uint32_t bottom = (p10 >> shift & 255) * wx + (p11 >> shift & 255) * vx;
    out |= ((top * wy + bottom * vy + 32768) >> 16) << shift;
  }
  return out;
}

}  // namespace

bool FitScaledPicture(int width, int height, int frameWidth, int frameHeight, FitPlan* plan, VideoPicture* picture) {
  if (width <= 0 || height <= 0 || width > frameWidth || height > frameHeight) return false;
  FitPlan p;
  // The side that meets the frame first is the frame's; the other follows,
  // rounded to the nearest pixel.
  if (int64_t(frameWidth) * height <= int64_t(frameHeight) * width) {
    p.width = frameWidth;
    p.height = int((int64_t(height) * frameWidth + width / 2) / width);
    p.scale = double(frameWidth) / width;
  } else {
    p.height = frameHeight;
    p.width = int((int64_t(width) * frameHeight + height / 2) / height);
    p.scale = double(frameHeight) / height;
  }
  p.width = std::min(p.width, frameWidth);
  p.height = std::min(p.height, frameHeight);
  p.x = (frameWidth - p.width) / 2;
  p.y = (frameHeight - p.height) / 2;
  p.zoom = 1;
  while (p.zoom < p.scale) ++p.zoom;
  // The frame source sends whole frames: nothing for ffmpeg to enlarge or cut.
  VideoPicture v;
  v.zoom = 1;
  v.frameWidth = v.sourceWidth = frameWidth;
  v.frameHeight = v.sourceHeight = frameHeight;
  v.sourceX = p.x;
  v.sourceY = p.y;
  v.padded = true;
  *plan = p;
  *picture = v;
  return true;
}

void InitFitScaler(FitScaler* f, int sourceWidth, int sourceHeight, int width, int height) {
  *f = FitScaler();
  f->sourceWidth = sourceWidth;
  f->sourceHeight = sourceHeight;
  f->width = width;
  f->height = height;
  Taps(sourceWidth, width, &f->colA, &f->colB, &f->colShare);
  Taps(sourceHeight, height, &f->rowA, &f->rowB, &f->rowShare);
  const int runs = (sourceWidth + Run - 1) / Run;
  f->runFirst.assign(size_t(runs), width);
  f->runEnd.assign(size_t(runs), 0);
  for (int x = 0; x < width; ++x) {
    for (const int32_t c : {f->colA[size_t(x)], f->colB[size_t(x)]}) {
      const size_t k = size_t(c / Run);
      f->runFirst[k] = std::min(f->runFirst[k], x);
      f->runEnd[k] = std::max(f->runEnd[k], x + 1);
    }
  }
  f->last.assign(size_t(sourceWidth) * size_t(sourceHeight), 0);
  f->dirty.assign(size_t(runs) * size_t(sourceHeight), 1);
  f->out.assign(size_t(width) * size_t(height), 0);
}

const std::vector<uint32_t>& FitScale(FitScaler* f, const uint32_t* pixels) {
  const int sw = f->sourceWidth, runs = (sw + Run - 1) / Run;
  for (int r = 0; r < f->sourceHeight; ++r) {
    for (int k = 0; k < runs; ++k) {
      const size_t at = size_t(r) * size_t(sw) + size_t(k) * Run;
      const size_t n = size_t(std::min(Run, sw - k * Run));
      uint8_t& d = f->dirty[size_t(r) * size_t(runs) + size_t(k)];
      d = f->fresh || std::memcmp(pixels + at, f->last.data() + at, n * 4) != 0;
      if (d) std::memcpy(f->last.data() + at, pixels + at, n * 4);
    }
  }
  f->fresh = false;
  for (int y = 0; y < f->height; ++y) {
    const int32_t ra = f->rowA[size_t(y)], rb = f->rowB[size_t(y)];
    const uint8_t* da = f->dirty.data() + size_t(ra) * size_t(runs);
    const uint8_t* db = f->dirty.data() + size_t(rb) * size_t(runs);
    const uint32_t* top = f->last.data() + size_t(ra) * size_t(sw);
    const uint32_t* bottom = f->last.data() + size_t(rb) * size_t(sw);
    const uint32_t wy = f->rowShare[size_t(y)];
    uint32_t* line = f->out.data() + size_t(y) * size_t(f->width);
    for (int k = 0; k < runs;) {
      if (!da[k] && !db[k]) {
        ++k;
        continue;
      }
      // A span of changed runs, drawn once.
      const int first = f->runFirst[size_t(k)];
      while (k < runs && (da[k] || db[k])) ++k;
      const int end = f->runEnd[size_t(k - 1)];
      for (int x = first; x < end; ++x) {
        const int32_t a = f->colA[size_t(x)], b = f->colB[size_t(x)];
        line[x] = Blend(top[a], top[b], bottom[a], bottom[b], f->colShare[size_t(x)], wy);
      }
    }
  }
  return f->out;
}
