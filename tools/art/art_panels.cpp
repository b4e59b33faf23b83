// The two panel backgrounds and the animation frames. The idle widgets of
// the unit panel are copied from the glyph sheet, and the animation place of
// the status panel from frame 0, so whatever the program later copies over
// them lines up exactly.
#include <cmath>

#include "art_canvas.h"

namespace {

// A frame's shades, all of one role.
FrameStyle FrameOf(ColourRole role, const uint32_t shades[7]) {
  // Entries 1 to 6 fill the style's fields in order after the role's own ink, so the shade arrays
  // must keep the field order of FrameStyle.
  auto s = [&](int k) { return Shade(role, shades[k]); };
  return FrameStyle{RoleInk(role), s(1), s(2), s(3), s(4), s(5), s(6)};
}
const uint32_t kUnitShades[7] = {Rgb(62, 62, 64), Grey(37), Grey(34), Grey(26), Grey(57), Grey(65), Grey(8)};
const uint32_t kStatusShades[7] = {Rgb(63, 63, 65), Grey(28), Grey(21), Grey(13), Grey(50), Grey(58), Grey(5)};

void TitleMarker(Canvas& c, int x, int y) { c.Fill(x, y, 3, 3, RoleInk(RoleTitleMark)); }

// The name in logo capitals: body, a darker lower edge and an outline.
void PaintLogo(Canvas& c, int x, int y, int letterWidth, int h, const int gaps[6], Ink body, Ink shade,
               Ink outline) {
  // The mask covers the whole canvas, so the edge and outline tests below can look at neighbouring
  // pixels in canvas coordinates and across letters.
  std::vector<uint8_t> m(size_t(c.width) * c.height, 0);
  LogoMask(m, c.width, x, y, letterWidth, h, 3, gaps);
  // Anything outside the canvas counts as empty, which lets the neighbour tests run at the borders
  // without checks of their own.
  auto in = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < c.width && j < c.height && m[size_t(j) * c.width + i];
  };
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i) {
      if (in(i, j)) {
        // A letter pixel with nothing directly below it takes the shade; the others take the body
        // colour.
        c.Set(i, j, in(i, j + 1) || shade == body ? body : shade);
      } else if (outline != body) {
        // All eight neighbours count, so the outline also closes around diagonal corners. The test
        // reads the mask and not the canvas, so outline pixels already drawn cannot spread.
        bool near = false;
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) near = near || in(i + di, j + dj);
        if (near) c.Set(i, j, outline);
      }
    }
}

// Logo rule and logo: what block 1 shows from x 22 to 219 over y 23..38.
void PaintLogoLayer(Canvas& c) {
  const Ink rule = RoleInk(RoleLogoRule), ruleEdge = Shade(RoleLogoRule, Grey(49));
  c.Fill(22, 36, 198, 1, ruleEdge);
  c.Fill(22, 37, 198, 1, rule);
  c.Fill(22, 38, 198, 1, ruleEdge);
  // Seven letters of 12 and gaps adding up to 16 make 100 columns, x 24 to 123, which ends before
  // the subtitles at x 128.
  const int gaps[6] = {3, 2, 3, 2, 3, 3};
  PaintLogo(c, 24, 24, 12, 13, gaps, RoleInk(RoleLogo), Shade(RoleLogo, Grey(168)), Shade(RoleLogo, Grey(70)));
}

}  // namespace

// Paints the logo layer at its panel position and cuts out the square that the animation occupies,
// so the logo pixels in a frame match those of the panel. The cut-out's origin must stay equal to
// the place where PaintStatusPanel puts frame 0.
Canvas LogoUnderAnimation() {
  Canvas whole(232, 60);
  PaintLogoLayer(whole);
  Canvas part(42, 42);
  part.Blit(whole, 8, 9, 42, 42, 0, 0);
  return part;
}

