// The sprite sheets as device bitmaps, loaded once at start-up and only read
// afterwards.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/palette.h"
#include "gfx/pixel_surface.h"

struct BitmapAsset {
  HBITMAP bitmap;   // in the display's format; null until loaded
  uint8_t* header;  // the decoded block, held only while converting
  int32_t width;
  int32_t height;
  int32_t colourCount;
};

// Where the copies of a sheet come from: the frames' three sheets share one
// device bitmap, so that a frame selects a bitmap once rather than at every
// change of sheet (under Wine a select costs several server round trips).
struct SheetPlace {
  HBITMAP bitmap;   // null if the sheet could not be had
  int x, y;         // the sheet's top-left corner in `bitmap`
  int width, height;  // the sheet's own size, as drawn (zoomed)
};

// Written by LoadButtonImage and LoadAllImages at start-up, before the
// display thread starts; only read afterwards, by the display thread's
// frames and the main thread's buttons and background.
struct SheetImages {
  BitmapAsset UnitPanelImage{};
  BitmapAsset StatusPanelImage{};
  BitmapAsset AnimationImage{};
  HBITMAP LargeDigitsImage = nullptr;
  HBITMAP SmallGlyphsImage = nullptr;
  HBITMAP ButtonImage = nullptr;
  // The decoded pixels of the five compressed sheets (see FrameSheetPixels).
  PixelSheet FramePixels[SheetCount];
  const PixelSheet* FramePixelTable[SheetCount] = {};
  // The frames' sheets side by side in one bitmap, at the display's zoom.
  HBITMAP FrameAtlas = nullptr;
  SheetPlace AtlasPlaces[SheetCount] = {};
};

// Every sheet is enlarged `zoom` times (the display's zoom, 1..4) and takes
// the colours of `palette`.
// Decodes `block`, sheet `sheet`, and fills `asset`; 1 on success, 0 with
// `asset` untouched.
int LoadCompressedImage(HWND window, BitmapAsset* asset, int sheet, const uint8_t* block, uint32_t blockLength,
                        int zoom, const Palette& palette);
// A device bitmap of sheet `sheet` from bitmap resource `resourceId` of
// `module`, or null. With no window the screen's surface decides the format.
HBITMAP LoadResourceBitmap(HWND window, int sheet, int resourceId, HMODULE module, int zoom, const Palette& palette);
// The button sheet (resource 106); runs before the main window exists.
void LoadButtonImage(SheetImages* images, int zoom, const Palette& palette);
// The five compressed sheets, in their start-up order.
void LoadAllImages(SheetImages* images, HWND window, int zoom, const Palette& palette);
// The device bitmap of a sheet (SheetId), or null if it failed to load.
HBITMAP SheetBitmap(const SheetImages& images, int sheet);
SheetPlace SheetPlaceOf(const SheetImages& images, int sheet);
// The pixels of the five compressed sheets, decoded beside their bitmaps so
// that what a copy will draw can be known beforehand (the two panels are
// the background the display's mirror knows the undrawn pixels by); null
// for the button sheet and for one that failed to load.
const PixelSheet* const* FrameSheetPixels(const SheetImages& images);
