// The surface seam on GDI: draws straight onto a window's device context,
// copying from sheets selected into one memory device context.
#pragma once
#include <windows.h>

#include "gfx/images_win32.h"
#include "gfx/surface.h"

struct GdiSurface {
  HDC window;          // the target, owned by the caller
  const SheetImages* sheets;  // where the copies come from
  HDC memory;          // holds the selected sheet
  HGDIOBJ firstBitmap; // the memory DC's own bitmap, put back before it goes
  bool sheetSelected;  // copies draw only from a sheet actually selected
  HGDIOBJ selectedBitmap;  // what the memory DC holds now, once a sheet is selected
  int sheetX, sheetY, sheetWidth, sheetHeight;  // where the selected sheet lies in it
  HGDIOBJ firstBrush;  // the window DC's brush before the DC brush took its place
  COLORREF brushColour; // the DC brush's colour, once a fill has set it
  HGDIOBJ brush;       // the brush the window DC holds now (ours), null before the first fill
  COLORREF textColour, backColour;      // the window DC's, as stripes last set them
  COLORREF firstText, firstBack;        // CLR_INVALID until stripes change them
};

// Makes the memory DC for `windowDc`, copying from `sheets`; false if it
// cannot be made.
bool OpenGdiSurface(GdiSurface* g, HDC windowDc, const SheetImages* sheets);
Surface GdiSurfaceOf(GdiSurface* g);
// Puts the memory DC's first bitmap back, freeing the selected sheet for
// other device contexts.
void RestoreFirstBitmap(GdiSurface* g);
// Restores the first bitmap and the window DC's brush and deletes the memory
// DC; the window DC stays.
void CloseGdiSurface(GdiSurface* g);
