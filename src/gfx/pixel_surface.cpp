/*
 * Draws in plain memory: a canvas keeps one 0x00BBGGRR word per pixel, rows top-down without
 * padding. A Surface pairs one shared operation table with a canvas, which every operation gets
 * back as its context. InitCanvas must run first, since the drawing clips to the size it sets and
 * indexes the pixels by it. A select leaves its sheet in the canvas for the copies that follow.
 * Sheets come from packed DIBs, unpacked into the same pixel layout, so that a copy is a plain
 * move of words.
 */
#include "gfx/pixel_surface.h"

#include <algorithm>

#include "gfx/dib.h"

namespace {

PixelCanvas* Canvas(void* ctx) { return static_cast<PixelCanvas*>(ctx); }

// Stores the number even when it returns 0, so that later copies draw nothing rather than use the
// sheet selected before.
int PixelSelect(void* ctx, int sheet) {
  PixelCanvas* c = Canvas(ctx);
  ++c->selects;
  c->selected = sheet;
  return sheet >= 0 && sheet < SheetCount && c->sheets[sheet] ? 1 : 0;
}

// Like a blit from a memory surface: the part of the block outside the sheet
// or outside the canvas is not drawn.
void PixelCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  PixelCanvas* c = Canvas(ctx);
  ++c->copies;
  if (c->selected < 0 || c->selected >= SheetCount) return;
  const PixelSheet* sheet = c->sheets[c->selected];
  if (!sheet || w <= 0 || h <= 0) return;
  // These bounds are offsets within the block, not canvas positions. With x = -3, sx = 0 and w =
  // 10, x0 is 3: sheet column 3 lands on canvas column 0.
  long long x0 = std::max({0LL, -(long long)sx, -(long long)x});
  long long y0 = std::max({0LL, -(long long)sy, -(long long)y});
  long long x1 = std::min({(long long)w, (long long)sheet->width - sx, (long long)c->width - x});
  long long y1 = std::min({(long long)h, (long long)sheet->height - sy, (long long)c->height - y});
  // An empty row range ends the loop by itself, but an empty column range would hand std::copy a
  // reversed range.
  if (x1 <= x0) return;  // rows in range, but no column of them
  for (long long j = y0; j < y1; ++j) {
    const uint32_t* src = &sheet->pixels[size_t((sy + j) * sheet->width + sx + x0)];
    uint32_t* dst = &c->pixels[size_t((y + j) * c->width + x + x0)];
    std::copy(src, src + (x1 - x0), dst);
  }
}

void PixelFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  PixelCanvas* c = Canvas(ctx);
  ++c->fills;
  // Widened before adding, so x + w cannot overflow; a negative size leaves an empty range.
  long long x0 = std::max(0LL, (long long)x), y0 = std::max(0LL, (long long)y);
  long long x1 = std::min((long long)c->width, (long long)x + w);
  long long y1 = std::min((long long)c->height, (long long)y + h);
  for (long long j = y0; j < y1; ++j)
    for (long long i = x0; i < x1; ++i) c->pixels[size_t(j * c->width + i)] = colour & 0xFFFFFF;
}

void PixelSet(void* ctx, int x, int y, uint32_t colour) {
  PixelCanvas* c = Canvas(ctx);
  ++c->pixelsSet;
  if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
  c->pixels[size_t(y) * c->width + x] = colour & 0xFFFFFF;
}

// Paints the steps between the lines too, so that a wrong `other` shows.
void PixelStripes(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  PixelCanvas* c = Canvas(ctx);
  ++c->stripes;
  if (width <= 0) return;
  long long x0 = std::max(0LL, (long long)x), y0 = std::max(0LL, (long long)y);
  long long x1 = std::min((long long)c->width, (long long)x + w);
  long long y1 = std::min((long long)c->height, (long long)y + h);
  for (long long j = y0; j < y1; ++j)
    for (long long i = x0; i < x1; ++i) {
      // Counted from the unclipped corner, so clipping does not shift the pattern: with x = -3 and
      // width 2, column 0 is in step 1 and gets `other`.
      const long long step = (vertical ? i - x : j - y) / width;
      c->pixels[size_t(j * c->width + i)] = (step % 2 == 0 ? colour : other) & 0xFFFFFF;
    }
}

const SurfaceOps PixelOps = {PixelSelect, PixelCopy, PixelFill, PixelSet, PixelStripes, nullptr, nullptr};

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

}  // namespace

void InitCanvas(PixelCanvas* canvas, int width, int height, uint32_t colour) {
  canvas->width = std::max(width, 0);
  canvas->height = std::max(height, 0);
  canvas->pixels.assign(size_t(canvas->width) * size_t(canvas->height), colour & 0xFFFFFF);
  canvas->selected = -1;
  canvas->selects = canvas->copies = canvas->fills = canvas->pixelsSet = 0;
}

// Keeps only the pointer, so the canvas must outlive the surface.
Surface PixelSurface(PixelCanvas* canvas) { return Surface{&PixelOps, canvas}; }

bool PixelSheetFromDib(const uint8_t* dib, size_t size, PixelSheet* out) {
  DibInfo info;
  if (!ParsePackedDib(dib, size, &info)) return false;
  // The palette ends where the pixels begin, four bytes an entry: 16 colours start 64 bytes before
  // them.
  const uint8_t* palette = dib + (info.pixelOffset - 4 * size_t(info.colourCount));
  int rows = info.height < 0 ? -info.height : info.height;
  out->width = info.width;
  out->height = rows;
  // The zero fill is what leaves out-of-range indices black.
  out->pixels.assign(size_t(info.width) * size_t(rows), 0);
  for (int y = 0; y < rows; ++y) {
    int stored = info.height > 0 ? rows - 1 - y : y;  // bottom-up unless negative
    const uint8_t* row = dib + info.pixelOffset + size_t(stored) * info.stride;
    uint32_t* dst = &out->pixels[size_t(y) * size_t(info.width)];
    for (int x = 0; x < info.width; ++x) {
      if (info.bitCount >= 24) {
        const uint8_t* p = row + size_t(x) * size_t(info.bitCount / 8);
        dst[x] = Rgb(p[2], p[1], p[0]);
        continue;
      }
      unsigned index;
      // The leftmost pixel is in the highest bits: at 4 bits, x = 5 is the low half of byte 2.
      if (info.bitCount == 8) index = row[x];
      else if (info.bitCount == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      else index = (row[x / 8] >> (7 - x % 8)) & 1;
      // An index beyond a short palette shows black, as the platform does.
      if (index < unsigned(info.colourCount)) {
        const uint8_t* e = palette + 4 * index;
        dst[x] = Rgb(e[2], e[1], e[0]);
      }
    }
  }
  return true;
}
