#include "gfx/gdi_surface_win32.h"

#include "gfx/images_win32.h"

namespace {

GdiSurface* Gdi(void* ctx) { return static_cast<GdiSurface*>(ctx); }

void GdiSelect(void* ctx, int sheet) {
  GdiSurface* g = Gdi(ctx);
  HBITMAP bitmap = SheetBitmap(sheet);
  if (!bitmap) {
    // A sheet that failed to load shows nothing, not the previous sheet.
    RestoreFirstBitmap(g);
    return;
  }
  HGDIOBJ previous = SelectObject(g->memory, bitmap);
  if (!previous || previous == HGDI_ERROR) {
    // A bitmap lives in one DC at a time: while another thread holds this
    // sheet, copy nothing rather than from the sheet selected before.
    RestoreFirstBitmap(g);
    return;
  }
  if (!g->firstBitmap) g->firstBitmap = previous;
  g->sheetSelected = true;
}

void GdiCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  GdiSurface* g = Gdi(ctx);
  if (!g->sheetSelected) return;
  BitBlt(g->window, x, y, w, h, g->memory, sx, sy, SRCCOPY);
}

void GdiFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  GdiSurface* g = Gdi(ctx);
  // An opaque text-out with no text fills with the background colour and
  // needs no brush.
  RECT r = {x, y, x + w, y + h};
  SetBkColor(g->window, COLORREF(colour & 0xFFFFFF));
  ExtTextOutA(g->window, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void GdiPixel(void* ctx, int x, int y, uint32_t colour) {
  SetPixelV(Gdi(ctx)->window, x, y, COLORREF(colour & 0xFFFFFF));
}

const SurfaceOps GdiOps = {GdiSelect, GdiCopy, GdiFill, GdiPixel};

}  // namespace

bool OpenGdiSurface(GdiSurface* g, HDC windowDc) {
  g->window = windowDc;
  g->firstBitmap = nullptr;
  g->sheetSelected = false;
  g->memory = windowDc ? CreateCompatibleDC(windowDc) : nullptr;
  return g->memory != nullptr;
}

Surface GdiSurfaceOf(GdiSurface* g) { return Surface{&GdiOps, g}; }

void RestoreFirstBitmap(GdiSurface* g) {
  if (g->memory && g->firstBitmap) SelectObject(g->memory, g->firstBitmap);
  g->sheetSelected = false;
}

void CloseGdiSurface(GdiSurface* g) {
  RestoreFirstBitmap(g);
  if (g->memory) DeleteDC(g->memory);
  g->memory = nullptr;
  g->firstBitmap = nullptr;
}
