// SmallGlyphsImage: the three font strips, the pan knobs and the octave
// pictures, with the guide dashes under the cells.
#include <cmath>

#include "art_canvas.h"

namespace {

// The last pictures, the octaves, cover rows 76 to 92 and x up to 314, so both sizes leave a small
// margin.
constexpr int kWidth = 320, kHeight = 94;

// The two guide inks alternate by cell, so neighbouring cells can be told apart; the first dash is
// at x 1, like the first cell.
void GuideDashes(Canvas& c, int y, int count, int pitch, int width) {
  for (int k = 0; k < count; ++k) c.Fill(pitch * k + 1, y, width, 1, RoleInk(k & 1 ? RoleGuideAlt : RoleGuide));
}

// In the copies the dash of cell 40 gives way to the lattice, so only the first strip has a dash
// there. PaintUnitPanel takes its dash from that first strip. Cells 40 and 41 use the idle ink for
// body and corners alike.
void FontStrip(Canvas& c, int y, bool copy) {
  for (int code = 0; code < 42; ++code) {
    int shape = copy && code == 40 ? 41 : code;
    const bool dim = code >= 40;
    const Ink idle = RoleInk(RoleIdleGlyph);
    DrawGlyph(c, SmallGlyph(shape), 7 * code + 1, y, dim ? idle : RoleInk(RoleText), dim ? idle : RoleInk(RoleTextEdge));
  }
  GuideDashes(c, y + 6, 42, 7, 6);
}

void TinyStrip(Canvas& c) {
  const int y = 33;
  const Ink text = RoleInk(RoleText), edge = RoleInk(RoleTextEdge);
  // Twenty cells, though the table has twelve shapes: 12 to 14 are plain coloured squares, and 15
  // to 19 repeat the nine.
  for (int k = 0; k < 20; ++k) {
    int x = 7 * k + 1;
    if (k <= 10) DrawGlyph(c, TinyGlyph(k), x, y, text, edge);
    else if (k == 11) DrawGlyph(c, TinyGlyph(11), x, y, edge, edge);
    // The kind marks under the meters: SSG, FM, PCM.
    else if (k == 12) c.Fill(x, y, 5, 5, RoleInk(RoleTagSsg));
    else if (k == 13) c.Fill(x, y, 5, 5, RoleInk(RoleTagFm));
    else if (k == 14) c.Fill(x, y, 5, 5, RoleInk(RoleTagPcm));
    else DrawGlyph(c, TinyGlyph(9), x, y, text, edge);
  }
  GuideDashes(c, 39, 20, 7, 5);
}

// Seven slanted segments: the upper verticals stand one column right of the
// lower ones.
const char* const kSegmentTemplate[11] = {
    "..aaa.", ".f...b", ".f...b", ".f...b", ".f...b", ".gggg.",
    "e...c.", "e...c.", "e...c.", "e...c.", ".ddd..",
};
// Each string names the lit segments by their letters in the template; a one lights b and c.
const char* const kDigitSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                        "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

void SegmentStrip(Canvas& c) {
  for (int k = 0; k < 12; ++k) {
    // The table has ten entries, so the test on k keeps cells 10 and 11 from reading past its end.
    std::string lit = k < 10 ? kDigitSegments[k] : "";
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 6; ++i) {
        char seg = kSegmentTemplate[j][i];
        if (seg == '.') continue;
        // Unlit segments are painted too, in the dim ink, so every cell shows the full figure.
        bool on = lit.find(seg) != std::string::npos;
        c.Set(8 * k + 1 + i, 41 + j, RoleInk(on ? RoleSegmentLit : RoleSegmentDim));
      }
  }
  GuideDashes(c, 53, 12, 8, 6);
}

// Knob k (0..9) at (x, y): ring lit from the upper left, dot for 1..8.
void PaintKnob(Canvas& c, int k, int x, int y) {
  const double cx = 9.5, cy = 9.0;
  // Clock positions of the dot, as degrees clockwise from twelve.
  const double dotAngle[9] = {0, 225, 270, 315, 0, 45, 90, 135, 0};
  for (int j = 0; j < 18; ++j)
    for (int i = 0; i < 19; ++i) {
      int cov = RingCoverage(i, j, cx, cy, 6.5, 9.0);
      cov = (cov + 2) / 4 * 4;
      if (cov == 0) continue;
      double dx = i + 0.5 - cx, dy = j + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      double light = d > 0 ? (-0.6 * dx - 0.8 * dy) / d : 0;  // -1..1
      // Turns light into seven steps: -1 gives 0, 0 gives 3 and 1 gives 6. The idle knob then runs
      // from grey 43 to 61, the others from 120 to 204.
      int step = int(std::floor(light * 3 + 3.5));             // 0..6
      const Ink shade = k == 0 ? Shade(RoleKnobIdle, Grey(43 + 3 * step)) : Shade(RoleKnob, Grey(120 + 14 * step));
      c.Set(x + i, y + j, Mix(kBlack, shade, cov, kSamples));
    }
  if (k >= 1 && k <= 8) {
    double a = dotAngle[k] * 3.14159265358979323846 / 180.0;
    double dx = cx + 4.5 * std::sin(a), dy = cy - 4.5 * std::cos(a);
    for (int j = 0; j < 18; ++j)
      for (int i = 0; i < 19; ++i) {
        // An inner radius of 0 makes the ring a filled disc.
        int cov = RingCoverage(i, j, dx, dy, 0, 1.4);
        cov = (cov + 2) / 4 * 4;
        // Mixes with what is already there, so the dot must be painted after the ring.
        if (cov) c.Set(x + i, y + j, Mix(c.At(x + i, y + j), RoleInk(RoleKnobDot), cov, kSamples));
      }
  }
}

