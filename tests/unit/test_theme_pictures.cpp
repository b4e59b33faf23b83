// The display in the built-in themes and in a palette of one's own: each
// theme draws the picture of its gallery, a role changes only the pixels
// made of it, and the window's mirror stays exact whatever the colours.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/theme.h"
#include "gfx/sheet_palette.h"
#include "gfx/sheet_recipes.h"
#include "scripted_run.h"

namespace {

// Hooks that draw every frame through the window's mirror, as the display
// thread does.
RunHooks MirroredHooks(const PixelSheet* sheets) {
  static MirrorSurface mirror;
  RunHooks hooks;
  hooks.frameSurface = [sheets](DisplayRun& display, const Surface& window, int width, int height) {
    return StartFrameMirror(&mirror, sheets, window, width, height, display);
  };
  hooks.frameDone = [] { FlushMirror(&mirror); };
  return hooks;
}

// The picture after `frames` frames of the demo song on 2 units, drawn
// through the window's mirror when `mirrored`, every frame's picture to
// `each` when given.
std::vector<uint32_t> DemoPicture(const Palette& colours, long frames, bool mirrored = false,
                                  const std::function<void(long, const PixelCanvas&)>& each = nullptr) {
  static PixelSheet sheets[SheetCount];
  EXPECT_TRUE(LoadPixelSheets(sheets, colours));
  ScriptedRun run{"demo", "", false, false, {{2, frames, -1}}, &colours};
  RunHooks hooks = mirrored ? MirroredHooks(sheets) : RunHooks();
  std::vector<uint32_t> last;
  hooks.afterFrame = [&](long k, const PixelCanvas& canvas, uint64_t) {
    if (each) each(k, canvas);
    if (k + 1 == frames) last = canvas.pixels;
  };
  std::string error;
  EXPECT_TRUE(RunDisplay(run, sheets, hooks, &error)) << error;
  return last;
}

// An 8-bit RGB or RGBA PNG as 0x00BBGGRR pixels; empty if it cannot be read.
std::vector<uint32_t> ReadPng(const std::string& path, int* width, int* height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  *width = int(image.width), *height = int(image.height);
  std::vector<uint32_t> out(size_t(image.width) * image.height);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t(rgba[4 * i]) | uint32_t(rgba[4 * i + 1]) << 8 | uint32_t(rgba[4 * i + 2]) << 16;
  return out;
}

// docs/themes/NAME.png is `refrender --demo --units 2 --frames 160 --theme NAME`.
TEST(ThemePictures, EachBuiltInThemeDrawsItsGalleryPicture) {
  for (int i = 0; i < BuiltInThemeCount(); ++i) {
    const std::string name = BuiltInThemeName(i);
    SCOPED_TRACE(name);
    Palette colours;
    ASSERT_TRUE(BuiltInTheme(name, &colours));
    int w = 0, h = 0;
    const std::vector<uint32_t> gallery = ReadPng(std::string(ZORVANE_SOURCE_DIR) + "/docs/themes/" + name + ".png", &w, &h);
    ASSERT_EQ(w, WindowWidthFor(2));
    ASSERT_EQ(h, WindowHeight);
    const std::vector<uint32_t> drawn = DemoPicture(colours, 160);
    ASSERT_EQ(drawn.size(), gallery.size());
    size_t wrong = 0, first = 0;
    for (size_t p = 0; p < drawn.size(); ++p)
      if (drawn[p] != gallery[p] && wrong++ == 0) first = p;
    EXPECT_EQ(wrong, 0u) << "first at (" << first % size_t(w) << ", " << first / size_t(w) << ")";
  }
}

// A theme that changes one role changes the pixels made of it, and no other:
// those the frames draw in it take its colour, and a pixel copied from a
// sheet changes only when its palette entry is made of the role.
TEST(ThemePictures, ARoleChangesOnlyThePixelsMadeOfIt) {
  const std::vector<uint32_t> classic = DemoPicture(ClassicPalette(), 160);
  const ColourRole roles[] = {RoleIdle, RoleText, RoleBackground, RoleKindFm, RoleLitFm, RoleLevelSsg,
                              RoleHistoryDot, RoleSegmentLit, RoleUnitFrame, RoleMeterLit};
  constexpr uint32_t Unique = 0x5A3C1E;  // in no sheet, drawn by no role
  for (ColourRole role : roles) {
    SCOPED_TRACE(ColourRoleName(role));
    Palette p = ClassicPalette();
    p.Colours[role] = Unique;
    // The colours the role can leave: its own, and every sheet entry made of it.
    std::set<std::pair<uint32_t, uint32_t>> allowed = {{ClassicRoleColour(role), Unique}};
    for (int sheet = 0; sheet < SheetCount; ++sheet) {
      int count = 0;
      const SheetRecipe* recipes = SheetPaletteRecipes(sheet, &count);
      const SheetRecipeTerm* terms = SheetRecipeTerms();
      uint32_t classicColour = 0, themed = 0;
      for (int e = 0; e < count; ++e)
        for (int k = 0; k < recipes[e].Count; ++k)
          if (terms[recipes[e].First + k].Role == role && RecipeColour(sheet, e, ClassicPalette(), &classicColour) &&
              RecipeColour(sheet, e, p, &themed))
            allowed.insert({classicColour, themed});
    }
    const std::vector<uint32_t> drawn = DemoPicture(p, 160);
    size_t changed = 0, stray = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] == classic[i]) continue;
      ++changed;
      // Recipes give back the painted colour but for rounding: near is enough.
      bool made = drawn[i] == Unique;
      for (const auto& a : allowed)
        if (!made && a.second == drawn[i]) made = true;
      if (!made && stray++ < 3) ADD_FAILURE() << "pixel " << i << " went from " << std::hex << classic[i] << " to " << drawn[i];
    }
    EXPECT_GT(changed, 0u) << "the role shows nowhere in the demo";
    EXPECT_EQ(stray, 0u);
  }
}

// A palette of many more colours than the mirror's table holds: every frame
// drawn through the mirror is the frame drawn straight.
TEST(ThemePictures, TheMirrorStaysExactWithMoreColoursThanItsTable) {
  Palette p;
  for (int r = 0; r < ColourRoleCount; ++r) p.Colours[r] = uint32_t(0x10204 * (r + 3) * 37) & 0xFFFFFF;
  static PixelSheet sheets[SheetCount];
  ASSERT_TRUE(LoadPixelSheets(sheets, p));
  std::set<uint32_t> colours(p.Colours, p.Colours + ColourRoleCount);
  for (const PixelSheet& s : sheets) colours.insert(s.pixels.begin(), s.pixels.end());
  EXPECT_GT(colours.size(), 256u);
  std::vector<uint64_t> straight, mirrored;
  for (bool mirror : {false, true}) {
    ScriptedRun run{"demo", "", false, false, {{4, 400, 250}}, &p};
    RunHooks hooks = mirror ? MirroredHooks(sheets) : RunHooks();
    std::vector<uint64_t>& hashes = mirror ? mirrored : straight;
    hooks.afterFrame = [&](long, const PixelCanvas&, uint64_t hash) { hashes.push_back(hash); };
    std::string error;
    ASSERT_TRUE(RunDisplay(run, sheets, hooks, &error)) << error;
  }
  ASSERT_EQ(straight.size(), mirrored.size());
  size_t firstWrong = straight.size();
  for (size_t k = 0; k < straight.size(); ++k)
    if (straight[k] != mirrored[k]) {
      firstWrong = k;
      break;
    }
  EXPECT_EQ(firstWrong, straight.size()) << "first frame whose picture differs";
}

}  // namespace
