#include "gfx/gdi_surface_win32.h"

#include <algorithm>


namespace {

GdiSurface* Gdi(void* ctx) { return static_cast<GdiSurface*>(ctx); }

int GdiSelect(void* ctx, int sheet) {
  GdiSurface* g = Gdi(ctx);
  const SheetPlace place = SheetPlaceOf(*g->sheets, sheet);
  if (!place.bitmap) {
    // A sheet that failed to load shows nothing, not the previous sheet.
    RestoreFirstBitmap(g);
    return 0;
  }
  if (!g->sheetSelected || g->selectedBitmap != place.bitmap) {
    HGDIOBJ previous = SelectObject(g->memory, place.bitmap);
    if (!previous || previous == HGDI_ERROR) {
      // A bitmap lives in one DC at a time: while another thread holds this
      // sheet, copy nothing rather than from the sheet selected before.
      RestoreFirstBitmap(g);
      return 0;
    }
    if (!g->firstBitmap) g->firstBitmap = previous;
    g->selectedBitmap = place.bitmap;
  }
  g->sheetX = place.x;
  g->sheetY = place.y;
  g->sheetWidth = place.width;
  g->sheetHeight = place.height;
  g->sheetSelected = true;
  return 1;
}

// Copies only from within the sheet: where it shares a bitmap, the pixels
// beyond its edge belong to another sheet.
void GdiCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  GdiSurface* g = Gdi(ctx);
  if (!g->sheetSelected) return;
  if (sx < 0) {
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min(w, g->sheetWidth - sx);
  h = std::min(h, g->sheetHeight - sy);
  if (w <= 0 || h <= 0) return;
  BitBlt(g->window, x, y, w, h, g->memory, g->sheetX + sx, g->sheetY + sy, SRCCOPY);
}

// Puts `brush` into the window DC, remembering the DC's own brush the first
// time; false if the DC refuses it.
bool UseBrush(GdiSurface* g, HGDIOBJ brush) {
  if (g->brush == brush) return true;
  HGDIOBJ previous = SelectObject(g->window, brush);
  if (!previous || previous == HGDI_ERROR) return false;
  if (!g->firstBrush) g->firstBrush = previous;
  g->brush = brush;
  return true;
}

// The cheapest solid fill: a pattern blit with the DC brush, whose colour is
// set only when it changes (an opaque text-out fetches the font's metrics on
// every call).
void GdiFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  GdiSurface* g = Gdi(ctx);
  const COLORREF c = COLORREF(colour & 0xFFFFFF);
  if (!UseBrush(g, GetStockObject(DC_BRUSH))) return;
  if (c != g->brushColour) {
    if (SetDCBrushColor(g->window, c) == CLR_INVALID) return;
    g->brushColour = c;
  }
  PatBlt(g->window, x, y, w, h, PATCOPY);
}

// Monochrome 8 x 8 patterns of lines 1, 2 or 4 pixels thick, made once and
// kept for the run (the display thread is their only user). In a pattern
// blit a set bit takes the background colour, a clear one the text colour.
HBRUSH StripeBrush(int vertical, int width) {
  static HBRUSH brushes[2][5];
  HBRUSH& b = brushes[vertical ? 1 : 0][width];
  if (b) return b;
  WORD rows[8];
  for (int r = 0; r < 8; ++r) {
    BYTE bits = 0;
    for (int c = 0; c < 8; ++c)
      if (((vertical ? c : r) / width) % 2 == 0) bits |= BYTE(0x80 >> c);
    rows[r] = bits;
  }
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  if (!pattern) return nullptr;
  b = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own copy
  return b;
}

void GdiStripes(void* ctx, int x, int y, int w, int h, uint32_t colour, uint32_t other, int vertical, int width) {
  if (w <= 0 || h <= 0 || width <= 0) return;
  GdiSurface* g = Gdi(ctx);
  const int start = vertical ? x : y, span = vertical ? w : h;
  HBRUSH brush = StripesAsOnePattern(start, span, width) ? StripeBrush(vertical, width) : nullptr;
  // The pattern lies on the DC's grid: the lines take the set bits when they
  // start on an even step of it.
  const bool onSetBits = ((start / width) % 2 + 2) % 2 == 0;
  const COLORREF line = COLORREF(colour & 0xFFFFFF), between = COLORREF(other & 0xFFFFFF);
  const COLORREF back = onSetBits ? line : between, text = onSetBits ? between : line;
  if (!brush || !UseBrush(g, brush)) {
    for (int at = 0; at < span; at += 2 * width)
      if (vertical)
        GdiFill(ctx, x + at, y, std::min(width, w - at), h, colour);
      else
        GdiFill(ctx, x, y + at, w, std::min(width, h - at), colour);
    return;
  }
  if (back != g->backColour) {
    const COLORREF was = SetBkColor(g->window, back);
    if (g->firstBack == CLR_INVALID) g->firstBack = was;
    g->backColour = back;
  }
  if (text != g->textColour) {
    const COLORREF was = SetTextColor(g->window, text);
    if (g->firstText == CLR_INVALID) g->firstText = was;
    g->textColour = text;
  }
  PatBlt(g->window, x, y, w, h, PATCOPY);
}

void GdiPixel(void* ctx, int x, int y, uint32_t colour) {
  SetPixelV(Gdi(ctx)->window, x, y, COLORREF(colour & 0xFFFFFF));
}

const SurfaceOps GdiOps = {GdiSelect, GdiCopy, GdiFill, GdiPixel, GdiStripes, nullptr, nullptr};

}  // namespace

bool OpenGdiSurface(GdiSurface* g, HDC windowDc, const SheetImages* sheets) {
  g->window = windowDc;
  g->sheets = sheets;
  g->firstBitmap = nullptr;
  g->sheetSelected = false;
  g->selectedBitmap = nullptr;
  g->sheetX = g->sheetY = g->sheetWidth = g->sheetHeight = 0;
  g->firstBrush = nullptr;
  g->brushColour = CLR_INVALID;
  g->brush = nullptr;
  g->textColour = g->backColour = g->firstText = g->firstBack = CLR_INVALID;
  g->memory = windowDc ? CreateCompatibleDC(windowDc) : nullptr;
  return g->memory != nullptr;
}

Surface GdiSurfaceOf(GdiSurface* g) { return Surface{&GdiOps, g}; }

void RestoreFirstBitmap(GdiSurface* g) {
  if (g->memory && g->firstBitmap) SelectObject(g->memory, g->firstBitmap);
  g->sheetSelected = false;
  g->selectedBitmap = g->firstBitmap;
}

void CloseGdiSurface(GdiSurface* g) {
  RestoreFirstBitmap(g);
  if (g->firstBrush) SelectObject(g->window, g->firstBrush);
  if (g->firstText != CLR_INVALID) SetTextColor(g->window, g->firstText);
  if (g->firstBack != CLR_INVALID) SetBkColor(g->window, g->firstBack);
  g->firstBrush = nullptr;
  g->brush = nullptr;
  if (g->memory) DeleteDC(g->memory);
  g->memory = nullptr;
  g->firstBitmap = nullptr;
}