void PaintKnobs(Canvas& c) {
  for (int k = 0; k < 10; ++k) PaintKnob(c, k, 20 * k + 1, 56);
  GuideDashes(c, 74, 10, 20, 19);
}

// Upper parts of the seven white keys, by column of the octave picture.
int UpperWhiteKey(int x) {
  // Column 14 belongs to neither a white nor a black key. It gives -1 here and false in
  // BlackKeyColumn, and so stays a black line between the third and fourth white keys.
  static const int first[7] = {0, 6, 11, 15, 21, 26, 31}, last[7] = {2, 7, 13, 17, 22, 27, 33};
  for (int k = 0; k < 7; ++k)
    if (x >= first[k] && x <= last[k]) return k;
  return -1;
}
bool BlackKeyColumn(int x) {
  for (int b : {3, 8, 18, 23, 28})
    if (x >= b && x <= b + 2) return true;
  return false;
}

// Equal key and lit inks give a plain octave. Otherwise the first three white keys and the black
// key at columns 18 to 20 are lit.
void PaintOctave(Canvas& c, int ox, int oy, Ink key, Ink lit) {
  const Ink black = RoleInk(RoleBlackKey), white = RoleInk(RoleHighlight);
  const Ink shine1 = Shade(RoleBlackKeyShine, Rgb(89, 90, 77)), shine2 = RoleInk(RoleBlackKeyShine);
  const bool hasLit = lit != key;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 34; ++x) {
      Ink col = black;
      // Rows 0 to 9 hold the black keys and the narrow upper parts; below them the white keys are
      // four wide with a black line at every fifth column.
      if (y <= 9) {
        int w = UpperWhiteKey(x);
        if (w >= 0) {
          col = hasLit && w <= 2 ? lit : key;
        } else if (BlackKeyColumn(x)) {
          // Column within the black key, 0 to 2, used to place the shine: x 19 gives 1.
          int left = x - (x >= 28 ? 28 : x >= 23 ? 23 : x >= 18 ? 18 : x >= 8 ? 8 : 3);
          bool litKey = hasLit && x >= 18 && x <= 20;
          const Ink body = litKey ? lit : black;
          const Ink s1 = litKey ? Mix(lit, white, 2, 5) : shine1;
          const Ink s2 = litKey ? Mix(lit, white, 3, 5) : shine2;
          col = body;
          if (left == 0 && y == 7) col = s1;
          if (left == 0 && y == 8) col = s2;
          if (left == 1 && y == 8) col = s1;
        }
      } else if (x % 5 != 4) {
        int j = x / 5;
        col = hasLit && j <= 2 ? lit : key;
        // Darkens both ends of a key's bottom row, which rounds its corners.
        if (y == 16 && (x % 5 == 0 || x % 5 == 3)) col = Mix(col, black, 2, 5);
      }
      c.Set(ox + x, oy + y, col);
    }
}

}  // namespace

Canvas PaintSmallGlyphs() {
  Canvas c(kWidth, kHeight);
  FontStrip(c, 1, false);
  FontStrip(c, 9, true);
  FontStrip(c, 17, true);
  FontStrip(c, 25, true);
  TinyStrip(c);
  SegmentStrip(c);
  PaintKnobs(c);
  const Ink key = RoleInk(RoleKey), alt = RoleInk(RoleKeyAlt), unused = RoleInk(RoleKeyUnused);
  // The octaves sit 35 pixels apart, 34 of picture and one clear column.
  PaintOctave(c, 1, 76, key, key);
  PaintOctave(c, 36, 76, key, RoleInk(RoleLitFm));
  PaintOctave(c, 71, 76, alt, alt);
  PaintOctave(c, 106, 76, alt, RoleInk(RoleLitAltFm));
  PaintOctave(c, 141, 76, unused, unused);
  // The lit keys of the other kinds, in both colourings, at the pitch of the
  // pictures before them: 140 and 175 pixels right of the FM ones.
  PaintOctave(c, 176, 76, key, RoleInk(RoleLitSsg));
  PaintOctave(c, 211, 76, key, RoleInk(RoleLitPcm));
  PaintOctave(c, 246, 76, alt, RoleInk(RoleLitAltSsg));
  PaintOctave(c, 281, 76, alt, RoleInk(RoleLitAltPcm));
  return c;
}
