/*
 * Enlarges a picture to fit a video frame and redraws just what changed since the last call.
 * FitScaledPicture chooses size and place; InitFitScaler then works out which source pixels each
 * output pixel mixes, and FitScale uses those tables for each picture. The scaler keeps a copy of
 * the last picture, and unchanged parts of the output are not written, so the caller must pass the
 * same output buffer, intact, each time.
 */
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
    // With source 3 and count 4, output pixel 1 covers units 3 to 6 and the border is at 4: its
    // share is (256 * 1 + 1) / 3 = 85 for source pixel 0, leaving 171 for pixel 1.
    if (end > border) w = int((256 * (border - start) + source / 2) / source);
    // The next source pixel exists, because w can be 0 only when end lies past the border.
    if (w == 0) ++first, w = 256;  // too little of the first to show
    (*a)[size_t(i)] = int32_t(first);
    (*b)[size_t(i)] = int32_t(w == 256 ? first : first + 1);
    (*share)[size_t(i)] = uint16_t(w);
  }
}

// Each pair of weights adds up to 256, so the sum is scaled by 65536 and 32768 rounds it. The
// largest, 255 * 65536 + 32768, still fits 32 bits.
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

// A 640x480 picture in a 1920x1080 frame takes the second branch: 1440x1080 at x = 240, y = 0,
// with scale 2.25 and zoom 3, the next whole number. A picture larger than the frame gives false
// and leaves both results untouched.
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

uint64_t FitSourceBytes(const FitPlan& plan, uint64_t frameBytes) {
  // Three frames for a pipe of 1 MB (see HandOverFrames).
  return 3 * frameBytes + 4 * uint64_t(plan.width) * uint64_t(plan.height);
}

// PlanEncoders knows nothing of sourceBytes, so it is offered less and less until its plan, with
// the sources added, fits the real budget. The + 1 keeps the step above zero for tiny budgets, and
// stopping at budget < step prevents wrapping below zero. That last plan is returned even if it
// does not fit.
EncoderPlan PlanEncodersBeside(int cores, uint64_t frameBytes, uint32_t frames, uint64_t budgetBytes,
                               uint64_t sourceBytes) {
  const uint64_t step = budgetBytes / 32 + 1;
  for (uint64_t budget = budgetBytes;; budget -= step) {
    const EncoderPlan plan = PlanEncoders(cores, frameBytes, frames, budget);
    if (uint64_t(plan.parts) * (EncoderBytes(frameBytes, plan.threads) + sourceBytes) <= budgetBytes ||
        budget < step)
      return plan;
  }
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
  // Starts as an empty range, first = width and end = 0, which the loop widens to every output
  // pixel that reads from the run, including those that reach into it from a neighbour.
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
  f->rowDirty.assign(size_t(sourceHeight), 1);
  f->drawn.assign(size_t((width + RawRun - 1) / RawRun) * size_t(height), 1);
}

void FitScale(FitScaler* f, const uint32_t* pixels, uint32_t* out) {
  const int sw = f->sourceWidth, runs = (sw + Run - 1) / Run;
  for (int r = 0; r < f->sourceHeight; ++r) {
    const uint32_t* now = pixels + size_t(r) * size_t(sw);
    uint32_t* was = f->last.data() + size_t(r) * size_t(sw);
    uint8_t* dirty = f->dirty.data() + size_t(r) * size_t(runs);
    // Most rows of a frame are as they were.
    f->rowDirty[size_t(r)] = f->fresh || std::memcmp(now, was, size_t(sw) * 4) != 0;
    if (!f->rowDirty[size_t(r)]) {
      // The flags of the call before are still here and would get this row drawn again.
      std::memset(dirty, 0, size_t(runs));
      continue;
    }
    for (int k = 0; k < runs; ++k) {
      const int at = k * Run, n = std::min(Run, sw - at);
      // While fresh is set every run counts as changed; otherwise a first picture equal to the
      // zeros in last would never be drawn.
      uint32_t differ = f->fresh;
      for (int i = 0; i < n; ++i) differ |= now[at + i] ^ was[at + i];
      dirty[k] = differ != 0;
      if (differ) std::memcpy(was + at, now + at, size_t(n) * 4);
    }
  }
  f->fresh = false;
  const int outRuns = (f->width + RawRun - 1) / RawRun;
  std::fill(f->drawn.begin(), f->drawn.end(), 0);
  for (int y = 0; y < f->height; ++y) {
    const int32_t ra = f->rowA[size_t(y)], rb = f->rowB[size_t(y)];
    if (!f->rowDirty[size_t(ra)] && !f->rowDirty[size_t(rb)]) continue;
    const uint8_t* da = f->dirty.data() + size_t(ra) * size_t(runs);
    const uint8_t* db = f->dirty.data() + size_t(rb) * size_t(runs);
    // By now last holds the new picture in full, so it can be read in place of pixels.
    const uint32_t* top = f->last.data() + size_t(ra) * size_t(sw);
    const uint32_t* bottom = f->last.data() + size_t(rb) * size_t(sw);
    const uint32_t wy = f->rowShare[size_t(y)];
    uint32_t* line = out + size_t(y) * size_t(f->width);
    for (int k = 0; k < runs;) {
      if (!da[k] && !db[k]) {
        ++k;
        continue;
      }
      // A span of changed runs, drawn once.
      const int first = f->runFirst[size_t(k)];
      while (k < runs && (da[k] || db[k])) ++k;
      const int end = f->runEnd[size_t(k - 1)];
      // A run of RawRun output pixels is marked when the span touches any part of it; end - 1
      // keeps a span that stops on a run's edge from marking the next.
      std::fill(f->drawn.begin() + y * outRuns + first / RawRun, f->drawn.begin() + y * outRuns + (end - 1) / RawRun + 1, 1);
      for (int x = first; x < end; ++x) {
        const int32_t a = f->colA[size_t(x)], b = f->colB[size_t(x)];
        line[x] = Blend(top[a], top[b], bottom[a], bottom[b], f->colShare[size_t(x)], wy);
      }
    }
  }
}
