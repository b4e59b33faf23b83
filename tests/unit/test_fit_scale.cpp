// --scale fit: the picture's size and place in the frame, and the sharp
// scaler: the picture enlarged by whole pixels and reduced by area
// averaging, an edge at most one output pixel of mixed colour, a flat area
// its exact colour, and a frame drawn again only where it changed that is
// the same as one drawn whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "video_fit_scale.h"
#include "video_frames.h"

namespace {

TEST(FitScale, ThePictureFillsTheFrameAsFarAsItsProportionsAllow) {
  const struct {
    int w, h, frameW, frameH;
    int width, height, x, y, zoom;
  } cases[] = {
      {916, 700, 1920, 1080, 1413, 1080, 253, 0, 2},   // two units at full HD: as high as the frame
      {1600, 700, 1920, 1080, 1920, 840, 0, 120, 2},   // four units: as wide
      {1600, 700, 3840, 2160, 3840, 1680, 0, 240, 3},  // four units at 4K: scale 2.4
      {574, 700, 3840, 2160, 1771, 2160, 1034, 0, 4},  // one unit at 4K: scale 3.09
      {916, 700, 1832, 1400, 1832, 1400, 0, 0, 2},     // a whole zoom is that zoom
      {916, 700, 916, 700, 916, 700, 0, 0, 1},
      {916, 700, 1921, 1081, 1415, 1081, 253, 0, 2},  // odd sizes: centred to the pixel, rounded down
  };
  for (const auto& c : cases) {
    FitPlan p;
    VideoPicture v;
    ASSERT_TRUE(FitScaledPicture(c.w, c.h, c.frameW, c.frameH, &p, &v)) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.width, c.width) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.height, c.height) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.x, c.x) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.y, c.y) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.zoom, c.zoom) << c.w << " in " << c.frameW;
    EXPECT_GE(p.zoom, p.scale);
    EXPECT_LT(p.zoom - 1, p.scale);
    // The frame source sends the frame as it is: nothing to enlarge or cut.
    EXPECT_EQ(v.zoom, 1);
    EXPECT_EQ(v.sourceWidth, c.frameW);
    EXPECT_EQ(v.sourceHeight, c.frameH);
    EXPECT_EQ(v.frameWidth, c.frameW);
    EXPECT_EQ(v.frameHeight, c.frameH);
    EXPECT_EQ(PadArgument(v), std::to_string(c.frameW) + "x" + std::to_string(c.frameH) + "+" +
                                  std::to_string(c.x) + "+" + std::to_string(c.y));
  }
  FitPlan p;
  VideoPicture v;
  EXPECT_FALSE(FitScaledPicture(916, 700, 915, 1080, &p, &v));
  EXPECT_FALSE(FitScaledPicture(916, 700, 1920, 699, &p, &v));
}

std::vector<uint32_t> Scaled(int sw, int sh, const std::vector<uint32_t>& src, int w, int h) {
  FitScaler f;
  InitFitScaler(&f, sw, sh, w, h);
  std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
  FitScale(&f, src.data(), out.data());
  return out;
}

uint32_t Channel(uint32_t p, int c) { return p >> (8 * c) & 255; }

// The literal way: every pixel a zoom x zoom block, zoom the next whole one
// at or above the scale, then each output pixel the mean of the enlarged
// picture under it, fractions of its pixels counted as such.
std::vector<uint32_t> EnlargedThenAveraged(int sw, int sh, const std::vector<uint32_t>& src, int w, int h) {
  int zoom = 1;
  while (zoom * sw < w || zoom * sh < h) ++zoom;
  const int bw = zoom * sw, bh = zoom * sh;
  std::vector<uint32_t> big(size_t(bw) * size_t(bh));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) big[size_t(y) * bw + x] = src[size_t(y / zoom) * sw + x / zoom];
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  const double fx = double(bw) / w, fy = double(bh) / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sum[3] = {0, 0, 0};
      const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
      for (int by = int(y0); by < bh && by < y1; ++by) {
        const double cy = std::min(y1, by + 1.0) - std::max(y0, double(by));
        for (int bx = int(x0); bx < bw && bx < x1; ++bx) {
          const double cx = std::min(x1, bx + 1.0) - std::max(x0, double(bx));
          for (int c = 0; c < 3; ++c) sum[c] += cx * cy * Channel(big[size_t(by) * bw + bx], c);
        }
      }
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) v |= uint32_t(std::lround(sum[c] / (fx * fy))) << (8 * c);
      out[size_t(y) * w + x] = v;
    }
  }
  return out;
}

struct Size {
  int sw, sh, w, h;
};
// Scales from 1 to a little over 3, across and down apart.
const Size Sizes[] = {{23, 17, 23, 17}, {23, 17, 46, 34}, {23, 17, 35, 26}, {23, 17, 71, 29},
                      {30, 20, 47, 31}, {19, 13, 58, 40}, {40, 7, 41, 8},   {12, 12, 37, 13}};

TEST(FitScale, IsThePictureEnlargedByAWholeZoomThenAveragedByArea) {
  std::mt19937 random(7);
  for (const Size& s : Sizes) {
    std::vector<uint32_t> src(size_t(s.sw) * size_t(s.sh));
    for (uint32_t& p : src) p = random() & 0xFFFFFF;
    const std::vector<uint32_t> got = Scaled(s.sw, s.sh, src, s.w, s.h);
    const std::vector<uint32_t> want = EnlargedThenAveraged(s.sw, s.sh, src, s.w, s.h);
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(Channel(got[i], c)) - int(Channel(want[i], c))));
    // Shares are counted in 256ths: a level off at most.
    EXPECT_LE(worst, 1) << s.sw << "x" << s.sh << " to " << s.w << "x" << s.h;
  }
}

