// The artwork: the generator, the encoder and the built-in data agree, the
// sheets have their sizes and palettes, and every place the drawing code
// copies from holds the right picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/decoder.h"
#include "gfx/pixel_surface.h"
#include "gfx/sheets.h"
#include "sheet_art.h"

namespace {

// Red goes in the low byte and blue in the third, so Rgb(247, 0, 37) is 0x2500F7. The comparisons
// below are on whole values, so this order must match the pixels that PixelSheetFromDib produces.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr uint32_t Grey(int v) { return Rgb(v, v, v); }
// Takes the largest channel, not a weighted brightness. For a grey it gives back the grey level
// itself, so Grey(229) yields 229 and thresholds below can be read as grey levels.
int Lum(uint32_t c) { return std::max({int(c & 255), int(c >> 8 & 255), int(c >> 16 & 255)}); }

// The artwork has several close reds. The guides of the large digits are (222, 0, 36) and the
// fills of the button sheet (216, 0, 50) and (208, 0, 59), so kRed cannot stand in for those.
constexpr uint32_t kRed = Rgb(247, 0, 37), kBlue = Rgb(17, 163, 232), kOrange = Rgb(235, 154, 40);
constexpr uint32_t kIdle = Grey(48);  // the program's fill for idle widgets (0x303030)

// Draws a sheet on first use and keeps it for the rest of the run, with an empty vector meaning
// not drawn yet. The returned reference stays valid because the array is static. The index is not
// checked and must be below SheetCount.
const std::vector<uint8_t>& Dib(int sheet) {
  static std::vector<uint8_t> dibs[SheetCount];
  if (dibs[sheet].empty()) dibs[sheet] = DrawSheetDib(sheet);
  return dibs[sheet];
}

// Decodes the cached DIB of Dib() once into one colour per pixel. The tests read through this
// cache, so they must treat the sheet as read-only.
const PixelSheet& Pix(int sheet) {
  static PixelSheet sheets[SheetCount];
  if (sheets[sheet].pixels.empty()) {
    const auto& d = Dib(sheet);
    EXPECT_TRUE(PixelSheetFromDib(d.data(), d.size(), &sheets[sheet]));
  }
  return sheets[sheet];
}

// Rows are stored one after another, and y counts from the top of the picture although the DIB
// itself is bottom-up. Neither coordinate is checked, and an x past the width would silently read
// from the next row.
uint32_t At(int sheet, int x, int y) {
  const PixelSheet& s = Pix(sheet);
  return s.pixels[size_t(y) * s.width + x];
}

// True when the w x h blocks at (ax, ay) of sheet a and (bx, by) of sheet b
// are equal pixel for pixel.
bool SameBlock(int a, int ax, int ay, int b, int bx, int by, int w, int h) {
  // Compares colours, not palette indices, so blocks from sheets with different palettes or bit
  // depths can be matched. It stops at the first difference, and a failing caller learns that the
  // blocks differ but not where.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (At(a, ax + i, ay + j) != At(b, bx + i, by + j)) return false;
  return true;
}

// A file that cannot be opened gives an empty vector, not an error. Callers notice through a size
// assertion or a failed comparison with non-empty data.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
  // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
  // 24 does not fit a signed int. The caller must make sure that at + 3 is inside the vector.
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

// Ties the data compiled into the program to the drawing code, byte for byte. After a change to
// the artwork this fails until the built-in blocks are generated again.
TEST(Sheets, BuiltInBlocksDecodeToWhatTheGeneratorDraws) {
  // Relies on the compressed sheets having consecutive numbers from SheetUnitPanel to
  // SheetSmallGlyphs. The button sheet is kept uncompressed and is checked after the loop.
  for (int sheet = SheetUnitPanel; sheet <= SheetSmallGlyphs; ++sheet) {
    SCOPED_TRACE(sheet);
    uint32_t size = 0;
    const uint8_t* block = CompressedSheetBlock(sheet, &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
    int error = 0;
    uint32_t decodedSize = 0;
    uint8_t* out = DecodeCompressedImage(block, size, &error, &decodedSize);
    // This has to stop the test, since the next line builds a vector from the pointer.
    ASSERT_NE(out, nullptr) << "error " << error;
    EXPECT_EQ(std::vector<uint8_t>(out, out + decodedSize), Dib(sheet));
    // The decoded buffer belongs to the caller until it is handed back here. The comparison above
    // works on a copy.
    ReleaseDecodedImage(out);
  }
  uint32_t size = 0;
  // Asking for the button sheet as a compressed block must give null, and its bytes come from
  // ButtonSheetDib instead, ready to compare without decoding.
  EXPECT_EQ(CompressedSheetBlock(SheetButton, &size), nullptr);
  const uint8_t* button = ButtonSheetDib(&size);
  EXPECT_EQ(std::vector<uint8_t>(button, button + size), Dib(SheetButton));
}

// Compares the files in the source tree with what the generator draws now, so a change to the
// drawing code also needs these files written again.
TEST(Sheets, ResourceFilesAreCurrent) {
  const std::string dir = std::string(ZORVANE_SOURCE_DIR) + "/assets/generated/";
  std::vector<uint8_t> bmp = ReadFile(dir + "button_image.bmp");
  // The checks below read the 14-byte file header and then start a range at byte 14, which needs a
  // file longer than that.
  ASSERT_GT(bmp.size(), 14u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  // The pixel offset counts the file header, the 40-byte info header and 256 palette entries of 4
  // bytes: 14 + 40 + 1024 = 1078.
  EXPECT_EQ(Le32(bmp, 10), 14u + 40 + 4 * 256);
  // A .bmp is the packed DIB with a file header in front, so everything from byte 14 on must equal
  // the generated sheet.
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 14, bmp.end()), Dib(SheetButton));
  EXPECT_EQ(ReadFile(dir + "zorvane.ico"), DrawIconFile());
}

TEST(Sheets, SizesPalettesAndDecodedSizes) {
  struct Case {
    int sheet, width, height, bits, colours;
    uint32_t coloursUsedField;
  };
  // The last column is the header's count of colours used. Zero there means the full palette for
  // the bit depth, 256 entries at 8 bits and 16 at 4 bits; the two shorter palettes, 136 and 128,
  // must state their length.
  const Case cases[] = {
      {SheetUnitPanel, 342, 700, 8, 136, 136}, {SheetStatusPanel, 232, 700, 8, 256, 0},
      {SheetAnimation, 44, 798, 8, 128, 128},  {SheetLargeDigits, 192, 17, 4, 16, 0},
      {SheetSmallGlyphs, 320, 94, 8, 256, 0},  {SheetButton, 352, 48, 8, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    const auto& d = Dib(c.sheet);
    EXPECT_EQ(Le32(d, 0), 40u);
    EXPECT_EQ(int32_t(Le32(d, 4)), c.width);
    EXPECT_EQ(int32_t(Le32(d, 8)), c.height);  // positive: bottom-up rows
    EXPECT_EQ(d[12] | d[13] << 8, 1);
    EXPECT_EQ(d[14] | d[15] << 8, c.bits);
    EXPECT_EQ(Le32(d, 16), 0u);  // no compression inside the bitmap
    EXPECT_EQ(Le32(d, 32), c.coloursUsedField);
    // Rows are padded to a multiple of four bytes. The unit panel has 342 * 8 = 2736 bits, which
    // rounds up to 86 words or 344 bytes, two of them padding. The large digits take 192 * 4 = 768
    // bits, exactly 96 bytes.
    size_t stride = (size_t(c.width) * c.bits + 31) / 32 * 4;
    // Header, palette and padded rows must account for the whole size. For the unit panel that is
    // 40 + 544 + 344 * 700 = 241384 bytes.
    EXPECT_EQ(d.size(), 40 + 4 * size_t(c.colours) + stride * c.height);
    for (int i = 0; i < c.colours; ++i) EXPECT_EQ(d[40 + 4 * i + 3], 0) << "palette entry " << i;
  }
  EXPECT_EQ(40 + 4 * 136, 584);  // where the unit panel's rows begin
}

// One expected pixel: the sheet, the position from its top left, the exact colour, and the text
// shown when it does not match.
struct PixelCase {
  int sheet, x, y;
  uint32_t colour;
  const char* what;
};

// The colours are written out here and not taken from the generator. A change that alters the
// drawing code and the built-in data together passes the round-trip test but still fails on these
// pixels.
TEST(Sheets, NamedPixels) {
  // Positions follow the cell grids. Font cell n starts at x = 7n + 1, so 197 is cell 28 and 281
  // is cell 40; segment cell n starts at 8n + 1, so 67 is the third column of cell 8. In the unit
  // panel, sums such as 19 + 35 * 15 + 31 are the row origin, the row pitch times the row, and an
  // offset inside the row.
  const PixelCase cases[] = {
      // Small glyph sheet: the 6x5 font, its guide marks and unused copies.
      {SheetSmallGlyphs, 197, 1, Grey(128), "O corner"},
      {SheetSmallGlyphs, 198, 1, Grey(229), "O top"},
      {SheetSmallGlyphs, 202, 3, Grey(229), "O right side"},
      {SheetSmallGlyphs, 200, 3, 0, "O hole"},
      {SheetSmallGlyphs, 281, 3, Grey(51), "dim dash, middle row"},
      {SheetSmallGlyphs, 281, 1, 0, "dim dash, top row"},
      {SheetSmallGlyphs, 288, 1, Grey(51), "lattice dot"},
      {SheetSmallGlyphs, 289, 1, 0, "lattice gap"},
      {SheetSmallGlyphs, 281, 9, Grey(51), "copy: cell 40 holds the lattice"},
      {SheetSmallGlyphs, 282, 9, 0, "copy: lattice gap"},
      {SheetSmallGlyphs, 1, 7, kRed, "guide under cell 0"},
      {SheetSmallGlyphs, 8, 7, kBlue, "guide under cell 1"},
      {SheetSmallGlyphs, 1, 39, kRed, "guide under the tiny strip"},
      {SheetSmallGlyphs, 1, 53, kRed, "guide under the segments"},
      {SheetSmallGlyphs, 21, 74, kBlue, "guide under knob 1"},
      // Tiny strip.
      {SheetSmallGlyphs, 78, 35, Grey(128), "tiny dash"},
      {SheetSmallGlyphs, 78, 34, 0, "tiny dash, row above"},
      // Segment digits: code 1 lights b and c only.
      {SheetSmallGlyphs, 11, 41, Grey(51), "1: top segment unlit"},
      {SheetSmallGlyphs, 14, 42, Grey(217), "1: upper right lit"},
      {SheetSmallGlyphs, 67, 41, Grey(217), "8: top segment lit"},
      {SheetSmallGlyphs, 83, 41, Grey(51), "blank: top segment unlit"},
      // Octave pictures: keys, black keys and their shine, corners.
      {SheetSmallGlyphs, 2, 78, Grey(198), "picture 0: C upper"},
      {SheetSmallGlyphs, 2, 88, Grey(198), "picture 0: C lower"},
      {SheetSmallGlyphs, 5, 78, 0, "picture 0: black key"},
      {SheetSmallGlyphs, 4, 83, Rgb(89, 90, 77), "black key shine, row 7"},
      {SheetSmallGlyphs, 4, 84, Rgb(106, 106, 91), "black key shine, row 8"},
      {SheetSmallGlyphs, 5, 84, Rgb(89, 90, 77), "black key shine, row 8 second"},
      {SheetSmallGlyphs, 15, 78, 0, "gap between E and F"},
      {SheetSmallGlyphs, 5, 88, 0, "column between lower keys"},
      {SheetSmallGlyphs, 2, 92, Grey(198), "bottom row middle"},
      {SheetSmallGlyphs, 37, 78, Rgb(229, 79, 147), "picture 1: C"},
      {SheetSmallGlyphs, 47, 88, Rgb(229, 79, 147), "picture 1: E lower"},
      {SheetSmallGlyphs, 52, 78, Grey(198), "picture 1: F stays"},
      {SheetSmallGlyphs, 55, 78, Rgb(229, 79, 147), "picture 1: black key after F"},
      {SheetSmallGlyphs, 40, 78, 0, "picture 1: black key after C"},
      {SheetSmallGlyphs, 39, 83, Rgb(89, 90, 77), "picture 1: plain shine"},
      {SheetSmallGlyphs, 72, 78, Rgb(171, 171, 155), "picture 2: beige"},
      {SheetSmallGlyphs, 107, 78, Rgb(128, 255, 95), "picture 3: C"},
      {SheetSmallGlyphs, 125, 78, Rgb(128, 255, 95), "picture 3: black key after F"},
      {SheetSmallGlyphs, 127, 78, Rgb(171, 171, 155), "picture 3: G"},
      {SheetSmallGlyphs, 142, 78, Grey(114), "picture 4: dimmed"},
      // Unit panel.
      {SheetUnitPanel, 0, 0, 0, "rounded corner"},
      {SheetUnitPanel, 170, 0, Rgb(62, 62, 64), "top edge, outer row"},
      {SheetUnitPanel, 170, 5, Grey(37), "top edge, inner row"},
      {SheetUnitPanel, 9, 10, kRed, "title marker"},
      {SheetUnitPanel, 11, 12, kRed, "title marker corner"},
      {SheetUnitPanel, 329, 9, Grey(51), "hatch row 9"},
      {SheetUnitPanel, 330, 10, Grey(114), "hatch row 10"},
      {SheetUnitPanel, 329, 11, Grey(153), "hatch row 11"},
      {SheetUnitPanel, 330, 9, 0, "hatch row 9, even x"},
      {SheetUnitPanel, 9, 19, kIdle, "kind bar"},
      {SheetUnitPanel, 10, 50, kIdle, "kind bar bottom"},
      {SheetUnitPanel, 68, 22, kIdle, "key-on box"},
      {SheetUnitPanel, 82, 19, kIdle, "level bar line 0"},
      {SheetUnitPanel, 83, 19, 0, "between level bar lines"},
      {SheetUnitPanel, 9 + 205, 19, Grey(179), "pan L"},
      {SheetUnitPanel, 9 + 212, 19, Rgb(144, 0, 32), "pan tick 0"},
      {SheetUnitPanel, 9 + 220, 19, Grey(128), "pan tick 1"},
      {SheetUnitPanel, 9 + 244, 19, kRed, "pan tick 4"},
      {SheetUnitPanel, 9 + 276, 19, Rgb(144, 0, 32), "pan tick 8"},
      {SheetUnitPanel, 9 + 211, 21, kIdle, "pan track"},
      {SheetUnitPanel, 14, 31, kIdle, "pitch track"},
      {SheetUnitPanel, 9 + 287, 20, Grey(51), "history dot"},
      {SheetUnitPanel, 9 + 288, 20, 0, "history column of the program"},
      {SheetUnitPanel, 9 + 321, 19 + 35 * 15 + 31, Grey(51), "last history dot"},
      {SheetUnitPanel, 9, 584, kRed, "meter marker"},
      {SheetUnitPanel, 11, 620, Grey(166), "meter scale line"},
      {SheetUnitPanel, 10, 593, Grey(166), "short tick"},
      {SheetUnitPanel, 10, 594, 0, "no tick on odd rows"},
      {SheetUnitPanel, 9, 599, Grey(166), "long tick"},
      {SheetUnitPanel, 9, 597, 0, "short tick only"},
      {SheetUnitPanel, 14, 593, kIdle, "meter line"},
      {SheetUnitPanel, 31, 655, kIdle, "meter line, right end"},
      {SheetUnitPanel, 32, 655, 0, "meter column gap"},
      {SheetUnitPanel, 14, 594, 0, "between meter lines"},
      // Status panel.
      {SheetStatusPanel, 40, 0, Rgb(63, 63, 65), "block 1 top edge"},
      {SheetStatusPanel, 40, 5, Grey(28), "block 1 inner top row"},
      {SheetStatusPanel, 40, 100, Rgb(63, 63, 65), "block 2 top edge"},
      {SheetStatusPanel, 40, 99, 0, "gap between blocks"},
      {SheetStatusPanel, 40, 249, 0, "gap between blocks"},
      {SheetStatusPanel, 210, 36, Grey(49), "logo rule upper"},
      {SheetStatusPanel, 210, 37, Grey(154), "logo rule"},
      {SheetStatusPanel, 210, 38, Grey(49), "logo rule lower"},
      {SheetStatusPanel, 39, 65, kIdle, "first progress dot"},
      {SheetStatusPanel, 40, 65, 0, "between progress dots"},
      {SheetStatusPanel, 197, 69, kIdle, "last progress dot"},
      {SheetStatusPanel, 199, 65, kIdle, "loop lamp left"},
      {SheetStatusPanel, 217, 69, kIdle, "loop lamp right"},
      {SheetStatusPanel, 14, 75, Grey(49), "button well top"},
      {SheetStatusPanel, 14, 77, Grey(85), "button well bright row"},
      {SheetStatusPanel, 14, 82, Grey(47), "button well bottom of the bevel"},
      {SheetStatusPanel, 9, 110, kRed, "block 2 marker"},
      {SheetStatusPanel, 12, 125, Grey(218), "field bar"},
      {SheetStatusPanel, 15, 125 + 23 * 4 + 8, Grey(218), "last field bar"},
      {SheetStatusPanel, 12, 125 + 16, Grey(218), "field bar bottom row, solid"},
      {SheetStatusPanel, 15, 125 + 23 * 4 + 16, Grey(218), "last field bar bottom row"},
      {SheetStatusPanel, 9, 260, kRed, "block 3 marker"},
      {SheetStatusPanel, 9, 410, kRed, "block 4 marker"},
      {SheetStatusPanel, 11, 562, kRed, "block 5 marker"},
      // Large digits: the guide columns and the black tail.
      {SheetLargeDigits, 13, 0, Rgb(222, 0, 36), "guide after 0"},
      {SheetLargeDigits, 139, 16, Rgb(222, 0, 36), "guide after 9"},
      {SheetLargeDigits, 148, 8, Rgb(222, 0, 36), "guide after the colon"},
      {SheetLargeDigits, 159, 8, Rgb(222, 0, 36), "guide after the point"},
      {SheetLargeDigits, 169, 8, Rgb(222, 0, 36), "guide after the slash"},
      {SheetLargeDigits, 154, 14, Grey(255), "decimal point"},
      {SheetLargeDigits, 154, 12, 0, "above the decimal point"},
      {SheetLargeDigits, 154, 16, 0, "below the decimal point"},
  };
  // Uses EXPECT, so one run reports all wrong pixels in the table.
  for (const PixelCase& c : cases) EXPECT_EQ(At(c.sheet, c.x, c.y), c.colour) << c.what;
}

TEST(Sheets, FontStrips) {
  const int S = SheetSmallGlyphs;
  // The cells are 6 x 5 pixels on a pitch of 7, starting at (1, 1).
  for (int code = 0; code < 42; ++code) {
    SCOPED_TRACE(code);
    int lit = 0;
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 6; ++i) {
        uint32_t c = At(S, 7 * code + 1 + i, 1 + j);
        // Cells 40 and 41, the dim dash and the lattice, are drawn in the dim grey 51 alone. The
        // other cells use full 229, with 128 for softened pixels such as the corner of the O.
        if (code >= 40) { EXPECT_TRUE(c == 0 || c == Grey(51)); }
        else { EXPECT_TRUE(c == 0 || c == Grey(229) || c == Grey(128)); }
        // Counts just the full-strength pixels of the cell, 229 or 51. The softened 128 ones are
        // left out, so a cell made of those alone would count as blank.
        lit += c == Grey(229) || c == Grey(51);
      }
    // Cell 10 is the blank, and the other 41 cells must show something.
    EXPECT_EQ(lit > 0, code != 10);
    // The space between cells stays clear, so a copy never takes a neighbour.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(At(S, 7 * code, 1 + j), 0u);
    // The strip is repeated three times, 8 rows apart, with one exception: in the copies cell 40
    // holds the lattice of cell 41 and not the dash.
    for (int y : {9, 17, 25})
      EXPECT_EQ(SameBlock(S, 7 * code + 1, y, S, 7 * (code == 40 ? 41 : code) + 1, 1, 6, 5), true);
  }
  // Plus and minus lie in the four columns the signed number copies.
  for (int code : {11, 12})
    for (int j = 0; j < 5; ++j)
      for (int i = 4; i < 6; ++i) EXPECT_EQ(At(S, 7 * code + 1 + i, 1 + j), 0u);
  // The small o is four rows high.
  int rows = 0;
  // Counts rows that hold at least one pixel, leaving a row at its first hit so that it is counted
  // once.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i)
      if (At(S, 7 * 13 + 1 + i, 1 + j) != 0) {
        ++rows;
        break;
      }
  EXPECT_EQ(rows, 4);

  // Tiny strip: solid squares, the copies of 9.
  const uint32_t squares[3] = {kBlue, kRed, kOrange};
  // Cells 12, 13 and 14 of the tiny strip are filled 5 x 5 squares; the first covers x 85 to 89.
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i) EXPECT_EQ(At(S, 7 * (12 + k) + 1 + i, 33 + j), squares[k]);
  // Cells 15 to 19 repeat the 9, and cell 10 must be empty.
  for (int k = 15; k < 20; ++k) EXPECT_TRUE(SameBlock(S, 7 * k + 1, 33, S, 7 * 9 + 1, 33, 5, 5));
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(S, 7 * 10 + 1 + i, 33 + j), 0u);

  // Segment digits: every digit lights a subset of the one picture, and the
  // blank cells show that picture all unlit.
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    int litCount = 0;
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 6; ++i) {
        // Cell 8 lights all segments, so it serves as the outline. A cell may differ from it in
        // which pixels are 217 or 51, but not in which are black, so drawing one digit over
        // another leaves nothing of the old one behind.
        uint32_t c = At(S, 8 * k + 1 + i, 41 + j), eight = At(S, 8 * 8 + 1 + i, 41 + j);
        EXPECT_EQ(c != 0, eight != 0);
        EXPECT_TRUE(c == 0 || c == Grey(217) || c == Grey(51));
        litCount += c == Grey(217);
      }
    // Cells 0 to 9 light something, while 10 and 11 are the blanks with all segments at 51.
    EXPECT_EQ(litCount > 0, k < 10);
  }
  EXPECT_TRUE(SameBlock(S, 8 * 11 + 1, 41, S, 8 * 10 + 1, 41, 6, 11));
}

