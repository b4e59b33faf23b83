// ButtonImage: nine faces in three state rows (normal, under the mouse,
// pressed), 16 pixels apart.
#include <algorithm>
#include <cmath>

#include "art_canvas.h"

namespace {

// A face of the left part; bg holds one colour per state row, in the order of the tables below.
struct SmallFace {
  int x, w;
  Ink bg[3];
};

constexpr Ink kGreen[3] = {RoleInk(RoleAboutFace), RoleInk(RoleAboutFaceLit), RoleInk(RoleAboutFacePressed)};
constexpr Ink kBlue[3] = {RoleInk(RoleWindowFace), RoleInk(RoleWindowFaceLit), RoleInk(RoleWindowFacePressed)};
constexpr Ink kRed[3] = {RoleInk(RoleCloseFace), RoleInk(RoleCloseFaceLit), RoleInk(RoleCloseFacePressed)};
// The text faces keep this colour in each state; bevel, ink and glow show the difference instead.
constexpr Ink kFaceDark = RoleInk(RoleButtonFace);

Ink IconColour(int state) { return RoleInk(state == 0 ? RoleButtonInk : RoleButtonInkLit); }

// Face with a one-pixel bevel: raised when idle or lit, sunk when pressed.
void BevelFace(Canvas& c, int x, int y, int w, int h, Ink bg, bool sunk) {
  c.Fill(x, y, w, h, bg);
  // The edges are derived from the face colour, a quarter of the way to the highlight and two
  // fifths of the way to black, so swapping them is enough to make the face look sunk.
  Ink light = Mix(bg, RoleInk(RoleHighlight), 1, 4), dark = Mix(bg, kBlack, 2, 5);
  if (sunk) std::swap(light, dark);
  c.Fill(x, y, w, 1, light);
  c.Fill(x, y, 1, h, light);
  c.Fill(x, y + h - 1, w, 1, dark);
  c.Fill(x + w - 1, y, 1, h, dark);
  // Bit 0 of q picks the right column and bit 1 the bottom row. This comes after the edges, which
  // would otherwise paint over the darker corners.
  for (int q = 0; q < 4; ++q)
    c.Set(q & 1 ? x + w - 1 : x, q & 2 ? y + h - 1 : y, Mix(bg, kBlack, 3, 5));
}

// Anti-aliased icon from a coverage function, in quarter steps.
template <typename Cover>
void PaintIcon(Canvas& c, int x, int y, int w, int h, Ink colour, Cover cover) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Rounds 0..16 to a multiple of 4, so few blended inks reach the palette: 1 becomes 0, 2
      // becomes 4 and 14 becomes 16.
      int cov = (cover(i, j) + 2) / 4 * 4;
      if (cov) c.Blend(x + i, y + j, colour, cov, kSamples);
    }
}

void Wrench(Canvas& c, int x, int y, Ink colour) {
  PaintIcon(c, x, y, 12, 12, colour, [](int i, int j) {
    int n = 0;
    for (int b = 0; b < 4; ++b)
      for (int a = 0; a < 4; ++a) {
        double px = i + (a + 0.5) / 4, py = j + (b + 0.5) / 4;
        // Handle from lower left to the head.
        double t = ((px - 2.5) * 4 + (py - 9.5) * -4) / 32.0;
        // t is the sample's projection on the line from (2.5, 9.5) to (6.5, 5.5), whose squared
        // length is 32. Clamping it gives the handle round ends.
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        double ex = 2.5 + 4 * t - px, ey = 9.5 - 4 * t - py;
        bool handle = ex * ex + ey * ey <= 1.2 * 1.2;
        // Head: a disc with the jaw cut out towards the upper right.
        double hx = px - 7.6, hy = py - 4.4;
        bool disc = hx * hx + hy * hy <= 3.0 * 3.0;
        // The offset from the head's centre turned by 45 degrees: along grows towards the upper
        // right, across runs at right angles to it.
        double along = (hx - hy) * 0.7071, across = (hx + hy) * 0.7071;
        bool jaw = along > -0.6 && std::fabs(across) < 1.1;
        // The jaw is cut from the disc alone, so the slot cannot eat into the handle where the two
        // overlap.
        if (handle || (disc && !jaw)) ++n;
      }
    return n;
  });
}