TEST(FitScale, AnEdgeIsOnePixelOfMixedColourAtMostAndAFlatAreaItsExactColour) {
  const uint32_t a = 0x102030, b = 0xF0E0D0, line = 0x00FF00;
  for (const Size& size : Sizes) {
    for (const bool across : {true, false}) {
      // Along `across` the picture goes a, then b from `edge` on, with one
      // line of a third colour in the middle of the a part when there is room.
      const int sn = across ? size.sw : size.sh, n = across ? size.w : size.h;
      const int sm = across ? size.sh : size.sw, m = across ? size.h : size.w;
      for (int edge = 1; edge < sn; ++edge) {
        const int thin = edge >= 3 ? edge / 2 : -1;
        std::vector<uint32_t> src(size_t(size.sw) * size_t(size.sh));
        for (int j = 0; j < sm; ++j)
          for (int i = 0; i < sn; ++i)
            src[across ? size_t(j) * size.sw + i : size_t(i) * size.sw + j] = i == thin ? line : i < edge ? a : b;
        const std::vector<uint32_t> out = Scaled(size.sw, size.sh, src, size.w, size.h);
        for (int j = 0; j < m; ++j) {
          int mixed = 0, pureB = 0, thinMost = 0;
          for (int i = 0; i < n; ++i) {
            const uint32_t p = out[across ? size_t(j) * size.w + i : size_t(i) * size.w + j];
            const double from = double(i) * sn / n, to = double(i + 1) * sn / n;
            const bool overThin = thin >= 0 && from < thin + 1 && to > thin;
            // Pixels wholly over one colour are that colour exactly.
            if (from >= edge) EXPECT_EQ(p, b) << n << " at " << i << " edge " << edge;
            if (to <= edge && !overThin) EXPECT_EQ(p, a) << n << " at " << i << " edge " << edge;
            if (p == b) ++pureB;
            if (p != a && p != b && !overThin) ++mixed;
            // How much of the thin line a pixel shows, as its green.
            if (overThin) thinMost = std::max(thinMost, int(Channel(p, 1)));
          }
          EXPECT_LE(mixed, 1) << n << " edge " << edge;
          // Neither doubled nor dropped: the b side is as wide as it should be.
          const double bWidth = double(sn - edge) * n / sn;
          EXPECT_GE(pureB, int(std::floor(bWidth))) << n << " edge " << edge;
          EXPECT_LE(pureB, int(std::ceil(bWidth))) << n << " edge " << edge;
          // A line one pixel wide still shows: at least half of some pixel.
          if (thin >= 0) EXPECT_GE(thinMost, (0xFF + 0x20) / 2 - 2) << n << " edge " << edge;
        }
      }
    }
  }
}

TEST(FitScale, AFrameDrawnAgainWhereItChangedIsTheFrameDrawnWhole) {
  std::mt19937 random(11);
  for (const Size& s : Sizes) {
    FitScaler f;
    InitFitScaler(&f, s.sw, s.sh, s.w, s.h);
    std::vector<uint32_t> src(size_t(s.sw) * size_t(s.sh), 0x303030);
    std::vector<uint32_t> out(size_t(s.w) * size_t(s.h), 0xABCDEF);
    FitScale(&f, src.data(), out.data());
    for (int frame = 0; frame < 20; ++frame) {
      const std::vector<uint32_t> before = out;
      // A few pixels here and there, or nothing at all.
      const int changes = frame % 4 == 3 ? 0 : 1 + int(random() % 5);
      for (int k = 0; k < changes; ++k) src[random() % src.size()] = random() & 0xFFFFFF;
      FitScale(&f, src.data(), out.data());
      EXPECT_EQ(out, Scaled(s.sw, s.sh, src, s.w, s.h)) << s.w << "x" << s.h << " frame " << frame;
      // What changed lies in the runs said to be drawn.
      const int runs = (s.w + RawRun - 1) / RawRun;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
          if (out[size_t(y) * s.w + x] != before[size_t(y) * s.w + x])
            EXPECT_TRUE(f.drawn[size_t(y) * runs + x / RawRun]) << x << "," << y << " frame " << frame;
      if (changes == 0)
        for (const uint8_t d : f.drawn) EXPECT_EQ(d, 0) << "nothing changed, something drawn";
    }
  }
}

TEST(FitScale, RawFramesOfAPictureDrawnInPlaceAreThoseOfTheSamePictureHandedOver) {
  const int w = 150, h = 9;
  RawFrames handed, inPlace;
  InitRawFrames(&handed, w, h, true, 160, 12, 4, 2, 0x303030);
  InitRawFrames(&inPlace, w, h, true, 160, 12, 4, 2, 0x303030);
  std::vector<uint32_t> picture(size_t(w) * h, 0x101010);
  std::mt19937 random(5);
  const int runs = (w + RawRun - 1) / RawRun;
  for (int frame = 0; frame < 6; ++frame) {
    std::vector<uint8_t> drawn(size_t(runs) * h, frame == 0);
    for (int k = 0; k < 4; ++k) {
      const size_t at = random() % picture.size();
      picture[at] = random() & 0xFFFFFF;
      drawn[(at / w) * runs + (at % w) / RawRun] = 1;
    }
    inPlace.last = picture;
    EXPECT_EQ(RawFrameDrawn(&inPlace, drawn.data()), RawFrame(&handed, picture.data())) << "frame " << frame;
  }
}

}  // namespace
