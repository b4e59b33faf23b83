/*
 * Implements the canvas drawing, the colour mixing and the packing of a canvas into a palette
 * bitmap. Each ink carries a fixed colour and the number of a recipe, and each mix computes both:
 * the colour in integers, the recipe as weighted roles. Recipes live in one table shared by the
 * whole program, which grows as new mixes appear and gives equal recipes the same number. Shapes
 * are sampled into coverage values that callers use as mixing weights. PackDib comes last,
 * numbering the inks of a finished canvas and looking up their recipes.
 */
#include "art_canvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
  // Works in doubled units so that half of den can be added before dividing. Division truncates
  // towards zero, so the half takes the sign of the difference: a quarter of the way from 10 to 20
  // gives 13, and from 20 to 10 gives 17.
  auto ch = [&](int x, int y) { return x + ((y - x) * 2 * num + (y >= x ? den : -den)) / (2 * den); };
  return Rgb(ch(Red(a), Red(b)), ch(Green(a), Green(b)), ch(Blue(a), Blue(b)));
}

namespace {

// Weights are kept to 1/4096, so that the same mix made twice is one recipe.
constexpr double WeightStep = 4096.0;

struct RecipeTable {
  std::vector<Recipe> recipes;
  std::map<std::vector<std::pair<int, long>>, uint32_t> index;
  // Adds each role alone first, so its recipe number equals the role. RoleInk relies on this and
  // never consults the table.
  RecipeTable() {
    for (int r = 0; r < ColourRoleCount; ++r) Intern({RecipeTerm{uint8_t(r), 1.0}});
  }
  uint32_t Intern(const Recipe& terms) {
    // Sums terms of the same role and sorts by role, so the order in which a mix was built does
    // not matter.
    std::map<int, double> sum;
    for (const RecipeTerm& t : terms) sum[t.role] += t.weight;
    std::vector<std::pair<int, long>> key;
    Recipe kept;
    for (const auto& t : sum) {
      const long q = std::lround(t.second * WeightStep);
      // A weight that rounds to zero is dropped. If none is left, the empty recipe is stored like
      // any other.
      if (q == 0) continue;
      key.emplace_back(t.first, q);
      kept.push_back(RecipeTerm{uint8_t(t.first), double(q) / WeightStep});
    }
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    const uint32_t id = uint32_t(recipes.size());
    recipes.push_back(kept);
    index[key] = id;
    return id;
  }
};

RecipeTable& Recipes() {
  // Built on first use, so inks can be made during the static initialisation of another source
  // file.
  static RecipeTable table;
  return table;
}

int Brightness(uint32_t c) { return Red(c) + Green(c) + Blue(c); }

Recipe Scaled(const Recipe& r, double f) {
  Recipe out = r;
  for (RecipeTerm& t : out) t.weight *= f;
  return out;
}

// Terms of a role present in both recipes are simply appended; Intern adds them up.
uint32_t Lerp(const Recipe& a, const Recipe& b, double t) {
  Recipe both = Scaled(a, 1.0 - t);
  for (const RecipeTerm& term : Scaled(b, t)) both.push_back(term);
  return Recipes().Intern(both);
}

}  // namespace

// Throws for an unknown number. The reference points into a vector that Intern may reallocate, so
// use or copy it before making another ink.
const Recipe& RecipeOf(uint32_t recipe) { return Recipes().recipes.at(recipe); }

Ink Shade(ColourRole role, uint32_t rgb) {
  const int full = Brightness(ClassicRoleColour(role));
  // Brightness 150 against a role of 300 gives weight 0.5. A black role gives 0, which avoids the
  // division and leaves an empty recipe.
  const double f = full > 0 ? double(Brightness(rgb)) / full : 0.0;
  return Ink{rgb, Recipes().Intern({RecipeTerm{uint8_t(role), f}})};
}

Ink Between(Ink from, Ink to, uint32_t rgb) {
  const int a = Brightness(from.rgb), b = Brightness(to.rgb);
  // From 60 to 360, a colour of brightness 210 gives t = 0.5. t is not clamped, so a colour
  // outside the range extrapolates, and equal ends take the recipe of `to`.
  const double t = b != a ? double(Brightness(rgb) - a) / (b - a) : 1.0;
  return Ink{rgb, Lerp(RecipeOf(from.recipe), RecipeOf(to.recipe), t)};
}

Ink Mix(Ink a, Ink b, int num, int den) {
  // The ends return the ink itself, without rounding or a new recipe. A den of zero also stops
  // here, as when a gradient is one pixel long.
  if (num <= 0) return a;
  if (num >= den) return b;
  return Ink{Mix(a.rgb, b.rgb, num, den), Lerp(RecipeOf(a.recipe), RecipeOf(b.recipe), double(num) / den)};
}

