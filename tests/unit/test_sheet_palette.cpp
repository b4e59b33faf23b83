// The palette's roles and the sheets' recipes: every palette entry of the
// built-in sheets is made of roles, and painting a sheet in a palette
// changes exactly the entries made of the roles that palette changes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/palette.h"
#include "gfx/decoder.h"
#include "gfx/dib.h"
#include "gfx/sheet_palette.h"
#include "gfx/sheet_recipes.h"
#include "gfx/sheets.h"
#include "gfx/surface.h"
#include "sheet_art.h"

namespace {

std::vector<uint8_t> BuiltInDib(int sheet) {
  uint32_t size = 0;
  if (sheet == SheetButton) {
    const uint8_t* dib = ButtonSheetDib(&size);
    return std::vector<uint8_t>(dib, dib + size);
  }
  const uint8_t* block = CompressedSheetBlock(sheet, &size);
  int error = 0;
  uint32_t decoded = 0;
  uint8_t* dib = DecodeCompressedImage(block, size, &error, &decoded);
  std::vector<uint8_t> out(dib, dib + decoded);
  ReleaseDecodedImage(dib);
  return out;
}

uint32_t Entry(const std::vector<uint8_t>& dib, int i) {
  DibInfo info;
  EXPECT_TRUE(ParsePackedDib(dib.data(), dib.size(), &info));
  const uint8_t* e = dib.data() + info.pixelOffset - 4 * size_t(info.colourCount) + 4 * size_t(i);
  return uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
}

// The palette entries a sheet's pixels use.
std::set<int> UsedEntries(const std::vector<uint8_t>& dib) {
  DibInfo info;
  EXPECT_TRUE(ParsePackedDib(dib.data(), dib.size(), &info));
  std::set<int> used;
  const int rows = info.height < 0 ? -info.height : info.height;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < info.width; ++x) {
      const uint8_t b = dib[info.pixelOffset + size_t(y) * info.stride + size_t(x * info.bitCount / 8)];
      used.insert(info.bitCount == 8 ? b : x & 1 ? b & 15 : b >> 4);
    }
  return used;
}

TEST(Palette, RoleNamesAreUniqueThemeWords) {
  std::set<std::string> seen;
  for (int r = 0; r < ColourRoleCount; ++r) {
    const std::string name = ColourRoleName(r);
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_FALSE(name.empty());
    for (char ch : name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << name;
    EXPECT_EQ(RoleColour(ClassicPalette(), ColourRole(r)), ClassicRoleColour(ColourRole(r))) << name;
  }
  EXPECT_EQ(ColourRoleName(ColourRoleCount), nullptr);
}

// Each entry's recipe, with the classic colours, gives back what was painted,
// but for the rounding on the way and a shade of a slightly other hue (the
// pan scale's dark-red ends, a shade of its red mark): a recipe naming a
// wrong role would be far off.
TEST(SheetPalette, EveryUsedEntryIsMadeOfRolesThatGiveItsColour) {
  for (int sheet = 0; sheet < SheetCount; ++sheet) {
    SCOPED_TRACE(sheet);
    const std::vector<uint8_t> dib = BuiltInDib(sheet);
    int count = 0;
    ASSERT_NE(SheetPaletteRecipes(sheet, &count), nullptr);
    for (int i : UsedEntries(dib)) {
      SCOPED_TRACE(i);
      ASSERT_LT(i, count);
      uint32_t made = 0;
      ASSERT_TRUE(RecipeColour(sheet, i, ClassicPalette(), &made));
      const uint32_t painted = Entry(dib, i);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(int(made >> (8 * ch) & 255), int(painted >> (8 * ch) & 255), 10) << "channel " << ch;
    }
  }
}

// The recipes built in are the ones the artwork paints with now.
TEST(SheetPalette, BuiltInRecipesAreTheArtworksOwn) {
  for (int sheet = 0; sheet < SheetCount; ++sheet) {
    SCOPED_TRACE(sheet);
    const SheetDib art = DrawSheet(sheet);
    int count = 0;
    const SheetRecipe* recipes = SheetPaletteRecipes(sheet, &count);
    const SheetRecipeTerm* terms = SheetRecipeTerms();
    ASSERT_EQ(size_t(count), art.recipes.size());
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(size_t(recipes[i].Count), art.recipes[size_t(i)].size()) << "entry " << i;
      for (int k = 0; k < recipes[i].Count; ++k) {
        const RecipeTerm& t = art.recipes[size_t(i)][size_t(k)];
        EXPECT_EQ(terms[recipes[i].First + k].Role, t.role) << "entry " << i;
        EXPECT_EQ(terms[recipes[i].First + k].Weight, uint16_t(t.weight * RecipeWeightOne + 0.5)) << "entry " << i;
      }
    }
  }
}

TEST(SheetPalette, ClassicLeavesEverySheetAsPaintedToTheBit) {
  for (int sheet = 0; sheet < SheetCount; ++sheet) {
    std::vector<uint8_t> dib = BuiltInDib(sheet);
    const std::vector<uint8_t> painted = dib;
    PaintSheetPalette(sheet, dib.data(), dib.size(), ClassicPalette());
    EXPECT_EQ(dib, painted) << sheet;
  }
}

// Changing one role changes the entries made of it, and no other.
TEST(SheetPalette, OneRoleChangesExactlyTheEntriesMadeOfIt) {
  const ColourRole roles[] = {RoleBackground, RoleText, RoleIdle, RoleLitSsg, RoleTagSsg, RoleUnitFrame,
                              RoleSegmentLit, RoleButtonFace};
  for (ColourRole role : roles) {
    Palette p = ClassicPalette();
    p.Colours[role] = 0x1080F0;
    int changedEntries = 0;
    for (int sheet = 0; sheet < SheetCount; ++sheet) {
      SCOPED_TRACE(testing::Message() << ColourRoleName(role) << " in sheet " << sheet);
      const std::vector<uint8_t> painted = BuiltInDib(sheet);
      std::vector<uint8_t> dib = painted;
      PaintSheetPalette(sheet, dib.data(), dib.size(), p);
      int count = 0;
      const SheetRecipe* recipes = SheetPaletteRecipes(sheet, &count);
      const SheetRecipeTerm* terms = SheetRecipeTerms();
      DibInfo info;
      ASSERT_TRUE(ParsePackedDib(dib.data(), dib.size(), &info));
      for (int i = 0; i < count && i < info.colourCount; ++i) {
        bool uses = false, alone = recipes[i].Count == 1 && terms[recipes[i].First].Weight == RecipeWeightOne;
        for (int k = 0; k < recipes[i].Count; ++k) uses = uses || terms[recipes[i].First + k].Role == role;
        if (!uses) {
          EXPECT_EQ(Entry(dib, i), Entry(painted, i)) << "entry " << i;
          continue;
        }
        ++changedEntries;
        uint32_t made = 0;
        ASSERT_TRUE(RecipeColour(sheet, i, p, &made));
        EXPECT_EQ(Entry(dib, i), made) << "entry " << i;
        if (alone) EXPECT_EQ(Entry(dib, i), 0x1080F0u) << "entry " << i;
      }
      // The pixels outside the palette are the sheet's own.
      EXPECT_EQ(0, std::memcmp(dib.data() + info.pixelOffset, painted.data() + info.pixelOffset,
                               dib.size() - info.pixelOffset));
    }
    EXPECT_GT(changedEntries, 0) << ColourRoleName(role) << " paints nothing";
  }
}

}  // namespace
