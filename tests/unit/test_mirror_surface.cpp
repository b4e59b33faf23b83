// The mirror passes on only drawing that changes a pixel, trimmed to the part
// that changes, drops a held fill or pixel that a later one covers, and never
// trusts a pixel it cannot know.
#include "gfx/mirror_surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "window_stripes.h"

namespace {

constexpr int W = 40, H = 20;

// The inner surface: a pixel canvas that also records what reaches it.
struct Recorder {
  PixelCanvas canvas;
  Surface pixels{};
  std::vector<std::vector<int>> calls;  // {op, args...}: 0 select, 1 copy, 2 fill, 3 pixel, 4 stripes
};
Recorder* Rec(void* ctx) { return static_cast<Recorder*>(ctx); }
int RecSelect(void* ctx, int sheet) {
  Rec(ctx)->calls.push_back({0, sheet});
  return SurfaceSelect(Rec(ctx)->pixels, sheet);
}
void RecCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  Rec(ctx)->calls.push_back({1, x, y, w, h, sx, sy});
  SurfaceCopy(Rec(ctx)->pixels, x, y, w, h, sx, sy);
}
void RecFill(void* ctx, int x, int y, int w, int h, uint32_t c) {
  Rec(ctx)->calls.push_back({2, x, y, w, h, int(c)});
  SurfaceFill(Rec(ctx)->pixels, x, y, w, h, c);
}
void RecPixel(void* ctx, int x, int y, uint32_t c) {
  Rec(ctx)->calls.push_back({3, x, y, int(c)});
  SurfacePixel(Rec(ctx)->pixels, x, y, c);
}
void RecStripes(void* ctx, int x, int y, int w, int h, uint32_t c, uint32_t other, int vertical, int width) {
  Rec(ctx)->calls.push_back({4, x, y, w, h, int(c), int(other), vertical, width});
  SurfaceFillStripes(Rec(ctx)->pixels, x, y, w, h, c, other, vertical, width);
}
void RecStripesAsTheWindow(void* ctx, int x, int y, int w, int h, uint32_t c, uint32_t other, int vertical,
                           int width) {
  Rec(ctx)->calls.push_back({4, x, y, w, h, int(c), int(other), vertical, width});
  StripesAsTheWindowDraws(Rec(ctx)->pixels, x, y, w, h, c, other, vertical, width);
}
const SurfaceOps RecOps = {RecSelect, RecCopy, RecFill, RecPixel, RecStripes, nullptr, nullptr};
const SurfaceOps RecOpsAsTheWindow = {RecSelect, RecCopy, RecFill, RecPixel, RecStripesAsTheWindow, nullptr, nullptr};
const SurfaceOps RecOpsWithoutStripes = {RecSelect, RecCopy, RecFill, RecPixel, nullptr, nullptr, nullptr};

class Mirror : public ::testing::Test {
 protected:
  PixelSheet sheet;  // every pixel its own colour
  const PixelSheet* sheets[SheetCount] = {};
  Recorder inner;
  std::atomic<uint32_t> elsewhere{0};
  MirrorSurface mirror;
  Surface s{};

  void SetUp() override {
    sheet.width = 16, sheet.height = 8;
    for (int i = 0; i < 16 * 8; ++i) sheet.pixels.push_back(0x100000u + uint32_t(i));
    sheets[SheetSmallGlyphs] = &sheet;
    InitCanvas(&inner.canvas, W, H, 0x0A0B0C);
    inner.canvas.sheets[SheetSmallGlyphs] = &sheet;
    inner.pixels = PixelSurface(&inner.canvas);
    InitMirror(&mirror, W, H, sheets, &elsewhere);
    s = MirrorSurfaceOver(&mirror, Surface{&RecOps, &inner});
    SurfaceSelect(s, SheetSmallGlyphs);
  }
  // What reaches the inner surface while `draw` runs, up to the frame's end.
  template <typename Draw>
  std::vector<std::vector<int>> Passed(Draw draw) {
    FlushMirror(&mirror);
    inner.calls.clear();
    draw();
    FlushMirror(&mirror);
    return inner.calls;
  }
  using Calls = std::vector<std::vector<int>>;
};