// The lit keys of SSG and PCM have pictures of their own (140 and 175 pixels
// right of the FM ones) so that a palette can colour each kind; in the
// display's own colours they are the FM pictures again, so every kind looks
// the same.
TEST(Sheets, EachKindsLitOctavesAreTheFmOnesInTheClassicColours) {
  const int S = SheetSmallGlyphs;
  // Octave picture n starts at x = 35n + 1, so 36 and 106 are pictures 1 and 3. Adding 140 or 175
  // moves four or five pictures on, to 176, 211, 246 and 281, and the last one ends at x 314,
  // inside the 320-pixel sheet.
  for (int fm : {36, 106})
    for (int shift : {140, 175}) EXPECT_TRUE(SameBlock(S, fm, 76, S, fm + shift, 76, 34, 17)) << fm << " + " << shift;
}

TEST(Sheets, PanKnobs) {
  const int S = SheetSmallGlyphs;
  // The centre of a 19 x 18 knob cell. Pixels are measured at their middle, hence the added 0.5 in
  // the distances below.
  const double cx = 9.5, cy = 9.0, pi = 3.14159265358979323846;
  // Clock positions of the dot, knobs 1..8; knobs 0 and 9 have none.
  const double dot[10] = {-1, 7.5, 9, 10.5, 12, 1.5, 3, 4.5, 12, -1};
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const int x0 = 20 * k + 1, y0 = 56;
    // An hour is 30 degrees, clockwise from twelve, and the cosine is subtracted because y grows
    // downwards. Knob 2 at nine o'clock gives 270 degrees and a dot about (5, 9); knob 6 at three
    // gives about (14, 9).
    double a = dot[k] * 30 * pi / 180, dx = cx + 4.5 * std::sin(a), dy = cy - 4.5 * std::cos(a);
    for (int j = 0; j < 18; ++j)
      for (int i = 0; i < 19; ++i) {
        // The distance from the centre sorts pixels into bands: black beyond 9.5, the ring between
        // 7.2 and 8.4, and black inside 6 except near the dot. The zones between the bands are not
        // checked, which leaves room for soft ring edges.
        double r = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
        int v = Lum(At(S, x0 + i, y0 + j));
        if (r > 9.5) { EXPECT_EQ(v, 0); }
        if (r > 7.2 && r < 8.4) { EXPECT_TRUE(k == 0 ? v >= 35 && v <= 65 : v >= 100); }  // the ring
        // The test for a negative position comes first because knobs 0 and 9 have no dot, and dx
        // and dy then mean nothing.
        bool nearDot = dot[k] >= 0 && std::hypot(i + 0.5 - dx, j + 0.5 - dy) < 2.2;
        if (r < 6 && !nearDot) { EXPECT_EQ(v, 0) << i << "," << j; }
      }
    // The pixel under the dot's centre must be nearly white, which a dot at the wrong hour would
    // miss.
    if (dot[k] >= 0) { EXPECT_GE(Lum(At(S, x0 + int(dx), y0 + int(dy))), 200); }
  }
}

