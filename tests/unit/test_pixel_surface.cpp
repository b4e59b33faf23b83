/*
 * Checks clipped drawing on a small in-memory canvas and the decoding of packed DIBs into pixel
 * sheets. Fixture ties a 6 by 5 sheet to a 10 by 8 canvas and wraps the canvas in a Surface; the
 * drawing tests call through that Surface, then read the canvas's pixels and counters. The DIB
 * tests let Dib() assemble the bytes and compare the decoded result with fixed figures. A copy
 * takes its pixels from the sheet selected before it, so SurfaceSelect has to come first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/dib.h"
#include "gfx/pixel_surface.h"

namespace {

constexpr uint32_t kBackground = 0x0A0B0C;
// The colour carries the position, so a pixel taken from the wrong place shows: (3, 2) gives
// 0x800203. The top bit keeps sheet colours apart from kBackground.
uint32_t Coded(int x, int y) { return 0x800000u | uint32_t(y) << 8 | uint32_t(x); }

struct Fixture {
  PixelSheet sheet;
  PixelCanvas canvas;
  Surface s{};
  // canvas holds the address of sheet, and s is built from the address of canvas, so a Fixture has
  // to stay where it was made.
  Fixture() {
    sheet.width = 6, sheet.height = 5;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) sheet.pixels.push_back(Coded(x, y));
    InitCanvas(&canvas, 10, 8, kBackground);
    canvas.sheets[SheetAnimation] = &sheet;
    s = PixelSurface(&canvas);
  }
  uint32_t At(int x, int y) const { return canvas.pixels[size_t(y * 10 + x)]; }
};

// A blit shows only the part of the block that lies inside both the sheet
// and the canvas; the rest of the canvas stays as it was.
TEST(PixelSurface, CopyClipsToSheetAndCanvas) {
  struct Case {
    // x, y place the block on the canvas; sx, sy are its first pixel in the sheet. With {-2, -1,
    // 4, 4, 0, 0} canvas pixel (0, 0) shows sheet pixel (2, 1). With {-5, 1, 3, 3, 0, 0} the
    // unclipped index is 1 * 10 - 5 = 5, a real pixel of row 0, so a range check on the index
    // alone would not be enough.
    int x, y, w, h, sx, sy;
  } cases[] = {
      {2, 1, 3, 2, 1, 1},    // inside
      {-2, -1, 4, 4, 0, 0},  // off the canvas's top-left
      {8, 6, 6, 5, 0, 0},    // off its bottom-right
      {1, 1, 6, 5, -2, -3},  // source before the sheet
      {0, 0, 9, 9, 3, 2},    // source past the sheet
      {0, 0, 0, 3, 0, 0},    // empty
      {0, 0, 3, -1, 0, 0},
      {-100, -100, 3, 3, 0, 0},
      {-5, 1, 3, 3, 0, 0},  // beside the canvas, across its rows
      {1, 1, 3, 3, 7, 0},   // beside the sheet, across its rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << "," << c.sy);
    Fixture f;
    SurfaceSelect(f.s, SheetAnimation);
    SurfaceCopy(f.s, c.x, c.y, c.w, c.h, c.sx, c.sy);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        int i = x - c.x, j = y - c.y, sx = c.sx + i, sy = c.sy + j;
        // Works out each pixel on its own instead of clipping a rectangle, so the expectation does
        // not share SurfaceCopy's arithmetic.
        bool drawn = i >= 0 && j >= 0 && i < c.w && j < c.h && sx >= 0 && sy >= 0 && sx < 6 && sy < 5;
        ASSERT_EQ(f.At(x, y), drawn ? Coded(sx, sy) : kBackground) << x << "," << y;
      }
  }
}

TEST(PixelSurface, CopyFromAMissingSheetDrawsNothing) {
  // Covers ids outside the table as well as a valid id whose slot the fixture leaves unset.
  for (int sheet : {-1, int(SheetSmallGlyphs), int(SheetCount), 99}) {
    Fixture f;
    SurfaceSelect(f.s, sheet);
    SurfaceCopy(f.s, 0, 0, 5, 5, 0, 0);
    EXPECT_EQ(f.canvas.pixels, std::vector<uint32_t>(80, kBackground)) << sheet;
  }
  Fixture f;  // nothing selected yet
  SurfaceCopy(f.s, 0, 0, 5, 5, 0, 0);
  EXPECT_EQ(f.canvas.pixels, std::vector<uint32_t>(80, kBackground));
}

TEST(PixelSurface, FillAndPixelClipAndCount) {
  Fixture f;
  // Spans x -3..1 and y 6..15, which leaves x 0..1 and y 6..7 on the canvas.
  SurfaceFill(f.s, -3, 6, 5, 10, 0x00FF00);
  SurfaceFill(f.s, 4, 0, 0, 3, 0x0000FF);  // empty
  SurfacePixel(f.s, 9, 0, 0xFF0000);
  SurfacePixel(f.s, 10, 0, 0xFF0000);  // outside
  SurfacePixel(f.s, -1, 3, 0xFF0000);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      uint32_t want = x < 2 && y >= 6 ? 0x00FF00 : x == 9 && y == 0 ? 0xFF0000 : kBackground;
      ASSERT_EQ(f.At(x, y), want) << x << "," << y;
    }
  SurfaceSelect(f.s, SheetAnimation);
  SurfaceCopy(f.s, 0, 0, 1, 1, 0, 0);
  // The counters count calls, not pixels changed: the empty fill and the two pixels outside the
  // canvas are included.
  EXPECT_EQ(f.canvas.fills, 2u);
  EXPECT_EQ(f.canvas.pixelsSet, 3u);
  EXPECT_EQ(f.canvas.selects, 1u);
  EXPECT_EQ(f.canvas.copies, 1u);
}

// A packed DIB: header, palette (blue, green, red, 0), rows.
std::vector<uint8_t> Dib(int w, int h, int bits, uint32_t used, const std::vector<uint32_t>& palette,
                         const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> d(40, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
  };
  // A negative height, meaning top row first, is stored as its two's complement. The rows are
  // appended as given, so callers pad them to a multiple of 4 bytes.
  put32(0, 40), put32(4, uint32_t(w)), put32(8, uint32_t(h));
  d[12] = 1, d[14] = uint8_t(bits);
  put32(32, used);
  for (uint32_t rgb : palette) d.insert(d.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0});
  for (const auto& r : rows) d.insert(d.end(), r.begin(), r.end());
  return d;
}

TEST(PixelSurface, SheetsFromDibs) {
  // Palette entries are blue, green, red; sheet colours are 0x00BBGGRR.
  const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;  // as stored RGB
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    std::vector<uint32_t> want;  // top row first
  } cases[] = {
      {"8-bit, bottom-up, 3 colours used",
       Dib(3, 2, 8, 3, {red, green, blue}, {{2, 2, 2, 0}, {0, 1, 2, 0}}),
       {0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}},
      {"4-bit, colours used 0 means 16, high nibble first",
       Dib(3, 1, 4, 0, std::vector<uint32_t>(16, 0), {{0x0F, 0x30, 0, 0}}),
       {0, 0, 0}},
      {"24-bit, top-down",
       Dib(2, -2, 24, 0, {}, {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}}),
       {0x010203, 0x040506, 0x070809, 0x0A0B0C}},
      {"1-bit",
       Dib(3, 1, 1, 0, {0, 0xFFFFFF}, {{0xA0, 0, 0, 0}}),
       {0xFFFFFF, 0, 0xFFFFFF}},
  };
  // Give the 4-bit palette two distinct entries at 15 and 3.
  cases[1].dib[40 + 4 * 15 + 2] = 0x11;  // red of entry 15
  // The pixel bytes 0x0F, 0x30 read as indices 0, 15 and 3, which gives the three colours set
  // below.
  cases[1].dib[40 + 4 * 3 + 0] = 0x22;   // blue of entry 3
  cases[1].want = {0x000000, 0x000011, 0x220000};
  for (const Case& c : cases) {
    PixelSheet sheet;
    ASSERT_TRUE(PixelSheetFromDib(c.dib.data(), c.dib.size(), &sheet)) << c.what;
    EXPECT_EQ(sheet.pixels, c.want) << c.what;
  }
}

TEST(PixelSurface, MalformedDibsAreRefused) {
  // The valid base, 40 + 3 * 4 + 2 * 4 = 60 bytes. Each case below spoils one thing in it, so a
  // refusal has a single cause.
  std::vector<uint8_t> good = Dib(3, 2, 8, 3, {1, 2, 3}, {{0, 1, 2, 0}, {0, 1, 2, 0}});
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> d = good;
    d[at] = v;
    return d;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
  } cases[] = {
      {"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 39)},
      {"header size below 40", with(0, 12)},
      {"compressed", with(16, 1)},
      {"zero width", with(4, 0)},
      {"more colours than the bit count allows", with(33, 1)},
      {"odd bit count", with(14, 7)},
      {"palette beyond the data", with(32, 200)},
  };
  for (const Case& c : cases) {
    PixelSheet sheet;
    EXPECT_FALSE(PixelSheetFromDib(c.dib.data(), c.dib.size(), &sheet)) << c.what;
  }
}

TEST(Dib, PaletteEntriesAndPixelOffset) {
  // A used count of 0 stands for the full palette of 1, 4 and 8 bit images; 24 and 32 bit ones
  // report no palette even when used is 5.
  struct Case {
    uint32_t used;
    int bits;
    int colours;
  } cases[] = {{0, 8, 256}, {136, 8, 136}, {0, 4, 16}, {0, 1, 2}, {0, 24, 0}, {5, 24, 0}, {0, 32, 0}};
  for (const Case& c : cases) EXPECT_EQ(DibColourCount(c.used, c.bits), c.colours) << c.used << "/" << c.bits;

  // The unit panel's header: 136 entries, rows at byte 584.
  std::vector<uint8_t> unit = Dib(342, 700, 8, 136, std::vector<uint32_t>(136, 0), {});
  // Dib() was given no rows, so the pixel area is added here: 342 bytes a row round up to a stride
  // of 344.
  unit.resize(584 + 344 * 700);
  DibInfo info;
  ASSERT_TRUE(ParsePackedDib(unit.data(), unit.size(), &info));
  EXPECT_EQ(info.pixelOffset, 584u);
  EXPECT_EQ(info.stride, 344u);
  std::vector<uint8_t> digits = Dib(192, 17, 4, 0, std::vector<uint32_t>(16, 0), {});
  digits.resize(digits.size() + 96 * 17);
  ASSERT_TRUE(ParsePackedDib(digits.data(), digits.size(), &info));
  EXPECT_EQ(info.colourCount, 16);
  EXPECT_EQ(info.pixelOffset, 104u);
}

}  // namespace
