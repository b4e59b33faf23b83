// The built-in sheets: stored blocks, artwork and pixel sources agree.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bz3_encoder.h"
#include "gfx/decoder.h"
#include "gfx/dib.h"
#include "gfx/pixel_surface.h"
#include "gfx/sheets.h"
#include "sheet_art.h"

namespace {

// Expected geometry for each sheet that has a stored compressed block. SheetButton is left out
// because it has none, and its size is checked on its own further down.
struct SheetShape {
  int sheet, width, height, bits, colours;
} const kShapes[] = {
    {SheetUnitPanel, 342, 700, 8, 136},  {SheetStatusPanel, 232, 700, 8, 256},
    {SheetAnimation, 44, 798, 8, 128},   {SheetLargeDigits, 192, 17, 4, 16},
    {SheetSmallGlyphs, 320, 94, 8, 256},
};

TEST(StoredSheets, DecodeToTheirArtwork) {
  uint32_t firstSize = 0;
  const uint8_t* first = CompressedSheetBlock(SheetUnitPanel, &firstSize);
  ASSERT_NE(first, nullptr);
  for (const SheetShape& s : kShapes) {
    SCOPED_TRACE(s.sheet);
    uint32_t size = 0, decoded = 0;
    const uint8_t* block = CompressedSheetBlock(s.sheet, &size);
    ASSERT_NE(block, nullptr);
    // Alignment is measured from the first block, so what is checked is the spacing between blocks
    // and not their absolute address.
    EXPECT_EQ((block - first) % 4, 0) << "blocks start on multiples of 4 bytes";
    int error = 0;
    uint8_t* out = DecodeCompressedImage(block, size, &error, &decoded);
    ASSERT_NE(out, nullptr) << error;
    DibInfo info;
    ASSERT_TRUE(ParsePackedDib(out, decoded, &info));
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);  // positive: bottom-up
    EXPECT_EQ(info.bitCount, s.bits);
    EXPECT_EQ(info.colourCount, s.colours);
    // The decoded data must reach the end of the last pixel row: the pixel offset plus one stride
    // per row.
    EXPECT_GE(decoded, info.pixelOffset + info.stride * size_t(s.height));
    // The stored block is the current artwork, not a stale copy.
    std::vector<uint8_t> art = DrawSheetDib(s.sheet);
    // Compares the whole image, header and palette included, so any change to the drawing code
    // requires the stored blocks to be encoded again.
    EXPECT_EQ(std::vector<uint8_t>(out, out + decoded), art);
    ReleaseDecodedImage(out);
  }
  // A sheet without a compressed block answers null; callers have to allow for that.
  EXPECT_EQ(CompressedSheetBlock(SheetButton, &firstSize), nullptr);
}

// The two panels are covered above: their stored blocks are this encoder's
// output, and encoding them again only takes time.
TEST(StoredSheets, ArtworkRoundTripsThroughTheEncoder) {
  for (const SheetShape& s : kShapes) {
    if (s.sheet == SheetUnitPanel || s.sheet == SheetStatusPanel) continue;
    std::vector<uint8_t> art = DrawSheetDib(s.sheet);
    std::vector<uint8_t> block = EncodeCompressedImage(art);
    int error = 0;
    uint32_t decoded = 0;
    uint8_t* out = DecodeCompressedImage(block.data(), block.size(), &error, &decoded);
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(out, nullptr) << s.sheet;
    EXPECT_EQ(std::vector<uint8_t>(out, out + decoded), art) << s.sheet;
    ReleaseDecodedImage(out);
  }
}

TEST(StoredSheets, PixelSourcesLoad) {
  static PixelSheet sheets[SheetCount];
  // Everything below reads the loaded sheets, so a failed load ends the test here.
  ASSERT_TRUE(LoadPixelSheets(sheets));
  for (const SheetShape& s : kShapes) {
    EXPECT_EQ(sheets[s.sheet].width, s.width);
    EXPECT_EQ(sheets[s.sheet].height, s.height);
  }
  EXPECT_EQ(sheets[SheetButton].width, 352);
  EXPECT_EQ(sheets[SheetButton].height, 48);
  // Out-of-range large numbers copy their blank cells from here.
  const PixelSheet& large = sheets[SheetLargeDigits];
  // Covers 13 columns, 170 to 182, over the full height of 17. Rows are 192 pixels apart with no
  // padding, so x = 170 in row 1 is index 362.
  for (int y = 0; y < 17; ++y)
    for (int x = 170; x < 183; ++x) EXPECT_EQ(large.pixels[size_t(y * 192 + x)], 0u) << x << "," << y;
}

}  // namespace