// Frame 0 is the bare ring; frames 1 to 18 add two opposite marks turned by (f - 1) * 10 degrees.
// Frame 18 stands at 170 degrees, and ten more would look like frame 1 again, so half a turn is a
// full cycle.
Canvas AnimationFrame(int f) {
  Canvas c(42, 42);
  const double cx = 21.0, cy = 21.0;
  for (int j = 0; j < 42; ++j)
    for (int i = 0; i < 42; ++i) {
      // Rounds the coverage to a multiple of four, which limits the number of mixed colours: 5
      // becomes 4, 6 becomes 8, and 1 disappears.
      int cov = (RingCoverage(i, j, cx, cy, 12.0, 20.0) + 2) / 4 * 4;
      if (!cov) continue;
      // The ring's rims catch the light from the upper left.
      double dx = i + 0.5 - cx, dy = j + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      // The cosine between the pixel's direction from the centre and the light: 1 at the upper
      // left, -1 at the lower right.
      double light = (-0.6 * dx - 0.8 * dy) / d;
      const Ink bright = Shade(RoleRing, Grey(74)), dark = Shade(RoleRing, Grey(38));
      Ink col = RoleInk(RoleRing);
      if (d > 19.0) col = light > 0.3 ? bright : light < -0.3 ? dark : col;
      // The inner rim faces the centre, so its bright and dark sides are the reverse of the outer
      // rim's.
      if (d < 13.0) col = light < -0.3 ? bright : light > 0.3 ? dark : col;
      c.Set(i, j, Mix(kBlack, col, cov, kSamples));
    }
  if (f > 0) {
    double a = (f - 1) * 10.0;
    for (int side = 0; side < 2; ++side) {
      double t = (a + 180.0 * side) * 3.14159265358979323846 / 180.0;
      // Angles run clockwise from twelve o'clock: 90 degrees puts the mark at (38, 21).
      double sx = cx + 17.0 * std::sin(t), sy = cy - 17.0 * std::cos(t);
      for (int j = 0; j < 42; ++j)
        for (int i = 0; i < 42; ++i) {
          int cov = (SquareCoverage(i, j, sx, sy, 6.0, a) + 2) / 4 * 4;
          if (cov) c.Blend(i, j, RoleInk(RoleRingMark), cov, kSamples);
        }
    }
  }
  Canvas logo = LogoUnderAnimation();
  // The logo goes on last so that the ring passes behind it. Black counts as transparent here.
  for (size_t k = 0; k < logo.px.size(); ++k)
    if (logo.px[k] != kBlack) c.px[k] = logo.px[k];
  return c;
}

Canvas PaintAnimation() {
  // Nineteen frames of 42 rows give 798; the two columns right of the frames stay unpainted.
  Canvas c(44, 798);
  for (int f = 0; f < 19; ++f) c.Blit(AnimationFrame(f), 0, 0, 42, 42, 0, 42 * f);
  return c;
}