// The second of two identical calls changes nothing and is dropped; a call
// over pixels partly changed since is trimmed to the box around the change.
TEST_F(Mirror, DropsWhatChangesNothingAndTrimsTheRest) {
  struct Case {
    const char* what;
    void (*first)(const Surface&);
    void (*between)(const Surface&);
    void (*again)(const Surface&);
    Calls want;  // what the repeated call passes on
  } cases[] = {
      {"fill", [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0x303030); }, nullptr,
       [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0x303030); }, {}},
      {"fill, colour's top byte ignored", [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0x303030); }, nullptr,
       [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0xFF303030); }, {}},
      {"fill over two changed pixels", [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0x303030); },
       [](const Surface& t) {
         SurfacePixel(t, 4, 4, 0xFFFFFF);
         SurfacePixel(t, 7, 5, 0xFFFFFF);
       },
       [](const Surface& t) { SurfaceFill(t, 2, 3, 10, 4, 0x303030); }, {{2, 4, 4, 4, 2, 0x303030}}},
      {"pixel", [](const Surface& t) { SurfacePixel(t, 5, 5, 0x808080); }, nullptr,
       [](const Surface& t) { SurfacePixel(t, 5, 5, 0x808080); }, {}},
      {"copy", [](const Surface& t) { SurfaceCopy(t, 10, 2, 6, 5, 3, 1); }, nullptr,
       [](const Surface& t) { SurfaceCopy(t, 10, 2, 6, 5, 3, 1); }, {}},
      {"copy over one changed pixel", [](const Surface& t) { SurfaceCopy(t, 10, 2, 6, 5, 3, 1); },
       [](const Surface& t) { SurfacePixel(t, 12, 4, 0); },
       [](const Surface& t) { SurfaceCopy(t, 10, 2, 6, 5, 3, 1); }, {{1, 12, 4, 1, 1, 5, 3}}},
      {"fill the colour a copy left", [](const Surface& t) { SurfaceCopy(t, 0, 0, 1, 1, 2, 0); }, nullptr,
       [](const Surface& t) { SurfaceFill(t, 0, 0, 1, 1, 0x100002); }, {}},
      {"copy of what fills left", [](const Surface& t) { SurfaceFill(t, 0, 0, 2, 1, 0x100011); },
       [](const Surface& t) { SurfacePixel(t, 1, 0, 0x100012); },
       [](const Surface& t) { SurfaceCopy(t, 0, 0, 2, 1, 1, 1); }, {}},
      {"nothing of it on the target", [](const Surface&) {}, nullptr,
       [](const Surface& t) {
         SurfaceFill(t, W, 0, 5, 5, 1);
         SurfacePixel(t, -1, 3, 1);
         SurfaceFill(t, 3, 3, 0, 5, 1);
       },
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    c.first(s);
    if (c.between) c.between(s);
    FlushMirror(&mirror);
    Calls got = Passed([&] { c.again(s); });
    got.erase(std::remove_if(got.begin(), got.end(), [](const std::vector<int>& v) { return v[0] == 0; }), got.end());
    EXPECT_EQ(got, c.want) << c.what;
    // The same picture as drawing every call would give.
    PixelCanvas plain;
    InitCanvas(&plain, W, H, 0x0A0B0C);
    plain.sheets[SheetSmallGlyphs] = &sheet;
    const Surface p = PixelSurface(&plain);
    SurfaceSelect(p, SheetSmallGlyphs);
    c.first(p);
    if (c.between) c.between(p);
    c.again(p);
    EXPECT_EQ(inner.canvas.pixels, plain.pixels) << c.what;
  }
}

// The mirror indexes a few hundred colours; past that a colour is never
// taken as already shown, and the colours it knows stay known.
TEST_F(Mirror, ColoursPastItsTableAreAlwaysPassedOn) {
  // 16 x 8 of the sheet's colours are indexed already; 400 more overflow it.
  for (uint32_t i = 0; i < 400; ++i) SurfacePixel(s, int(i % W), int(i / W) % H, 0x200000u + i);
  const struct {
    const char* what;
    uint32_t colour;
    bool passed;
  } cases[] = {
      {"an indexed colour drawn again", 0x200000, false},
      {"the last colour indexed", 0x200000 + 100, false},
      {"a colour past the table", 0x200000 + 200, true},
      {"another past it", 0x200000 + 399, true},
  };
  for (const auto& c : cases) {
    const uint32_t i = c.colour - 0x200000u;
    const int x = int(i % W), y = int(i / W) % H;
    EXPECT_EQ(Passed([&] { SurfacePixel(s, x, y, c.colour); }).size(), c.passed ? 1u : 0u) << c.what;
    EXPECT_EQ(Passed([&] { SurfaceFill(s, x, y, 1, 1, c.colour); }).size(), c.passed ? 1u : 0u) << c.what;
    EXPECT_EQ(inner.canvas.pixels[size_t(y) * W + size_t(x)], c.colour) << c.what;
  }
}

