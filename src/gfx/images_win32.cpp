#include "gfx/images_win32.h"

#include <algorithm>
#include <vector>

#include "gfx/decoder.h"
#include "gfx/dib.h"
#include "gfx/sheet_palette.h"
#include "gfx/sheets.h"
#include "gfx/surface.h"
#include "gfx/zoom_surface.h"

namespace {

constexpr int ButtonImageResource = 106;

constexpr int AtlasSheets[] = {SheetAnimation, SheetSmallGlyphs, SheetLargeDigits};

// A device bitmap compatible with `dc` holding `pixels`.
HBITMAP BitmapFromPixels(HDC dc, const PixelSheet& pixels) {
  // 0x00BBGGRR to the DIB's blue, green, red byte order.
  std::vector<uint32_t> bits(pixels.pixels.size());
  for (size_t i = 0; i < bits.size(); ++i) {
    const uint32_t c = pixels.pixels[i];
    bits[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = pixels.width;
  bi.bmiHeader.biHeight = -pixels.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, pixels.width, pixels.height);
  if (!bitmap) return nullptr;
  if (!SetDIBits(dc, bitmap, 0, UINT(pixels.height), bits.data(), &bi, DIB_RGB_COLORS)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// The sheet enlarged `zoom` times, as a top-down 32-bit device bitmap:
// the zoomed surface then copies blocks from it 1:1.
HBITMAP ZoomedBitmapFromDib(HDC dc, const uint8_t* dib, size_t size, int zoom) {
  PixelSheet plain, zoomed;
  if (!PixelSheetFromDib(dib, size, &plain)) return nullptr;
  ScalePixelSheet(plain, zoom, &zoomed);
  return BitmapFromPixels(dc, zoomed);
}

// The first of the frames' sheets in a column of its own, the others stacked
// beside it, each at `zoom`. Without it each sheet keeps its own bitmap.
void BuildFrameAtlas(SheetImages* images, HWND window, int zoom) {
  const PixelSheet* const* table = images->FramePixelTable;
  SheetPlace* places = images->AtlasPlaces;
  PixelSheet zoomed[SheetCount];
  int width = 0, height = 0, nextY = 0, column = -1;
  for (int sheet : AtlasSheets) {
    if (!table[sheet]) continue;
    PixelSheet& z = zoomed[sheet];
    ScalePixelSheet(*table[sheet], zoom, &z);
    SheetPlace& at = places[sheet];
    if (column < 0) {
      at = SheetPlace{nullptr, 0, 0, z.width, z.height};
      column = z.width;
    } else {
      at = SheetPlace{nullptr, column, nextY, z.width, z.height};
      nextY += z.height;
    }
    width = std::max(width, at.x + z.width);
    height = std::max(height, at.y + z.height);
  }
  if (width == 0 || height == 0) return;
  PixelSheet atlas;
  atlas.width = width;
  atlas.height = height;
  atlas.pixels.assign(size_t(width) * size_t(height), 0);
  for (int sheet : AtlasSheets) {
    if (!table[sheet]) continue;
    const PixelSheet& z = zoomed[sheet];
    const SheetPlace& at = places[sheet];
    for (int y = 0; y < z.height; ++y)
      std::copy_n(&z.pixels[size_t(y) * size_t(z.width)], z.width,
                  &atlas.pixels[size_t(at.y + y) * size_t(width) + size_t(at.x)]);
  }
  HDC dc = GetDC(window);
  images->FrameAtlas = dc ? BitmapFromPixels(dc, atlas) : nullptr;
  if (dc) ReleaseDC(window, dc);
  if (!images->FrameAtlas) return;
  for (int sheet : AtlasSheets)
    if (table[sheet]) places[sheet].bitmap = images->FrameAtlas;
}

// A device bitmap compatible with `dc` holding the rows of a packed DIB.
// The bitmap is not selected anywhere while its bits are set, as SetDIBits
// requires.
HBITMAP BitmapFromDib(HDC dc, const uint8_t* dib, size_t size, const DibInfo& info, int zoom) {
  if (zoom > 1) return ZoomedBitmapFromDib(dc, dib, size, zoom);
  int rows = info.height < 0 ? -info.height : info.height;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, info.width, rows);
  if (!bitmap) return nullptr;
  if (!SetDIBits(dc, bitmap, 0, UINT(rows), dib + info.pixelOffset,
                 reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// LoadCompressedImage; with `keep`, the same decoded rows also go there as
// plain pixels (left empty if they cannot be read so).
int LoadSheetImage(HWND window, BitmapAsset* asset, int sheet, const uint8_t* block, uint32_t blockLength, int zoom,
                   const Palette& palette, PixelSheet* keep) {
  int error = 0;
  uint32_t size = 0;
  uint8_t* dib = DecodeCompressedImage(block, blockLength, &error, &size);
  if (!dib) return 0;
  PaintSheetPalette(sheet, dib, size, palette);
  DibInfo info;
  if (!ParsePackedDib(dib, size, &info)) {
    ReleaseDecodedImage(dib);
    return 0;
  }
  HDC dc = GetDC(window);
  HBITMAP bitmap = dc ? BitmapFromDib(dc, dib, size, info, zoom) : nullptr;
  if (dc) ReleaseDC(window, dc);
  if (!bitmap) {
    ReleaseDecodedImage(dib);
    return 0;
  }
  asset->colourCount = info.colourCount;
  asset->width = info.width;
  asset->height = info.height;
  asset->bitmap = bitmap;
  asset->header = nullptr;  // released below; never kept past loading
  if (keep && !PixelSheetFromDib(dib, size, keep)) *keep = PixelSheet{};
  ReleaseDecodedImage(dib);
  return 1;
}

}  // namespace

int LoadCompressedImage(HWND window, BitmapAsset* asset, int sheet, const uint8_t* block, uint32_t blockLength,
                        int zoom, const Palette& palette) {
  return LoadSheetImage(window, asset, sheet, block, blockLength, zoom, palette, nullptr);
}

HBITMAP LoadResourceBitmap(HWND window, int sheet, int resourceId, HMODULE module, int zoom, const Palette& palette) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return nullptr;
  const uint8_t* locked = static_cast<const uint8_t*>(LockResource(loaded));
  if (!locked) return nullptr;
  // The resource is read-only: the palette's colours go into a copy.
  std::vector<uint8_t> dib(locked, locked + SizeofResource(module, found));
  DibInfo info;
  if (!ParsePackedDib(dib.data(), dib.size(), &info)) return nullptr;
  PaintSheetPalette(sheet, dib.data(), dib.size(), palette);
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  HBITMAP bitmap = BitmapFromDib(dc, dib.data(), dib.size(), info, zoom);
  ReleaseDC(window, dc);
  return bitmap;
}

void LoadButtonImage(SheetImages* images, int zoom, const Palette& palette) {
  images->ButtonImage =
      LoadResourceBitmap(nullptr, SheetButton, ButtonImageResource, GetModuleHandleA(nullptr), zoom, palette);
}

void LoadAllImages(SheetImages* images, HWND window, int zoom, const Palette& palette) {
  PixelSheet* pixels = images->FramePixels;
  const PixelSheet** table = images->FramePixelTable;
  auto load = [=, &palette](int sheet, BitmapAsset* asset) {
    uint32_t size = 0;
    const uint8_t* block = CompressedSheetBlock(sheet, &size);
    asset->bitmap = nullptr;
    // The pixels of all five too: the frames copy from three, and the two
    // panels are the background the display's mirror knows the undrawn
    // pixels by.
    if (block && LoadSheetImage(window, asset, sheet, block, size, zoom, palette, &pixels[sheet]) &&
        !pixels[sheet].pixels.empty())
      table[sheet] = &pixels[sheet];
  };
  load(SheetUnitPanel, &images->UnitPanelImage);
  load(SheetStatusPanel, &images->StatusPanelImage);
  load(SheetAnimation, &images->AnimationImage);
  // The two font sheets share one record; only their bitmaps are kept.
  BitmapAsset font = {};
  load(SheetLargeDigits, &font);
  images->LargeDigitsImage = font.bitmap;
  load(SheetSmallGlyphs, &font);
  images->SmallGlyphsImage = font.bitmap;
  BuildFrameAtlas(images, window, zoom);
}

const PixelSheet* const* FrameSheetPixels(const SheetImages& images) { return images.FramePixelTable; }

HBITMAP SheetBitmap(const SheetImages& images, int sheet) {
  switch (sheet) {
    case SheetUnitPanel: return images.UnitPanelImage.bitmap;
    case SheetStatusPanel: return images.StatusPanelImage.bitmap;
    case SheetAnimation: return images.AnimationImage.bitmap;
    case SheetLargeDigits: return images.LargeDigitsImage;
    case SheetSmallGlyphs: return images.SmallGlyphsImage;
    case SheetButton: return images.ButtonImage;
    default: return nullptr;
  }
}

SheetPlace SheetPlaceOf(const SheetImages& images, int sheet) {
  if (sheet >= 0 && sheet < SheetCount && images.AtlasPlaces[sheet].bitmap) return images.AtlasPlaces[sheet];
  // Not in the shared bitmap: its own, whole.
  HBITMAP bitmap = SheetBitmap(images, sheet);
  BITMAP info = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SheetPlace{nullptr, 0, 0, 0, 0};
  return SheetPlace{bitmap, 0, 0, int(info.bmWidth), int(info.bmHeight)};
}