void Canvas::Fill(int x, int y, int w, int h, Ink c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Canvas::Blit(const Canvas& src, int sx, int sy, int w, int h, int x, int y) {
  // The target is clipped by Set, but At does not check, so the source rectangle must lie inside
  // src.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) Set(x + i, y + j, src.At(sx + i, sy + j));
}

void Canvas::Blend(int x, int y, Ink c, int num, int den) {
  // Checked before At, which reads without bounds.
  if (x < 0 || y < 0 || x >= width || y >= height || num <= 0) return;
  Set(x, y, num >= den ? c : Mix(At(x, y), c, num, den));
}

void DrawGlyph(Canvas& c, const GlyphRows& g, int x, int y, Ink colour, Ink corner) {
  for (size_t j = 0; j < g.size(); ++j)
    for (size_t i = 0; i < g[j].size(); ++i) {
      if (g[j][i] == '#') c.Set(x + int(i), y + int(j), colour);
      else if (g[j][i] == '+') c.Set(x + int(i), y + int(j), corner);
    }
}

namespace {
// Samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel in both directions, and the result is
// how many of the 16 are inside.
template <typename Inside>
int Sample(int px, int py, Inside inside) {
  int n = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (inside(px + (i + 0.5) / 4, py + (j + 0.5) / 4)) ++n;
  return n;
}
}  // namespace

int RingCoverage(int px, int py, double cx, double cy, double rIn, double rOut) {
  return Sample(px, py, [&](double x, double y) {
    double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    // The inner radius counts and the outer does not, so two rings that share a radius never both
    // claim a sample.
    return d2 >= rIn * rIn && d2 < rOut * rOut;
  });
}

int SquareCoverage(int px, int py, double cx, double cy, double side, double degrees) {
  double a = degrees * 3.14159265358979323846 / 180.0;
  double ca = std::cos(a), sa = std::sin(a), h = side / 2;
  return Sample(px, py, [&](double x, double y) {
    // Turns the sample into the square's own axes instead of turning the square, which leaves two
    // simple comparisons.
    double u = (x - cx) * ca + (y - cy) * sa, v = -(x - cx) * sa + (y - cy) * ca;
    return std::fabs(u) <= h && std::fabs(v) <= h;
  });
}

int StrokeCoverage(int px, int py, const std::vector<double>& xy, double hw) {
  return Sample(px, py, [&](double x, double y) {
    // xy holds x, y pairs and each segment shares a point with the next. Fewer than two points
    // cover nothing.
    for (size_t k = 0; k + 3 < xy.size(); k += 2) {
      double ax = xy[k], ay = xy[k + 1], bx = xy[k + 2], by = xy[k + 3];
      double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
      // A segment of zero length keeps t at 0 and becomes a round dot.
      double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      double ex = ax + t * dx - x, ey = ay + t * dy - y;
      if (ex * ex + ey * ey <= hw * hw) return true;
    }
    return false;
  });
}

void DrawFrame(Canvas& c, int x, int y, int w, int h, const FrameStyle& s) {
  const int e = 6;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int fromBottom = h - 1 - j, fromRight = w - 1 - i;
      bool band = j < e || fromBottom < e || i < e || fromRight < e;
      if (!band) continue;
      Ink col;
      // The top band is tested first and the bottom next, so they own the corner squares and the
      // sides fill the rows between.
      if (j < e) {
        col = Mix(s.top, s.topInner, j, e - 1);
      } else if (fromBottom < e) {
        // Counted upwards: the rim, a softened rim row, the light line running left to right, then
        // three rows shading towards the outer side colour.
        if (fromBottom == 0) col = s.rim;
        else if (fromBottom == 1) col = Mix(s.rim, s.sideInner, 1, 3);
        else if (fromBottom == 2) col = Mix(s.bottomLight, s.bottomLightEnd, i, w - 1);
        else col = Mix(s.sideInner, s.sideOuter, fromBottom - 3, 4);
      } else if (i < e) {
        col = Mix(s.sideOuter, s.sideInner, i, e - 1);
      } else {
        col = Mix(Mix(s.sideOuter, s.rim, 1, 3), s.sideInner, fromRight, e - 1);
      }
      // A lit rim along the left, a shadowed one along the right.
      if (i == 0 && j >= e && fromBottom >= e) col = Mix(col, s.top, 1, 2);
      if (fromRight == 0 && j >= e && fromBottom >= e) col = Mix(col, s.rim, 1, 2);
      c.Set(x + i, y + j, col);
    }
  // Rounded outer corners, and a bevelled pixel at each inner corner.
  const double r = 5.5;
  const double cxs[2] = {x + r, x + w - r}, cys[2] = {y + r, y + h - r};
  for (int q = 0; q < 4; ++q) {
    int x0 = q & 1 ? x + w - e : x, y0 = q & 2 ? y + h - e : y;
    double cx = cxs[q & 1], cy = cys[q >> 1];
    for (int j = y0; j < y0 + e; ++j)
      for (int i = x0; i < x0 + e; ++i) {
        // Limits the rounding to pixels whose centre lies beyond the arc's centre on both axes;
        // the rest of the corner square stays as drawn.
        bool outer = ((q & 1) ? i + 0.5 > cx : i + 0.5 < cx) && ((q & 2) ? j + 0.5 > cy : j + 0.5 < cy);
        if (!outer) continue;
        int cov = Sample(i, j, [&](double sx, double sy) {
          return (sx - cx) * (sx - cx) + (sy - cy) * (sy - cy) < r * r;
        });
        cov = (cov + 2) / 4 * 4;  // quarter steps keep the palette small
        // Fades to the black ground, not to what lay under the frame. At is unchecked here, so the
        // frame's corners must be inside the canvas.
        c.Set(i, j, Mix(kBlack, c.At(i, j), cov, kSamples));
      }
    int ix = q & 1 ? x + w - e - 1 : x + e, iy = q & 2 ? y + h - e - 1 : y + e;
    c.Set(ix, iy, Mix(c.At(q & 1 ? ix + 1 : ix - 1, iy), kBlack, 1, 2));
  }
}