// Fills of one colour, each beside the one before across the same rows (or
// columns), go as one call: touching, or one line apart where the line
// between shows one known colour (as stripes when the target offers them).
// The picture stays that of every call drawn.
TEST_F(Mirror, JoinsFillsBesideEachOther) {
  constexpr uint32_t C = 0x808080, G = 0x111111;
  struct Case {
    const char* what;
    bool stripes;  // whether the target offers them
    // Through the mirror (or not), on the target itself, as the window's paint does.
    void (*before)(MirrorSurface*, const Surface&, const Surface&, std::atomic<uint32_t>*);
    void (*draw)(const Surface&);
    Calls want;
  } cases[] = {
      {"level bar lines over a known colour", true,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) { SurfaceFill(t, 0, 0, 7, 4, G); },
       [](const Surface& t) {
         for (int x = 0; x <= 6; x += 2) SurfaceFill(t, x, 0, 1, 4, C);
       },
       {{4, 0, 0, 7, 4, int(C), int(G), 1, 1}}},
      {"meter lines upwards", true,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) { SurfaceFill(t, 0, 0, 5, 7, G); },
       [](const Surface& t) {
         for (int y = 6; y >= 2; y -= 2) SurfaceFill(t, 0, y, 5, 1, C);
       },
       {{4, 0, 2, 5, 5, int(C), int(G), 0, 1}}},
      {"no stripes on the target: line by line", false,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) { SurfaceFill(t, 0, 0, 7, 4, G); },
       [](const Surface& t) {
         for (int x = 0; x <= 4; x += 2) SurfaceFill(t, x, 0, 1, 4, C);
       },
       {{2, 0, 0, 1, 4, int(C)}, {2, 2, 0, 1, 4, int(C)}, {2, 4, 0, 1, 4, int(C)}}},
      {"touching", true, nullptr,
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 2, 4, C);
         SurfaceFill(t, 2, 0, 3, 4, C);
       },
       {{2, 0, 0, 5, 4, int(C)}}},
      {"the line between already of the colour", true,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) { SurfaceFill(t, 1, 0, 1, 4, C); },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, C);
       },
       {{2, 0, 0, 3, 4, int(C)}}},
      {"two colours between", true,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) {
         SurfaceFill(t, 1, 0, 1, 2, G);
         SurfaceFill(t, 1, 2, 1, 2, 0x222222);
       },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, C);
       },
       {{2, 0, 0, 1, 4, int(C)}, {2, 2, 0, 1, 4, int(C)}}},
      {"nothing known between", true, nullptr,
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, C);
       },
       {{2, 0, 0, 1, 4, int(C)}, {2, 2, 0, 1, 4, int(C)}}},
      {"another colour in the run", true,
       [](MirrorSurface*, const Surface& t, const Surface&, std::atomic<uint32_t>*) { SurfaceFill(t, 0, 0, 5, 4, G); },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, 0x303030);
         SurfaceFill(t, 4, 0, 1, 4, C);
       },
       {{2, 0, 0, 1, 4, int(C)}, {2, 2, 0, 1, 4, 0x303030}, {2, 4, 0, 1, 4, int(C)}}},
      {"the background stands where the frames never drew, also once forgotten", true,
       [](MirrorSurface* m, const Surface&, const Surface& target, std::atomic<uint32_t>* elsewhere) {
         elsewhere->fetch_add(1);
         SurfaceFill(target, 0, 0, W, H, G);
         SetMirrorBackground(m, [](const Surface& t, int32_t) { SurfaceFill(t, 0, 0, W, H, G); }, 1);
       },
       [](const Surface& t) {
         for (int x = 0; x <= 4; x += 2) SurfaceFill(t, x, 0, 1, 4, C);
       },
       {{4, 0, 0, 5, 4, int(C), int(G), 1, 1}}},
      {"but not where they drew before it was forgotten", true,
       [](MirrorSurface* m, const Surface& t, const Surface& target, std::atomic<uint32_t>* elsewhere) {
         SurfaceFill(target, 0, 0, W, H, G);
         SetMirrorBackground(m, [](const Surface& p, int32_t) { SurfaceFill(p, 0, 0, W, H, G); }, 1);
         SurfacePixel(t, 1, 2, 0x222222);
         FlushMirror(m);
         elsewhere->fetch_add(1);
       },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, C);
       },
       {{2, 0, 0, 1, 4, int(C)}, {2, 2, 0, 1, 4, int(C)}}},
  };
  for (const Case& c : cases) {
    SetUp();
    PixelCanvas plain;
    InitCanvas(&plain, W, H, 0x0A0B0C);
    const Surface p = PixelSurface(&plain);
    if (!c.stripes) {
      s = MirrorSurfaceOver(&mirror, Surface{&RecOpsWithoutStripes, &inner});
      SurfaceSelect(s, SheetSmallGlyphs);
    }
    if (c.before) {
      c.before(&mirror, s, inner.pixels, &elsewhere);
      c.before(&mirror, p, p, &elsewhere);
    }
    EXPECT_EQ(Passed([&] { c.draw(s); }), c.want) << c.what;
    c.draw(p);
    EXPECT_EQ(inner.canvas.pixels, plain.pixels) << c.what;
  }
}