TEST(Sheets, LargeDigitStrip) {
  const int L = SheetLargeDigits;
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 192; ++x) {
      // Digits sit on a pitch of 14 with the guide in the last column, so the guides fall at 13,
      // 27 and on to 139. The colon, point and slash have other widths, so their guides are listed
      // singly.
      bool guide = (x < 140 && x % 14 == 13) || x == 148 || x == 159 || x == 169;
      uint32_t c = At(L, x, y);
      if (guide) { EXPECT_EQ(c, Rgb(222, 0, 36)) << x; }
      else { EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF) << "glyphs are grey, x " << x; }
      // From x 170 on the strip must be black.
      if (x >= 170) { EXPECT_EQ(c, 0u); }
    }
  }
  for (int d = 0; d < 10; ++d) {
    // A low bar of more than 12 pure white pixels per digit: it catches an empty or dimmed cell
    // without fixing the shape of the digit.
    int white = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 13; ++x) white += At(L, 14 * d + x, y) == Grey(255);
    EXPECT_GT(white, 12) << d;
  }
  for (int y = 0; y < 17; ++y)
    for (int x = 149; x < 159; ++x)
      if (y < 13 || y > 15) { EXPECT_EQ(At(L, x, y), 0u); }
}

// The background shows each widget exactly as the program draws it idle.
TEST(Sheets, UnitPanelIdleWidgetsAreTheGlyphSheetCells) {
  const int U = SheetUnitPanel, S = SheetSmallGlyphs;
  for (int r = 0; r < 16; ++r) {
    SCOPED_TRACE(r);
    // The 16 rows are 35 pixels apart with their first origin at (9, 19), so row 15 starts at y =
    // 544. The offsets below count from this origin.
    const int ox = 9, oy = 19 + 35 * r;
    // The eight octaves copy the picture at x 141 = 35 * 4 + 1, which is picture 4, the dimmed
    // one.
    for (int j = 0; j < 8; ++j) EXPECT_TRUE(SameBlock(U, ox + 5 + 35 * j, oy + 15, S, 141, 76, 34, 17));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameBlock(U, ox + 5 + 7 * k, oy + 6, S, 7 * 41 + 1, 1, 6, 5));
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(SameBlock(U, ox + 29 + 7 * k, oy, S, 8 * 10 + 1, 41, 6, 11));
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(SameBlock(U, ox + 250 + 7 * k, oy + 6, S, 7 * 40 + 1, 1, 6, 5));
    // Values are blank until drawn.
    for (int x : {76, 123, 164, 205})
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 20; ++i) EXPECT_EQ(At(U, ox + x + i, oy + 6 + j), 0u);
  }
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    // The meter columns have a pitch of 20, the same as the knobs in the glyph sheet. Their idle
    // contents are knob 0 at y 658 and three dashes from tiny cell 11 at y 678.
    const int mx = 14 + 20 * k;
    EXPECT_TRUE(SameBlock(U, mx, 593 + 65, S, 1, 56, 19, 18));
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(SameBlock(U, mx + 1 + 6 * t, 593 + 85, S, 7 * 11 + 1, 33, 5, 5));
  }
}

