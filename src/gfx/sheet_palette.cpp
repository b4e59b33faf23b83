/*
 * Recolours a decoded sheet by rewriting its colour table in place, so it must run before the
 * pixels are converted. Each entry becomes a weighted sum of role colours. RecipeColour returns
 * that sum even where PaintSheetPalette would keep the stored entry.
 */
#include "gfx/sheet_palette.h"

#include "gfx/dib.h"
#include "gfx/sheet_recipes.h"

namespace {

// An entry without terms counts as kept, though Sum would make it black.
bool KeepsClassic(const SheetRecipe& r, const SheetRecipeTerm* terms, const Palette& p) {
  for (int k = 0; k < r.Count; ++k) {
    const ColourRole role = ColourRole(terms[r.First + k].Role);
    if (RoleColour(p, role) != ClassicRoleColour(role)) return false;
  }
  return true;
}

uint32_t Sum(const SheetRecipe& r, const SheetRecipeTerm* terms, const Palette& p) {
  long channel[3] = {0, 0, 0};
  for (int k = 0; k < r.Count; ++k) {
    const SheetRecipeTerm& t = terms[r.First + k];
    const uint32_t c = RoleColour(p, ColourRole(t.Role));
    for (int i = 0; i < 3; ++i) channel[i] += long(c >> (8 * i) & 0xFF) * t.Weight;
  }
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    // Adding half a unit rounds to nearest: 255 at weight 2048 gives 524288 / 4096 = 128.
    long v = (channel[i] + RecipeWeightOne / 2) / RecipeWeightOne;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    out |= uint32_t(v) << (8 * i);
  }
  return out;
}

}  // namespace

bool RecipeColour(int sheet, int entry, const Palette& palette, uint32_t* colour) {
  int count = 0;
  const SheetRecipe* recipes = SheetPaletteRecipes(sheet, &count);
  if (!recipes || entry < 0 || entry >= count) return false;
  *colour = Sum(recipes[entry], SheetRecipeTerms(), palette);
  return true;
}

void PaintSheetPalette(int sheet, uint8_t* dib, size_t size, const Palette& palette) {
  DibInfo info;
  int count = 0;
  const SheetRecipe* recipes = SheetPaletteRecipes(sheet, &count);
  if (!recipes || !ParsePackedDib(dib, size, &info)) return;
  const SheetRecipeTerm* terms = SheetRecipeTerms();
  // The table is found by counting back from the pixels, four bytes an entry, so the header's
  // length doesn't matter.
  const size_t palette0 = info.pixelOffset - 4 * size_t(info.colourCount);
  // Entries beyond the shorter of the two counts stay untouched.
  for (int i = 0; i < count && i < info.colourCount; ++i) {
    if (KeepsClassic(recipes[i], terms, palette)) continue;
    const uint32_t c = Sum(recipes[i], terms, palette);
    uint8_t* entry = dib + palette0 + 4 * size_t(i);  // blue, green, red, 0
    entry[0] = uint8_t(c >> 16), entry[1] = uint8_t(c >> 8), entry[2] = uint8_t(c);
  }
}