// Corners where the mirror once went wrong without any picture noticing:
// each case's picture must be that of every call drawn.
TEST_F(Mirror, KeepsThePictureAtTheEdgesOfItsRules) {
  constexpr uint32_t C = 0x808080, G = 0x111111, G2 = 0x222222;
  struct Case {
    const char* what;
    const SurfaceOps* target;
    void (*before)(const Surface&);
    void (*draw)(const Surface&);
  } cases[] = {
      {"a held fill in the steps that a join of two lines spans", &RecOpsAsTheWindow,
       [](const Surface& t) { SurfaceFill(t, 0, 0, 7, 4, G); },
       [](const Surface& t) {
         SurfaceFill(t, 1, 0, 1, 4, G2);
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 1, 4, C);
       }},
      {"a wide fill one line beyond a one-pixel line, over another colour", &RecOps,
       [](const Surface& t) { SurfaceFill(t, 0, 0, 7, 4, G); },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 1, 4, C);
         SurfaceFill(t, 2, 0, 3, 4, C);
       }},
      {"the same, the wide fill first", &RecOps, [](const Surface& t) { SurfaceFill(t, 0, 0, 7, 4, G); },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 3, 4, C);
         SurfaceFill(t, 4, 0, 1, 4, C);
       }},
      {"a first fill, past the colour table, of pixels never drawn", &RecOps,
       [](const Surface& t) {
         for (uint32_t i = 0; i < 300; ++i) SurfacePixel(t, int(i % W), 10 + int(i / W), 0x200000u + i);
       },
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 3, 2, 0x300000);
         SurfacePixel(t, 5, 0, 0x300001);
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    s = MirrorSurfaceOver(&mirror, Surface{c.target, &inner});
    SurfaceSelect(s, SheetSmallGlyphs);
    PixelCanvas plain;
    InitCanvas(&plain, W, H, 0x0A0B0C);
    const Surface p = PixelSurface(&plain);
    c.before(s);
    c.before(p);
    Passed([&] { c.draw(s); });
    c.draw(p);
    EXPECT_EQ(inner.canvas.pixels, plain.pixels) << c.what;
  }
}

// Whatever someone else may have drawn is unknown: after the counter moves,
// the same calls reach the target again, and a new inner surface gets its
// sheet selected before the first copy that reaches it.
// Solid draws are held back until a copy or the frame's end; one that a later
// solid draw covers never reaches the target, and the order of the rest holds.
TEST_F(Mirror, DropsHeldDrawsThatLaterOnesCover) {
  struct Case {
    const char* what;
    void (*draw)(const Surface&);
    Calls want;
  } cases[] = {
      {"a dot erased and drawn again",
       [](const Surface& t) {
         SurfacePixel(t, 5, 5, 0x808080);
         SurfacePixel(t, 5, 5, 0xFFFFFF);
       },
       {{3, 5, 5, 0xFFFFFF}}},
      {"a line cleared, another lit, the first lit again",
       [](const Surface& t) {
         SurfaceFill(t, 2, 0, 1, 4, 0x303030);
         SurfaceFill(t, 6, 0, 1, 4, 0x808080);
         SurfaceFill(t, 0, 0, 6, 4, 0x808080);
       },
       {{2, 0, 0, 7, 4, 0x808080}}},
      {"partly covered: both, in order",
       [](const Surface& t) {
         SurfaceFill(t, 0, 0, 4, 4, 1);
         SurfaceFill(t, 2, 2, 4, 4, 2);
       },
       {{2, 0, 0, 4, 4, 1}, {2, 2, 2, 4, 4, 2}}},
      {"a copy between: what came before it is drawn before it",
       [](const Surface& t) {
         SurfacePixel(t, 1, 1, 9);
         SurfaceCopy(t, 0, 0, 3, 3, 0, 0);
         SurfacePixel(t, 1, 1, 7);
       },
       {{3, 1, 1, 9}, {0, SheetSmallGlyphs}, {1, 0, 0, 3, 3, 0, 0}, {3, 1, 1, 7}}},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Passed([&] { c.draw(s); }), c.want) << c.what;
  }
}

