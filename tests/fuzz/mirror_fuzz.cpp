// Differential fuzz target for the window mirror. The input is decoded into a
// small canvas, a sheet of a chosen number of colours (enough to fill the
// mirror's colour table, so that later colours lie past it) and a run of
// drawing: sheet selects, copies (also from sheets the mirror cannot foresee
// and sheets the target cannot select), fills, runs of one-pixel lines,
// pixels, draws below the mirror, "drawn elsewhere" bumps and repaints, and
// flushes. Everything is drawn (a) straight on a pixel canvas and (b) through
// the mirror onto a canvas that behaves as the GDI surface does: it paints
// the steps between stripes only from three lines on and leaves them alone
// below that, and a new one per frame has no sheet selected. After every
// flush both canvases must be equal, whatever the mirror claims a box shows
// must be so, and the mirror never passes on more calls than it was given.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/mirror_surface.h"
#include "gfx/pixel_surface.h"
#include "window_stripes.h"

namespace {

// Reads the input a byte at a time; zeros once it runs out.
struct Bytes {
  const uint8_t* data;
  size_t size, at = 0;
  bool More() const { return at < size; }
  uint8_t Next() { return at < size ? data[at++] : 0; }
  int Range(int lo, int hi) { return lo + int(Next() % unsigned(hi - lo + 1)); }
};

// The canvas below the mirror, drawing as the GDI surface does.
struct GdiLike {
  PixelCanvas canvas;
  bool sheetSelected = false;
  const PixelSheet* sheet = nullptr;
  uint32_t calls = 0;  // copies, fills, pixels, stripes
};
GdiLike* G(void* ctx) { return static_cast<GdiLike*>(ctx); }

int GdiSelect(void* ctx, int sheet) {
  GdiLike* g = G(ctx);
  const PixelSheet* p = sheet >= 0 && sheet < SheetCount ? g->canvas.sheets[sheet] : nullptr;
  // A sheet that cannot be had shows nothing, not the previous sheet.
  g->sheetSelected = p != nullptr;
  g->sheet = p;
  return p ? 1 : 0;
}
void GdiCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  GdiLike* g = G(ctx);
  ++g->calls;
  if (!g->sheetSelected) return;
  Surface p = PixelSurface(&g->canvas);
  g->canvas.selected = -1;
  for (int s = 0; s < SheetCount; ++s)
    if (g->canvas.sheets[s] == g->sheet) g->canvas.selected = s;
  SurfaceCopy(p, x, y, w, h, sx, sy);
}
void GdiFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  ++G(ctx)->calls;
  if (w <= 0 || h <= 0) return;
  SurfaceFill(PixelSurface(&G(ctx)->canvas), x, y, w, h, colour);
}
void GdiPixel(void* ctx, int x, int y, uint32_t colour) {
  ++G(ctx)->calls;
  SurfacePixel(PixelSurface(&G(ctx)->canvas), x, y, colour);
}
void GdiStripes(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  ++G(ctx)->calls;
  StripesAsTheWindowDraws(PixelSurface(&G(ctx)->canvas), x, y, w, h, colour, other, vertical, width);
}
const SurfaceOps GdiLikeOps = {GdiSelect, GdiCopy, GdiFill, GdiPixel, GdiStripes, nullptr, nullptr};

// The background both canvases get painted with, and that the mirror is told
// of: a plain function, as the window's paint is.
uint32_t BackgroundColour = 0;
int BackgroundCopy[4] = {0, 0, 0, 0};  // w, h, sx, sy of a copy from the sheet at (1, 1)
void PaintBackground(const Surface& s) {
  SurfaceFill(s, 0, 0, 1 << 12, 1 << 12, BackgroundColour);
  if (SurfaceSelect(s, SheetSmallGlyphs))
    SurfaceCopy(s, 1, 1, BackgroundCopy[0], BackgroundCopy[1], BackgroundCopy[2], BackgroundCopy[3]);
}

// The window's paint, on a surface of its own over the same pixels: the
// frames' selected sheet stays theirs, while the sheet selected below may be
// another afterwards. Its calls are not the frames'.
void Repaint(PixelCanvas* plain, GdiLike* below) {
  const int selected = plain->selected;
  PaintBackground(PixelSurface(plain));
  plain->selected = selected;
  const uint32_t calls = below->calls;
  PaintBackground(Surface{&GdiLikeOps, below});
  below->calls = calls;
}