TEST(Sheets, CaptionsUseTheFontShapes) {
  // "KN:" at the first row: K and N cells, then the colon's two pixels.
  const int U = SheetUnitPanel, S = SheetSmallGlyphs;
  // Letters follow the alphabet from A in cell 14, so K is 24, N is 27 and, for the title below, R
  // is 31.
  EXPECT_TRUE(SameBlock(U, 9 + 59, 25, S, 7 * 24 + 1, 1, 6, 5));
  EXPECT_TRUE(SameBlock(U, 9 + 66, 25, S, 7 * 27 + 1, 1, 6, 5));
  EXPECT_EQ(At(U, 9 + 73, 26), Grey(229));
  EXPECT_EQ(At(U, 9 + 73, 28), Grey(229));
  EXPECT_EQ(At(U, 9 + 73, 27), 0u);
  // Title "REALTIME KEYBOARD" at (14, 9) starts with R.
  EXPECT_TRUE(SameBlock(U, 14, 9, S, 7 * 31 + 1, 1, 6, 5));
}

TEST(Sheets, StatusPanelLogoAndWatermark) {
  const int P = SheetStatusPanel;
  int body = 0;
  // Starts at x 50 because columns 8 to 49 hold the first animation frame, which has logo pixels
  // of its own.
  for (int y = 0; y < 50; ++y)
    for (int x = 50; x < 232; ++x) {
      bool box = x >= 23 && x <= 124 && y >= 23 && y <= 37;
      body += box && At(P, x, y) == Grey(218);
      // The logo's grey 218 may not turn up outside its box in this area, so a shifted logo fails
      // here even if enough pixels remain to pass the count.
      if (At(P, x, y) == Grey(218)) { EXPECT_TRUE(box) << x << "," << y; }
    }
  EXPECT_GT(body, 200);
  // The tops of blocks 3, 4 and 5. The scan starts 16 rows down, below the markers at rows 260,
  // 410 and 562.
  for (int t : {250, 400, 550}) {
    SCOPED_TRACE(t);
    int mark = 0;
    for (int y = t + 16; y < t + 142; ++y)
      for (int x = 7; x < 225; ++x) {
        uint32_t c = At(P, x, y);
        bool box = x >= 119 && x <= 217 && y >= t + 126 && y <= t + 137;
        // The expected value depends on the pixel read: inside the box grey 27 and black both
        // pass, and outside it black alone does. The count after the loop makes sure the watermark
        // is there at all.
        EXPECT_EQ(c, box && c == Grey(27) ? Grey(27) : 0u) << x << "," << y;
        mark += c == Grey(27);
      }
    EXPECT_GT(mark, 200);
    EXPECT_TRUE(SameBlock(P, 0, t, P, 0, 100, 232, 6)) << "same frame as block 2";
  }
}

