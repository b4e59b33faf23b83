/*
 * Forwards drawing calls to another surface with coordinates and sizes multiplied by a whole
 * factor, and enlarges sheet images by such a factor to match. ZoomedSurface ties the inner
 * surface and factor into caller-owned state, which each callback gets back as its context.
 * Selecting a sheet passes straight through, so the inner surface must already hold enlarged
 * sheets: source offsets are scaled as well.
 */
#include "gfx/zoom_surface.h"

#include <climits>

namespace {

ZoomSurface* Zoom(void* ctx) { return static_cast<ZoomSurface*>(ctx); }

// Coordinates far outside any window must not wrap into it.
int Scaled(int v, int32_t zoom) {
  // The product is taken in 64 bits because a signed int overflow would be undefined before either
  // limit could be tested.
  const long long s = static_cast<long long>(v) * zoom;
  if (s > INT_MAX) return INT_MAX;
  if (s < INT_MIN) return INT_MIN;
  return static_cast<int>(s);
}

int ZoomSelect(void* ctx, int sheet) { return SurfaceSelect(Zoom(ctx)->inner, sheet); }

void ZoomCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  const ZoomSurface* z = Zoom(ctx);
  const int32_t f = z->zoom;
  SurfaceCopy(z->inner, Scaled(x, f), Scaled(y, f), Scaled(w, f), Scaled(h, f), Scaled(sx, f), Scaled(sy, f));
}

void ZoomFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  const ZoomSurface* z = Zoom(ctx);
  const int32_t f = z->zoom;
  SurfaceFill(z->inner, Scaled(x, f), Scaled(y, f), Scaled(w, f), Scaled(h, f), colour);
}

// A pixel is a block now: one fill, not Z x Z pixels.
void ZoomPixel(void* ctx, int x, int y, uint32_t colour) {
  const ZoomSurface* z = Zoom(ctx);
  SurfaceFill(z->inner, Scaled(x, z->zoom), Scaled(y, z->zoom), z->zoom, z->zoom, colour);
}

// Line thickness scales with the rectangle, so the every-second-step rhythm survives: 1-pixel
// lines at zoom 3 become 3 pixels thick with 3-pixel gaps.
void ZoomStripes(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  const ZoomSurface* z = Zoom(ctx);
  const int32_t f = z->zoom;
  SurfaceFillStripes(z->inner, Scaled(x, f), Scaled(y, f), Scaled(w, f), Scaled(h, f), colour, other, vertical,
                     Scaled(width, f));
}

// The null Direct entry makes SurfaceDirect return this zoomed surface, so widgets asking for the
// lower one still get scaled coordinates. The null Shows entry makes SurfaceShows answer false.
const SurfaceOps ZoomOps = {ZoomSelect, ZoomCopy, ZoomFill, ZoomPixel, ZoomStripes, nullptr, nullptr};
// Offers stripes only where the surface below does.
const SurfaceOps ZoomOpsWithoutStripes = {ZoomSelect, ZoomCopy, ZoomFill, ZoomPixel, nullptr, nullptr, nullptr};

}  // namespace

Surface ZoomedSurface(ZoomSurface* z, const Surface& inner, int32_t zoom) {
  // On this path `z` is left unwritten, and drawing goes to `inner` without an extra call layer.
  if (zoom <= MinZoom || zoom > MaxZoom) return inner;
  z->inner = inner;
  z->zoom = zoom;
  return Surface{SurfaceHasStripes(inner) ? &ZoomOps : &ZoomOpsWithoutStripes, z};
}

void ScalePixels(const uint32_t* src, int width, int height, int32_t zoom, uint32_t* dst) {
  const size_t outWidth = static_cast<size_t>(width) * static_cast<size_t>(zoom);
  for (int y = 0; y < height; ++y) {
    // Each source row takes `zoom` output rows. With width 2 and zoom 3, outWidth is 6 and source
    // row 1 starts at pixel 1 * 3 * 6 = 18.
    uint32_t* row = dst + static_cast<size_t>(y) * zoom * outWidth;
    for (int x = 0; x < width; ++x)
      for (int32_t i = 0; i < zoom; ++i) row[static_cast<size_t>(x) * zoom + i] = src[static_cast<size_t>(y) * width + x];
    // The first output row is complete by now; the remaining zoom - 1 rows are copies of it.
    for (int32_t j = 1; j < zoom; ++j)
      for (size_t i = 0; i < outWidth; ++i) row[j * outWidth + i] = row[i];
  }
}

// `out` must be a different sheet from `in`, whose size and pixels are still read after `out` has
// been changed.
void ScalePixelSheet(const PixelSheet& in, int32_t zoom, PixelSheet* out) {
  if (zoom < MinZoom) zoom = MinZoom;
  out->width = in.width * zoom;
  out->height = in.height * zoom;
  out->pixels.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->height), 0);
  if (!in.pixels.empty()) ScalePixels(in.pixels.data(), in.width, in.height, zoom, out->pixels.data());
}