Canvas PaintStatusPanel() {
  Canvas c(232, 700);
  // Each block ends one row before the next begins, as 100 + 149 = 249 does before 250.
  const int tops[5] = {0, 100, 250, 400, 550}, heights[5] = {99, 149, 149, 149, 149};
  const FrameStyle frame = FrameOf(RoleStatusFrame, kStatusShades);
  for (int b = 0; b < 5; ++b) DrawFrame(c, 0, tops[b], 232, heights[b], frame);

  // Block 1: the slot of the small buttons, logo, subtitle, driver line,
  // progress row and the well of the transport buttons.
  c.Fill(76, 0, 146, 14, Shade(RoleButtonSlot, Grey(10)));
  c.Fill(76, 13, 146, 1, RoleInk(RoleButtonSlot));
  PaintLogoLayer(c);
  const Ink caption = RoleInk(RolePanelCaption);
  DrawSubtitle(c, "STATUS DISPLAY", 128, 23, caption);
  DrawSubtitle(c, "FOR KELTRA", 128, 30, caption);
  // Must follow the logo layer it overlaps; the frame carries its own copy of those logo pixels,
  // so the name stays whole.
  c.Blit(AnimationFrame(0), 0, 0, 42, 42, 8, 9);
  DrawCaption(c, "DRIVER:", 57, 43, caption);
  const GlyphRows percent = {"##..#", "##.#.", "..#..", ".#.##", "#..##"};
  DrawGlyph(c, percent, 31, 65, RoleInk(RoleProgressCaption), RoleInk(RoleProgressCaption));
  const Ink idle = RoleInk(RoleIdle);
  for (int x = 39; x <= 197; x += 2) c.Fill(x, 65, 1, 5, idle);
  c.Fill(199, 65, 19, 5, idle);
  const int well[16] = {49, 62, 85, 72, 64, 58, 52, 47, 15, 13, 12, 11, 10, 10, 9, 9};
  for (int j = 0; j < 16; ++j)
    for (int x = 13; x <= 217; ++x) {
      bool seam = (x - 13) * 2 % 15 == 14;  // every 7 to 8 pixels
      int v = well[j] + (seam ? (j < 8 ? -9 : 5) : 0);
      c.Set(x, 75 + j, Shade(RoleButtonWell, Grey(v)));
    }

  // Block 2: the five fields of the player's status.
  TitleMarker(c, 9, 110);
  int end = DrawCaption(c, "KELTRA STATUS", 15, 109, caption);
  // Setting the lowest bit makes the hatch start on an odd column. The title ends at 106, so the
  // hatch starts at 109; on the unit panel an end of 133 gives 136, raised to 137.
  DrawHatch(c, (end + 3) | 1, 219, 109);
  const char* labels[5][2] = {{"ELAPSED TIME", ""}, {"CLOCK COUNT", ""}, {"TIMER CYCLE", "(BPM)"},
                              {"LOOP COUNT", ""},   {"FM/SSG/PCM", "GENERATOR"}};
  for (int k = 0; k < 5; ++k) {
    int y = 125 + 23 * k;
    c.Fill(12, y, 4, 17, RoleInk(RoleFieldBar));
    DrawCaption(c, labels[k][0], 20, y, RoleInk(RoleFieldLabel));
    DrawCaption(c, labels[k][1], 20, y + 7, RoleInk(RoleFieldLabel));
  }

  // Blocks 3 to 5: title marks and the watermark.
  const int gaps[6] = {4, 4, 3, 4, 3, 4};
  for (int b = 2; b < 5; ++b) {
    int t = tops[b];
    TitleMarker(c, 9, t + 10);
    DrawHatch(c, 14, 219, t + 9);
    const Ink mark = RoleInk(RoleWatermark);
    // One ink for body, shade and outline turns off the lower edge and the outline in PaintLogo,
    // leaving flat letters.
    PaintLogo(c, 119, t + 126, 11, 12, gaps, mark, mark, mark);
  }
  return c;
}