TEST(Sheets, AnimationFramesContinueThePanelAndTurn) {
  const int A = SheetAnimation, P = SheetStatusPanel;
  // The frame at the top of the animation must match what the panel already shows at (8, 9);
  // otherwise the picture would jump when the animation starts.
  EXPECT_TRUE(SameBlock(P, 8, 9, A, 0, 0, 42, 42)) << "the panel shows frame 0";
  const double c = 21.0, pi = 3.14159265358979323846;
  for (int f = 0; f < 19; ++f) {
    SCOPED_TRACE(f);
    for (int y = 0; y < 42; ++y) {
      for (int x = 0; x < 42; ++x) {
        uint32_t px = At(A, x, 42 * f + y), p0 = At(A, x, y);
        double r = std::hypot(x + 0.5 - c, y + 0.5 - c);
        // Between frames pixels may change just in the ring from radius 11 to 21, and not where
        // frame 0 has the logo's 218. The turning marks use 217, one level lower, so the two can
        // be told apart by exact colour.
        if (r < 11 || r > 21 || p0 == Grey(218)) { EXPECT_EQ(px, p0) << x << "," << y; }
        if (f == 0) { EXPECT_NE(px, Grey(217)); }
      }
      // The sheet is 44 wide but a frame is 42, and the two spare columns stay black.
      EXPECT_EQ(At(A, 42, 42 * f + y), 0u);
      EXPECT_EQ(At(A, 43, 42 * f + y), 0u);
    }
    // Frame 0 is the picture at rest and has no marks to look for.
    if (f == 0) continue;
    // The mark opposite the turning one always lies clear of the logo.
    double a = ((f - 1) * 10 + 180) * pi / 180;
    // Frame f turns its marks to (f - 1) * 10 degrees and the point opposite, at radius 17. Frame
    // 1 gives 180 degrees for the opposite mark, at (21, 38), and frame 10 gives 270, at (4, 21).
    // One more step after frame 18 would be 180 degrees, where the pair coincides with frame 1.
    double mx = c + 17 * std::sin(a), my = c - 17 * std::cos(a);
    EXPECT_EQ(At(A, int(mx), 42 * f + int(my)), Grey(217));
    // Mirrored, it would land on the other mark near three o'clock.
    if (std::fabs(mx - c) > 4 && std::abs(f - 10) > 1) { EXPECT_NE(At(A, int(2 * c - mx), 42 * f + int(my)), Grey(217)) << "clockwise"; }
  }
  EXPECT_EQ(At(A, 20, 42 + 3), Grey(217));       // frame 1 at twelve
  EXPECT_EQ(At(A, 20, 42 + 37), Grey(217));      // and six
  EXPECT_EQ(At(A, 3, 42 * 10 + 20), Grey(217));  // frame 10 at nine
  EXPECT_EQ(At(A, 12, 21), 0u);                  // the hole
  EXPECT_EQ(At(A, 4, 30), Grey(54));             // the ring
}

