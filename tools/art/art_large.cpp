// LargeDigitsImage: 13 x 17 digits drawn as round strokes, the colon, the
// decimal point and the slash, each followed by a red guide column.
#include <cmath>

#include "art_canvas.h"

namespace {

using Path = std::vector<double>;
using Shape = std::vector<Path>;

// Points of an elliptic arc; angles in degrees, 0 to the right and growing
// clockwise on screen (y points down).
void Arc(Path& p, double cx, double cy, double rx, double ry, double a0, double a1) {
  const int steps = 24;
  for (int i = 0; i <= steps; ++i) {
    double a = (a0 + (a1 - a0) * i / steps) * 3.14159265358979323846 / 180.0;
    p.push_back(cx + rx * std::cos(a));
    p.push_back(cy + ry * std::sin(a));
  }
}
void Line(Path& p, double x, double y) {
  p.push_back(x);
  p.push_back(y);
}

constexpr double L = 2.4, R = 10.6, T = 2.4, B = 14.6, CX = 6.5;

Shape Digit(int d) {
  Shape s(1);
  Path& p = s[0];
  switch (d) {
    case 0:
      Arc(p, CX, 6.5, 4.1, 4.1, 180, 360);
      Arc(p, CX, 10.5, 4.1, 4.1, 0, 180);
      Line(p, L, 6.5);
      break;
    case 1:
      Line(p, 4.0, 4.8), Line(p, 7.2, T), Line(p, 7.2, B);
      break;
    case 2:
      Arc(p, CX, 6.2, 4.0, 3.8, 195, 380);
      Line(p, L, B), Line(p, R + 0.2, B);
      break;
    case 3:
      Arc(p, CX, 5.6, 3.8, 3.2, 200, 450);
      s.push_back({});
      Arc(s[1], CX, 11.4, 4.1, 3.2, 270, 520);
      s.push_back({4.6, 8.6, CX, 8.6});
      break;
    case 4:
      Line(p, 8.6, B), Line(p, 8.6, T), Line(p, 2.2, 10.8), Line(p, 11.0, 10.8);
      break;
    case 5:
      Line(p, 10.2, T), Line(p, 3.0, T), Line(p, 2.6, 7.8);
      Arc(p, CX, 10.6, 4.1, 4.0, 235, 505);
      break;
    case 6:
    case 9:
      Arc(p, CX, 6.6, 4.1, 4.2, 305, 180);
      Line(p, L, 10.5);
      Arc(p, CX, 10.5, 4.1, 4.1, 180, -180);
      if (d == 9)  // a six turned half a turn about the cell's centre
        for (size_t i = 0; i < p.size(); i += 2) p[i] = 13 - p[i], p[i + 1] = 17 - p[i + 1];
      break;
    case 7:
      Line(p, L, T), Line(p, R, T), Line(p, 5.2, B);
      break;
    case 8:
      Arc(p, CX, 5.5, 3.6, 3.1, 0, 360);
      s.push_back({});
      Arc(s[1], CX, 11.4, 4.1, 3.2, 0, 360);
      break;
  }
  return s;
}

// Quantised stroke coverage as a grey; seven levels keep the sheet in 16
// colours.
void PaintShape(Canvas& c, const Shape& s, int x0, int w, double hw) {
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < w; ++x) {
      int cov = 0;
      for (const Path& p : s) {
        int v = StrokeCoverage(x, y, p, hw);
        if (v > cov) cov = v;
      }
      int level = (cov * 6 + 8) / 16;
      const Ink digit = RoleInk(RoleDigits);
      if (level) c.Set(x0 + x, y, level == 6 ? digit : Between(kBlack, digit, Grey(40 * level)));
    }
}

}  // namespace

Canvas PaintLargeDigits() {
  Canvas c(192, 17);
  const Ink guide = Shade(RoleGuide, Rgb(222, 0, 36));
  for (int d = 0; d < 10; ++d) {
    PaintShape(c, Digit(d), 14 * d, 13, 1.3);
    c.Fill(14 * d + 13, 0, 1, 17, guide);
  }
  // Colon: two round dots.
  Shape colon = {{4.0, 6.2, 4.0, 6.2}, {4.0, 12.2, 4.0, 12.2}};
  PaintShape(c, colon, 140, 8, 1.6);
  c.Fill(148, 0, 1, 17, guide);
  // Decimal point: a short bar on rows 13 to 15.
  c.Fill(152, 13, 5, 3, RoleInk(RoleDigits));
  c.Fill(151, 13, 1, 3, RoleInk(RoleDigitsEdge));
  c.Fill(157, 13, 1, 3, RoleInk(RoleDigitsEdge));
  c.Fill(159, 0, 1, 17, guide);
  Shape slash = {{6.9, T, 2.1, B}};
  PaintShape(c, slash, 160, 9, 1.2);
  c.Fill(169, 0, 1, 17, guide);
  return c;
}
