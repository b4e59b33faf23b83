// The program icon: the turning ring of the status panel behind a bold Z,
// on a dark rounded tile, rendered at each size from one description.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art_canvas.h"

namespace {

struct Rgba {
  double r, g, b, a;
};

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Colour of the icon at a point of the unit square; alpha 0 outside the tile.
Rgba IconAt(double x, double y) {
  // Rounded tile.
  const double m = 0.03, r = 0.2;
  double qx = std::fabs(x - 0.5) - (0.5 - m - r), qy = std::fabs(y - 0.5) - (0.5 - m - r);
  double out = std::sqrt(std::max(qx, 0.0) * std::max(qx, 0.0) + std::max(qy, 0.0) * std::max(qy, 0.0));
  if (out > r) return {0, 0, 0, 0};
  double shade = 34 - 22 * y;
  Rgba c = {shade, shade, shade + 2, 1};
  if (out > r - 0.035) c = {92 - 50 * y, 92 - 50 * y, 96 - 50 * y, 1};  // bevelled rim
  // Ring with two marks turned to half past one.
  double dx = x - 0.5, dy = y - 0.5, d = std::sqrt(dx * dx + dy * dy);
  if (d > 0.27 && d < 0.43) c = {84 - 30 * y, 84 - 30 * y, 88 - 30 * y, 1};
  const double a = 45 * 3.14159265358979323846 / 180;
  for (int side = 0; side < 2; ++side) {
    double sx = 0.5 + (side ? -1 : 1) * 0.35 * std::sin(a), sy = 0.5 - (side ? -1 : 1) * 0.35 * std::cos(a);
    double u = (x - sx) * std::cos(a) + (y - sy) * std::sin(a);
    double v = -(x - sx) * std::sin(a) + (y - sy) * std::cos(a);
    if (std::fabs(u) < 0.065 && std::fabs(v) < 0.065) c = {217, 217, 217, 1};
  }
  // The Z with a dark outline, and the red title mark beneath it.
  const double s = 0.062;
  double z = std::min({SegmentDistance(x, y, 0.37, 0.37, 0.63, 0.37),
                       SegmentDistance(x, y, 0.63, 0.37, 0.37, 0.63),
                       SegmentDistance(x, y, 0.37, 0.63, 0.63, 0.63)});
  if (z < s + 0.035) c = {12, 12, 12, 1};
  if (z < s) c = {238, 238, 238, 1};
  if (x > 0.70 && x < 0.86 && y > 0.84 && y < 0.90) c = {247, 0, 37, 1};
  return c;
}

std::vector<uint8_t> IconImage(int n) {
  const int k = 8;  // samples per axis
  std::vector<uint8_t> bgra(size_t(n) * n * 4);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sj = 0; sj < k; ++sj)
        for (int si = 0; si < k; ++si) {
          Rgba c = IconAt((i + (si + 0.5) / k) / n, (j + (sj + 0.5) / k) / n);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      uint8_t* p = &bgra[(size_t(n - 1 - j) * n + i) * 4];  // bottom-up
      if (a > 0) {
        p[0] = uint8_t(std::lround(b / a));
        p[1] = uint8_t(std::lround(g / a));
        p[2] = uint8_t(std::lround(r / a));
      }
      p[3] = uint8_t(std::lround(255 * a / (k * k)));
    }
  return bgra;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF), Put16(v, x >> 16); }

}  // namespace

std::vector<uint8_t> DrawIconFile() {
  const int sizes[4] = {96, 48, 32, 16};
  std::vector<std::vector<uint8_t>> images;
  for (int n : sizes) {
    std::vector<uint8_t> bgra = IconImage(n);
    const size_t maskStride = (size_t(n) + 31) / 32 * 4;
    std::vector<uint8_t> img;
    Put32(img, 40), Put32(img, uint32_t(n)), Put32(img, uint32_t(2 * n));
    Put16(img, 1), Put16(img, 32), Put32(img, 0);
    Put32(img, uint32_t(bgra.size() + maskStride * n));
    for (int i = 0; i < 4; ++i) Put32(img, 0);
    img.insert(img.end(), bgra.begin(), bgra.end());
    // The AND mask marks the fully transparent pixels for old readers.
    std::vector<uint8_t> mask(maskStride * n, 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (bgra[(size_t(y) * n + x) * 4 + 3] == 0) mask[maskStride * y + x / 8] |= uint8_t(0x80 >> (x % 8));
    img.insert(img.end(), mask.begin(), mask.end());
    images.push_back(std::move(img));
  }
  std::vector<uint8_t> ico;
  Put16(ico, 0), Put16(ico, 1), Put16(ico, 4);
  uint32_t offset = 6 + 16 * 4;
  for (size_t k = 0; k < images.size(); ++k) {
    ico.push_back(uint8_t(sizes[k])), ico.push_back(uint8_t(sizes[k]));
    ico.push_back(0), ico.push_back(0);
    Put16(ico, 1), Put16(ico, 32);
    Put32(ico, uint32_t(images[k].size())), Put32(ico, offset);
    offset += uint32_t(images[k].size());
  }
  for (const auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
  return ico;
}
