#include "gfx/gdi_surface_win32.h"

#include "gfx/images_win32.h"

namespace {

GdiSurface* Gdi(void* ctx) { return static_cast<GdiSurface*>(ctx); }

int GdiSelect(void* ctx, int sheet) {
  GdiSurface* g = Gdi(ctx);
  HBITMAP bitmap = SheetBitmap(sheet);
  if (!bitmap) {
    // A sheet that failed to load shows nothing, not the previous sheet.
    RestoreFirstBitmap(g);
    return 0;
  }
  HGDIOBJ previous = SelectObject(g->memory, bitmap);
  if (!previous || previous == HGDI_ERROR) {
    // A bitmap lives in one DC at a time: while another thread holds this
    // sheet, copy nothing rather than from the sheet selected before.
    RestoreFirstBitmap(g);
    return 0;
  }
  if (!g->firstBitmap) g->firstBitmap = previous;
  g->sheetSelected = true;
  return 1;
}

void GdiCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  GdiSurface* g = Gdi(ctx);
  if (!g->sheetSelected) return;
  BitBlt(g->window, x, y, w, h, g->memory, sx, sy, SRCCOPY);
}

// The cheapest solid fill: a pattern blit with the DC brush, whose colour is
// set only when it changes (an opaque text-out fetches the font's metrics on
// every call).
void GdiFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  GdiSurface* g = Gdi(ctx);
  const COLORREF c = COLORREF(colour & 0xFFFFFF);
  if (!g->firstBrush) {
    g->firstBrush = SelectObject(g->window, GetStockObject(DC_BRUSH));
    if (!g->firstBrush || g->firstBrush == HGDI_ERROR) {
      g->firstBrush = nullptr;
      return;
    }
    g->brushColour = CLR_INVALID;
  }
  if (c != g->brushColour) {
    if (SetDCBrushColor(g->window, c) == CLR_INVALID) return;
    g->brushColour = c;
  }
  PatBlt(g->window, x, y, w, h, PATCOPY);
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
  g->firstBrush = nullptr;
  g->brushColour = CLR_INVALID;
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
  if (g->firstBrush) SelectObject(g->window, g->firstBrush);
  g->firstBrush = nullptr;
  if (g->memory) DeleteDC(g->memory);
  g->memory = nullptr;
  g->firstBitmap = nullptr;
}