TEST(Sheets, ButtonFaces) {
  const int B = SheetButton;
  // A button's left edge, width and background in the three rows of the sheet, which are 16 pixels
  // high.
  struct Face {
    int x, w;
    uint32_t bg[3];
  };
  // The first five faces touch one another. The four with words have a one-pixel guide between
  // them, as in 144 + 53 = 197 with the next face at 198, and the last one ends at the sheet's
  // width, 299 + 53 = 352.
  const Face faces[] = {
      {0, 26, {Rgb(27, 65, 51), Rgb(64, 176, 135), Rgb(44, 116, 90)}},
      {26, 26, {Rgb(16, 46, 67), Rgb(38, 117, 183), Rgb(29, 79, 120)}},
      {52, 40, {Rgb(74, 11, 5), Rgb(203, 19, 30), Rgb(132, 16, 16)}},
      {92, 26, {Rgb(16, 46, 67), Rgb(38, 117, 183), Rgb(29, 79, 120)}},
      {118, 26, {Rgb(16, 46, 67), Rgb(38, 117, 183), Rgb(29, 79, 120)}},
      {144, 53, {Grey(18), Grey(18), Grey(18)}},
      {198, 45, {Grey(18), Grey(18), Grey(18)}},
      {244, 54, {Grey(18), Grey(18), Grey(18)}},
      {299, 53, {Grey(18), Grey(18), Grey(18)}},
  };
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const int y = 16 * s;
    for (const Face& f : faces) EXPECT_EQ(At(B, f.x + 3, y + 2), f.bg[s]) << f.x;
    // The first five faces are 12 rows high, and the four rows under them hold a fill colour.
    for (int j = 12; j < 16; ++j)
      for (int x = 0; x < 144; ++x) EXPECT_EQ(At(B, x, y + j), Rgb(216, 0, 50));
    for (int j = 0; j < 16; ++j)
      for (int x : {197, 243, 298}) EXPECT_EQ(At(B, x, y + j), Rgb(208, 0, 59));
    // Icons: the minimise bar; letters: brightest pixel of each word.
    const int push = s == 2;
    // In the third row of faces the icon moves one pixel right and down, so the sample moves from
    // (36, 8) to (37, 9) within the face row. In the first row the bar is the dim grey 84.
    EXPECT_EQ(At(B, 36 + push, y + 8 + push), s == 0 ? Grey(84) : Grey(229));
    for (const Face& f : faces) {
      if (f.x < 144) continue;
      // The words start after the widest icon.
      int brightest = 0;
      bool darkest = false;
      for (int j = 0; j < 16; ++j)
        for (int x = f.x + 16; x < f.x + f.w - 1; ++x) {
          int v = Lum(At(B, x, y + j));
          brightest = std::max(brightest, v);
          darkest = darkest || v == 58;
        }
      // The words peak at 123 in the first row and 228 in the other two. The first row must also
      // contain the exact level 58.
      EXPECT_EQ(brightest, s == 0 ? 123 : 228) << f.x;
      if (s == 0) { EXPECT_TRUE(darkest) << f.x; }
    }
  }
}