[[noreturn]] void Fail(const char* what, long step) {
  std::fprintf(stderr, "mirror fuzz: %s (after step %ld)\n", what, step);
  std::abort();
}

// The sheet's k-th colour: 24 bits, as decoded sheets have, and none of the
// other colours drawn.
uint32_t SheetColour(int k) { return k < 256 ? 0x010000u * uint32_t(k) : 0x000100u * uint32_t(0x80 + k - 256); }

// Set MIRROR_FUZZ_TRACE to see what a finding draws.
const bool Trace = std::getenv("MIRROR_FUZZ_TRACE") != nullptr;

void FirstDifference(const PixelCanvas& a, const PixelCanvas& b) {
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i]) {
      std::fprintf(stderr, "first difference at %d, %d: %06x straight, %06x below\n", int(i % size_t(a.width)),
                   int(i / size_t(a.width)), unsigned(a.pixels[i]), unsigned(b.pixels[i]));
      return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  // Wider and taller than a page of the mirror's store (64 x 64) now and then.
  const int width = in.Range(1, 80), height = in.Range(1, 72);
  // Columns from `split` on are drawn only below the mirror, as the level
  // bars and the history are: nothing else draws there.
  const int split = std::max(1, width - in.Range(0, 8));

  // The sheet: 16 x 17 pixels of `colours` distinct colours, so that with
  // 254 of them the mirror's table is full before the first draw.
  const int colours = in.Range(1, 260);
  if (Trace) std::fprintf(stderr, "canvas %dx%d, mirror's columns below %d, %d sheet colours\n", width, height, split, colours);
  PixelSheet sheet;
  sheet.width = 16, sheet.height = 17;
  for (int i = 0; i < 16 * 17; ++i) sheet.pixels.push_back(SheetColour(1 + (i * 7) % colours));
  // A sheet the target has and the mirror is not given.
  PixelSheet unforeseen;
  unforeseen.width = 8, unforeseen.height = 8;
  for (int i = 0; i < 64; ++i) unforeseen.pixels.push_back(0x000100u * uint32_t(i % 5));

  // Colours drawn: some of the sheet's, some only drawn, some past the table.
  uint32_t palette[8];
  for (uint32_t& c : palette) {
    const uint8_t pick = in.Next();
    c = pick < 128 ? SheetColour(1 + pick % colours) : 0x000001u * uint32_t(1 + pick % 40);
  }

  PixelCanvas plain;
  GdiLike below;
  for (PixelCanvas* c : {&plain, &below.canvas}) {
    InitCanvas(c, width, height, 0x0A0B0C);
    c->sheets[SheetSmallGlyphs] = &sheet;
    c->sheets[SheetAnimation] = &unforeseen;
  }
  const Surface straight = PixelSurface(&plain);
  const PixelSheet* mirrorSheets[SheetCount] = {};
  mirrorSheets[SheetSmallGlyphs] = &sheet;
  std::atomic<uint32_t> elsewhere{0};
  static MirrorSurface mirror;
  InitMirror(&mirror, width, height, mirrorSheets, &elsewhere);

  const bool background = in.Next() & 1;
  if (background) {
    BackgroundColour = palette[in.Next() % 8];
    for (int& v : BackgroundCopy) v = in.Range(0, 16);
    Repaint(&plain, &below);
    SetMirrorBackground(&mirror, [](const Surface& t, int32_t) { PaintBackground(t); }, 0);
  }
  below.sheetSelected = false;
  Surface s = MirrorSurfaceOver(&mirror, Surface{&GdiLikeOps, &below});
  // The frames select a sheet before their first copy.
  SurfaceSelect(straight, SheetSmallGlyphs);
  SurfaceSelect(s, SheetSmallGlyphs);
  uint32_t given = 0;  // draws made through the mirror and below it
  below.calls = 0;

  auto equal = [&](long step) {
    if (plain.pixels != below.canvas.pixels) {
      FirstDifference(plain, below.canvas);
      Fail("the canvases differ", step);
    }
    if (below.calls > given) Fail("more calls passed on than made", step);
  };

  long step = 0;
  while (in.More() && step < 4000) {
    ++step;
    const uint8_t op = in.Next() % 12;
    // A box within the mirror's columns, reaching past the canvas now and then.
    int x = in.Range(-2, split), y = in.Range(-2, height), w = in.Range(0, 20), h = in.Range(0, 20);
    w = std::min(w, split - x);
    const uint32_t colour = palette[in.Next() % 8];
    if (Trace) std::fprintf(stderr, "step %ld: op %d box %d,%d %dx%d colour %06x\n", step, op, x, y, w, h, unsigned(colour));
    switch (op) {
      case 0: {  // select: the foreseen sheet, one only the target has, one nobody has
        static const int pick[4] = {SheetSmallGlyphs, SheetSmallGlyphs, SheetAnimation, SheetLargeDigits};
        const int sheetId = pick[in.Next() % 4];
        SurfaceSelect(straight, sheetId);
        SurfaceSelect(s, sheetId);
        break;
      }
      case 1:
      case 2: {  // copy, sometimes reaching past the sheet
        const int sx = in.Range(-2, 16), sy = in.Range(-2, 17);
        SurfaceCopy(straight, x, y, w, h, sx, sy);
        SurfaceCopy(s, x, y, w, h, sx, sy);
        ++given;
        break;
      }
      case 3:
      case 4:  // fill
        SurfaceFill(straight, x, y, w, h, colour);
        SurfaceFill(s, x, y, w, h, colour);
        ++given;
        break;
      case 5: {  // a run of one-pixel lines, as a level bar or a meter draws them
        const bool vertical = in.Next() & 1;
        const int lines = in.Range(1, 6), gap = in.Range(1, 2);
        const bool upwards = in.Next() & 1;
        for (int j = 0; j < lines; ++j) {
          const int k = upwards ? lines - 1 - j : j;
          const int lx = vertical ? x + k * (gap + 1) : x, ly = vertical ? y : y + k * (gap + 1);
          const int lw = vertical ? 1 : w;
          if (vertical && lx >= split) break;
          SurfaceFill(straight, lx, ly, lw, vertical ? h : 1, colour);
          SurfaceFill(s, lx, ly, lw, vertical ? h : 1, colour);
          ++given;
        }
        break;
      }
      case 6:  // pixel
        if (x >= split) break;
        SurfacePixel(straight, x, y, colour);
        SurfacePixel(s, x, y, colour);
        ++given;
        break;
      case 7: {  // below the mirror, in the columns only it draws on
        const Surface direct = SurfaceDirect(s);
        if (plain.pixels != below.canvas.pixels) Fail("the canvases differ when drawing below the mirror", step);
        if (split >= width) break;
        const int dx = in.Range(split, width - 1), dw = in.Range(1, width - dx);
        const int kind = in.Next() % 3;
        if (kind == 0) {
          SurfaceFill(straight, dx, y, dw, h, colour);
          SurfaceFill(direct, dx, y, dw, h, colour);
        } else if (kind == 1) {
          SurfacePixel(straight, dx, y, colour);
          SurfacePixel(direct, dx, y, colour);
        } else {
          // Stripes, where the steps already show the colour given for them.
          const uint32_t other = palette[in.Next() % 8];
          bool stepsShow = true;
          for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
            for (int i = dx + 1; i < dx + dw; i += 2) stepsShow = stepsShow && plain.pixels[size_t(j) * width + i] == other;
          if (!stepsShow) break;
          SurfaceFillStripes(straight, dx, y, dw, h, colour, other, 1, 1);
          SurfaceFillStripes(direct, dx, y, dw, h, colour, other, 1, 1);
        }
        ++given;
        break;
      }
      case 8:  // someone else is about to draw: the mirror must forget
        elsewhere.fetch_add(1);
        if (in.Next() & 1) {
          // A repaint between frames: what the frames drew is on the window
          // first, then the paint.
          FlushMirror(&mirror);
          equal(step);
          if (background) {
            Repaint(&plain, &below);
          } else {
            SurfaceFill(straight, x, y, w, h, colour);
            GdiFill(&below, x, y, w, h, colour);
            ++given;
          }
        }
        break;
      case 9: {  // what the mirror says a box shows must be so
        uint32_t shown = 0;
        if (!SurfaceShows(s, x, y, w, h, &shown)) break;
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) Fail("shows a box off the canvas", step);
        for (int j = y; j < y + h; ++j)
          for (int i = x; i < x + w; ++i)
            if (plain.pixels[size_t(j) * width + i] != shown) Fail("shows a colour the box does not hold", step);
        break;
      }
      default:  // the end of a frame; the next one has a new surface below
        FlushMirror(&mirror);
        equal(step);
        if (op == 11) {
          below.sheetSelected = false;
          s = MirrorSurfaceOver(&mirror, Surface{&GdiLikeOps, &below});
        }
        break;
    }
  }
  FlushMirror(&mirror);
  equal(step);
  return 0;
}