void PaintSmallFaces(Canvas& c, int s) {
  const int y = 16 * s;
  // The faces join without gaps: each x is the previous x plus its width, ending at 118 + 26 =
  // 144, where the text faces begin.
  const SmallFace faces[5] = {{0, 26, {kGreen[0], kGreen[1], kGreen[2]}},
                              {26, 26, {kBlue[0], kBlue[1], kBlue[2]}},
                              {52, 40, {kRed[0], kRed[1], kRed[2]}},
                              {92, 26, {kBlue[0], kBlue[1], kBlue[2]}},
                              {118, 26, {kBlue[0], kBlue[1], kBlue[2]}}};
  const Ink ink = IconColour(s);
  const int push = s == 2 ? 1 : 0;  // a pressed face shows its icon sunk
  for (int f = 0; f < 5; ++f) BevelFace(c, faces[f].x, y, faces[f].w, 12, faces[f].bg[s], s == 2);
  Wrench(c, 7 + push, y + push, ink);
  c.Fill(26 + 8 + push, y + 8 + push, 10, 2, ink);
  const std::vector<double> a = {68.0, 2.6, 75.0, 9.4}, b = {75.0, 2.6, 68.0, 9.4};
  // The strokes are given in sheet columns but in rows relative to the face, hence 52 + i beside a
  // bare j. Push moves the painted icon and leaves the sampling alone.
  PaintIcon(c, 52 + push, y + push, 40, 12, ink, [&](int i, int j) {
    // The larger coverage counts, not the sum, which could exceed 16 where the two strokes cross.
    return std::max(StrokeCoverage(52 + i, j, a, 1.05), StrokeCoverage(52 + i, j, b, 1.05));
  });
  const GlyphRows left = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};
  const GlyphRows right = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
  DrawGlyph(c, left, 92 + 11 + push, y + 2 + push, ink, ink);
  DrawGlyph(c, right, 118 + 11 + push, y + 2 + push, ink, ink);
  // Small faces are 12 rows high, so this fills the remaining 4 of the 16-row state band.
  c.Fill(0, y + 12, 144, 4, RoleInk(RoleButtonStrip));
}

struct TextFace {
  int x, w;
  const char* word;
  GlyphRows icon;
};

void PaintTextFaces(Canvas& c, int s) {
  const int y = 16 * s;
  const TextFace faces[4] = {
      {144, 53, "PLAY", {"#...", "##..", "###.", "####", "###.", "##..", "#..."}},
      {198, 45, "STOP", {"#######", "#######", "#######", "#######", "#######", "#######", "#######"}},
      {244, 54, "PAUSE", {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##"}},
      {299, 53, "FADE", {"##......", "##......", "##.##...", "##.##...", "##.##.##", "##.##.##", "##.##.##"}},
  };
  const Ink ink = IconColour(s);
  // On the mask, letters and corners are markers to compare with; the final letter colours are
  // chosen when the mask is copied.
  const Ink letters = RoleInk(RoleText), corners = CaptionCorner(letters);
  for (const TextFace& f : faces) {
    BevelFace(c, f.x, y, f.w, 16, kFaceDark, s == 2);
    int iconW = int(f.icon[0].size()), wordW = CaptionWidth(f.word);
    // Centres icon, a 4-pixel gap and word as one group, moved a pixel right when pressed.
    int x0 = f.x + (f.w - (iconW + 4 + wordW)) / 2 + (s == 2 ? 1 : 0);
    int top = y + (s == 2 ? 1 : 0);
    // Letters and icon on a mask first, so the pressed state can glow.
    Canvas layer(c.width, c.height, kBlack);
    const Ink iconMark = ink;
    DrawGlyph(layer, f.icon, x0, top + 4, iconMark, iconMark);
    DrawCaption(layer, f.word, x0 + iconW + 4, top + 5, letters);
    if (s == 2) {
      for (int j = y; j < y + 16; ++j)
        for (int i = f.x + 1; i < f.x + f.w - 1; ++i) {
          // Neighbours at distance 1 add 3 and those at distance 2 add 1, so the sum can reach 4 *
          // 3 + 8 = 20; it is capped at 14 of 36.
          int weight = 0;
          for (int dj = -2; dj <= 2; ++dj)
            for (int di = -2; di <= 2; ++di) {
              int d = std::abs(di) + std::abs(dj);
              // Get is needed here because the pressed row is the last one, and row 47 looks down
              // to row 49, outside the layer.
              const Ink m = d && d <= 2 ? layer.Get(i + di, j + dj) : kBlack;
              if (m == letters || m == iconMark) weight += d == 1 ? 3 : 1;
            }
          if (weight) c.Blend(i, j, RoleInk(RoleButtonGlow), std::min(weight, 14), 36);
        }
    }
    // Runs after the glow, so letters and icon cover it and the half-mixed corners blend with it.
    for (int j = y; j < y + 16; ++j)
      for (int i = f.x; i < f.x + f.w; ++i) {
        const Ink m = layer.At(i, j);
        if (m == iconMark) c.Set(i, j, ink);
        // The idle grey falls over the five letter rows as 123, 107, 91, 75 and 58; the last is
        // 123 - 4 * 65 / 4.
        if (m == letters || m == corners) {
          // Idle letters fade from their top row down to their shade.
          const Ink letter = s == 0 ? Between(RoleInk(RoleButtonTextShade), RoleInk(RoleButtonText),
                                              Grey(123 - (j - top - 5) * 65 / 4))
                                    : RoleInk(RoleButtonTextLit);
          c.Set(i, j, m == letters ? letter : Mix(c.At(i, j), letter, 1, 2));
        }
      }
  }
  // These are the single columns left free between the text faces, such as 144 + 53 = 197.
  for (int x : {197, 243, 298}) c.Fill(x, y, 1, 16, RoleInk(RoleButtonDivider));
}

}  // namespace

Canvas PaintButtons() {
  // The width is the end of the last text face, 299 + 53, and the height is three bands of 16.
  Canvas c(352, 48);
  for (int s = 0; s < 3; ++s) {
    PaintSmallFaces(c, s);
    PaintTextFaces(c, s);
  }
  return c;
}