TEST(Sheets, IconGroupHasFourTrueColourImages) {
  const std::vector<uint8_t> ico = DrawIconFile();
  // A 6-byte header and four 16-byte directory entries must be present before the fields below are
  // read.
  ASSERT_GE(ico.size(), 6u + 4 * 16);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);
  ASSERT_EQ(ico[4] | ico[5] << 8, 4);
  const int sizes[4] = {96, 48, 32, 16};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(sizes[k]);
    const size_t e = 6 + 16 * k;
    EXPECT_EQ(ico[e], sizes[k]);
    EXPECT_EQ(ico[e + 1], sizes[k]);
    EXPECT_EQ(ico[e + 6] | ico[e + 7] << 8, 32);
    uint32_t bytes = Le32(ico, e + 8), at = Le32(ico, e + 12);
    // Stops the test if an image would run past the end of the file, since the reads below index
    // from its offset.
    ASSERT_LE(size_t(at) + bytes, ico.size());
    const int n = sizes[k];
    const size_t maskStride = (size_t(n) + 31) / 32 * 4;
    // An image is a 40-byte header, 4 bytes per pixel and a one-bit mask with rows padded to 4
    // bytes. For size 16 that is 40 + 1024 + 64 = 1128.
    EXPECT_EQ(bytes, 40 + size_t(n) * n * 4 + maskStride * n);
    EXPECT_EQ(Le32(ico, at), 40u);
    // The height field in an icon covers the colour rows and the mask rows together, hence twice
    // the size.
    EXPECT_EQ(int(Le32(ico, at + 8)), 2 * n);
    EXPECT_EQ(ico[at + 14], 32);
    // Rows are stored bottom-up, so y = 0 is the last colour row, and alpha is the fourth byte of
    // a pixel. For size 16, alpha(0, 0) lies 40 + 15 * 16 * 4 + 3 = 1003 bytes into the image.
    auto alpha = [&](int x, int y) { return ico[at + 40 + (size_t(n - 1 - y) * n + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << "rounded corner";
    EXPECT_EQ(alpha(n / 2, n / 2), 255);
  }
}

}  // namespace