TEST_F(Mirror, ForgetsWhenTheTargetIsDrawnElsewhere) {
  auto draw = [this] {
    SurfaceFill(s, 1, 1, 3, 3, 0x303030);
    SurfacePixel(s, 8, 8, 0xFFFFFF);
    SurfaceCopy(s, 10, 2, 6, 5, 3, 1);
  };
  draw();
  EXPECT_TRUE(Passed(draw).empty());
  elsewhere.fetch_add(1);
  EXPECT_EQ(Passed(draw), (Calls{{2, 1, 1, 3, 3, 0x303030}, {3, 8, 8, 0xFFFFFF}, {0, SheetSmallGlyphs},
                                 {1, 10, 2, 6, 5, 3, 1}}));
  ForgetMirror(&mirror);
  s = MirrorSurfaceOver(&mirror, Surface{&RecOps, &inner});
  SurfaceSelect(s, SheetSmallGlyphs);
  EXPECT_EQ(Passed([&] { SurfaceCopy(s, 10, 2, 6, 5, 3, 1); }), (Calls{{0, SheetSmallGlyphs}, {1, 10, 2, 6, 5, 3, 1}}));
}

// No copy reaches the target, no sheet is selected on it.
TEST_F(Mirror, SelectsOnTheTargetOnlyForACopyItPassesOn) {
  SurfaceCopy(s, 0, 0, 4, 4, 0, 0);
  s = MirrorSurfaceOver(&mirror, Surface{&RecOps, &inner});
  EXPECT_TRUE(Passed([&] {
                SurfaceSelect(s, SheetSmallGlyphs);
                SurfaceCopy(s, 0, 0, 4, 4, 0, 0);
                SurfaceSelect(s, SheetLargeDigits);
                SurfaceFill(s, 20, 0, 2, 2, 7);
              }).size() == 1);
}

// A copy the target could not draw (its sheet could not be selected) leaves
// the mirror as it was; a copy from a sheet whose pixels the mirror was not
// given leaves its pixels unknown.
TEST_F(Mirror, LearnsNothingFromCopiesItCannotForesee) {
  inner.canvas.sheets[SheetSmallGlyphs] = nullptr;  // the target's select fails
  SurfaceCopy(s, 0, 0, 4, 4, 0, 0);
  inner.canvas.sheets[SheetSmallGlyphs] = &sheet;
  s = MirrorSurfaceOver(&mirror, Surface{&RecOps, &inner});
  SurfaceSelect(s, SheetSmallGlyphs);
  EXPECT_EQ(Passed([&] { SurfaceCopy(s, 0, 0, 4, 4, 0, 0); }), (Calls{{0, SheetSmallGlyphs}, {1, 0, 0, 4, 4, 0, 0}}));

  PixelSheet other = sheet;
  inner.canvas.sheets[SheetAnimation] = &other;
  SurfaceFill(s, 20, 0, 6, 5, 0x100000);
  SurfaceSelect(s, SheetAnimation);
  EXPECT_EQ(Passed([&] { SurfaceCopy(s, 20, 0, 1, 1, 0, 0); }), (Calls{{0, SheetAnimation}, {1, 20, 0, 1, 1, 0, 0}}));
  EXPECT_EQ(Passed([&] { SurfaceFill(s, 20, 0, 6, 5, 0x100000); }), (Calls{{2, 20, 0, 1, 1, 0x100000}}));
  // Nor does a copy reaching past the sheet's edge.
  SurfaceSelect(s, SheetSmallGlyphs);
  EXPECT_EQ(Passed([&] { SurfaceCopy(s, 30, 0, 4, 2, 14, 0); }), (Calls{{0, SheetSmallGlyphs}, {1, 30, 0, 4, 2, 14, 0}}));
  EXPECT_EQ(Passed([&] { SurfaceCopy(s, 30, 0, 4, 2, 14, 0); }).size(), 1u);
}

}  // namespace
