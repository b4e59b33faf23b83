// What each palette entry of the built-in sheets is made of: the roles of
// the display's palette it was painted with, so that a sheet decoded once
// can take another palette's colours before it is drawn (defined by the
// generated assets/generated/sheet_recipes.cpp, written by tools/sheetgen).
#pragma once
#include <cstdint>

// The role's colour times Weight / 4096.
struct SheetRecipeTerm {
  uint8_t Role;
  uint16_t Weight;
};
constexpr int RecipeWeightOne = 4096;

// One palette entry: Count terms from First on.
struct SheetRecipe {
  uint16_t First;
  uint8_t Count;
};

// The recipes of `sheet`'s palette entries, in palette order, and how many
// entries have one; null (and 0) for any other sheet.
const SheetRecipe* SheetPaletteRecipes(int sheet, int* count);
// Every term, indexed by SheetRecipe::First.
const SheetRecipeTerm* SheetRecipeTerms();