Canvas PaintUnitPanel() {
  const Canvas glyphs = PaintSmallGlyphs();
  Canvas c(342, 700);
  DrawFrame(c, 0, 0, 342, 700, FrameOf(RoleUnitFrame, kUnitShades));
  const Ink text = RoleInk(RoleText), idle = RoleInk(RoleIdle), dim = RoleInk(RoleIdleGlyph);

  TitleMarker(c, 9, 10);
  int end = DrawCaption(c, "REALTIME KEYBOARD", 14, 9, text);
  DrawHatch(c, (end + 3) | 1, 330, 9);

  // Sixteen rows on a pitch of 35: the last starts at y 544 and its keyboard ends at 575, above
  // the meter title at 583.
  for (int r = 0; r < 16; ++r) {
    const int ox = 9, oy = 19 + 35 * r;
    c.Fill(ox, oy, 2, 32, idle);                                    // kind bar
    // Cell 41 of the first font strip is the lattice; cell n of a strip starts at 7 * n + 1, so
    // these source offsets must follow FontStrip.
    for (int k = 0; k < 3; ++k) c.Blit(glyphs, 7 * 41 + 1, 1, 6, 5, ox + 5 + 7 * k, oy + 6);
    // Cell 10 of the segment strip on its pitch of eight, the first after the ten digits.
    for (int k = 0; k < 2; ++k) c.Blit(glyphs, 8 * 10 + 1, 41, 6, 11, ox + 29 + 7 * k, oy);
    c.Fill(ox + 59, oy, 13, 4, idle);                               // key-on box
    for (int i = 0; i < 64; ++i) c.Fill(ox + 73 + 2 * i, oy, 1, 4, idle);
    const GlyphRows markL = {"#...", "#...", "#...", "####"};
    const GlyphRows markR = {"###.", "#..#", "###.", "#..#"};
    const Ink scale = RoleInk(RolePanScale);
    DrawGlyph(c, markL, ox + 205, oy, scale, scale);
    DrawGlyph(c, markR, ox + 280, oy, scale, scale);
    // Nine ticks eight pixels apart, with the two ends and the centre at j 4 picked out in the
    // mark's colours.
    for (int j = 0; j <= 8; ++j) {
      const Ink tick = j == 0 || j == 8 ? Shade(RolePanMark, Rgb(144, 0, 32))
                       : j == 4         ? RoleInk(RolePanMark)
                                        : Shade(RolePanScale, Grey(128));
      c.Set(ox + 212 + 8 * j, oy, tick);
    }
    c.Fill(ox + 211, oy + 2, 67, 2, idle);                          // pan track
    DrawCaption(c, "KN:", ox + 59, oy + 6, text);
    DrawCaption(c, "TN:", ox + 107, oy + 6, text);
    DrawCaption(c, "VL:", ox + 148, oy + 6, text);
    DrawCaption(c, "DT:", ox + 189, oy + 6, text);
    DrawCaption(c, "M:", ox + 241, oy + 6, text);
    for (int k = 0; k < 5; ++k) c.Blit(glyphs, 7 * 40 + 1, 1, 6, 5, ox + 250 + 7 * k, oy + 6);
    c.Fill(ox + 5, oy + 12, 279, 2, idle);                          // pitch track
    // Copies the octave in the unused colours, which PaintSmallGlyphs places at x 141; moving it
    // there means changing this source too.
    for (int j = 0; j < 8; ++j) c.Blit(glyphs, 141, 76, 34, 17, ox + 5 + 35 * j, oy + 15);
    for (int i = 0; i < 18; ++i)
      for (int j = 0; j < 16; ++j) c.Set(ox + 287 + 2 * i, oy + 1 + 2 * j, dim);
  }

  TitleMarker(c, 9, 584);
  end = DrawCaption(c, "ATTACK LEVEL METER", 15, 583, text);
  DrawHatch(c, (end + 3) | 1, 330, 583);
  const Ink scale = RoleInk(RoleMeterScale);
  c.Fill(11, 593, 1, 63, scale);
  for (int y = 593; y <= 655; y += 2) c.Set(10, y, scale);
  // Column 9 lengthens chosen ticks to the left: the one at 595, then every eighth row from 599.
  for (int y : {595, 599, 607, 615, 623, 631, 639, 647, 655}) c.Set(9, y, scale);
  for (int k = 0; k < 16; ++k) {
    int mx = 14 + 20 * k;
    for (int y = 593; y <= 655; y += 2) c.Fill(mx, y, 18, 1, idle);
    // Knob 0, the idle one, is the first picture of the knob strip.
    c.Blit(glyphs, 1, 56, 19, 18, mx, 658);                          // idle knob
    for (int t = 0; t < 3; ++t) {
      c.Blit(glyphs, 7 * 11 + 1, 33, 5, 5, mx + 1 + 6 * t, 678);      // idle tag
      c.Fill(mx + 1 + 6 * t, 686, 5, 1, dim);
    }
  }
  return c;
}