void DrawHatch(Canvas& c, int x0, int x1, int y) {
  const Ink dim = Shade(RoleHatch, Grey(51)), mid = Shade(RoleHatch, Grey(114)), light = RoleInk(RoleHatch);
  for (int x = x0; x <= x1; ++x) {
    // Parity comes from the canvas column, not from x0, so hatches starting at different places
    // keep the same pattern.
    bool odd = x & 1;
    if (odd) {
      c.Set(x, y, dim);
      c.Set(x, y + 2, light);
      c.Set(x, y + 4, dim);
    } else {
      c.Set(x, y + 1, mid);
      c.Set(x, y + 3, mid);
    }
  }
}

SheetDib PackDib(const Canvas& c, int bits, int paletteSize) {
  // One entry per colour and set of roles: inks that differ only in how the
  // mixes on their way rounded share the first one's recipe.
  std::map<std::pair<uint32_t, std::vector<uint8_t>>, int> index;
  std::vector<Ink> palette;
  auto slot = [&](Ink ink) {
    std::vector<uint8_t> roles;
    for (const RecipeTerm& t : RecipeOf(ink.recipe)) roles.push_back(t.role);
    auto it = index.find({ink.rgb, roles});
    if (it != index.end()) return it->second;
    int n = int(palette.size());
    if (n >= paletteSize) {
      std::fprintf(stderr, "sheet art: more than %d inks in a %dx%d sheet\n", paletteSize, c.width, c.height);
      std::abort();
    }
    index[{ink.rgb, roles}] = n;
    palette.push_back(ink);
    return n;
  };
  // Takes entry 0 for the ground even if no pixel uses it.
  slot(kBlack);
  // Rows are padded to 4 bytes: 5 pixels at 8 bits need 40 bits and take 8 bytes.
  const size_t stride = (size_t(c.width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> rows(stride * c.height, 0);
  for (int y = 0; y < c.height; ++y) {
    uint8_t* row = &rows[stride * (c.height - 1 - y)];
    for (int x = 0; x < c.width; ++x) {
      int v = slot(c.At(x, y));
      // With 4 bits the left pixel of a pair goes in the high half of the byte. The halves are
      // joined by OR, which relies on rows starting at zero.
      if (bits == 8) row[x] = uint8_t(v);
      else if (bits == 4) row[x / 2] |= uint8_t(x & 1 ? v : v << 4);
    }
  }
  SheetDib out;
  // Done before the palette is padded, so there are recipes for the used entries and none for the
  // filler.
  for (const Ink& ink : palette) out.recipes.push_back(RecipeOf(ink.recipe));
  palette.resize(size_t(paletteSize), kBlack);
  std::vector<uint8_t> dib(40 + 4 * size_t(paletteSize));
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(c.width));
  // A positive height marks the rows as bottom-up, matching the order they were written in.
  put32(8, uint32_t(c.height));
  dib[12] = 1;
  dib[14] = uint8_t(bits);
  put32(20, uint32_t(rows.size()));
  // Zero stands for the full palette of the bit depth, 256 entries at 8 bits; a smaller one must
  // state its size.
  put32(32, paletteSize < (1 << bits) ? uint32_t(paletteSize) : 0);
  for (int i = 0; i < paletteSize; ++i) {
    dib[40 + 4 * i] = uint8_t(Blue(palette[i].rgb));
    dib[41 + 4 * i] = uint8_t(Green(palette[i].rgb));
    dib[42 + 4 * i] = uint8_t(Red(palette[i].rgb));
  }
  dib.insert(dib.end(), rows.begin(), rows.end());
  out.dib = std::move(dib);
  return out;
}
