// Glyph tables: the 6x5 and 5x5 font strips, the subtitle capitals and the
// logo letters.
#include <cmath>
#include <cstdlib>

#include "art_canvas.h"

namespace {

// 6x5 cells by code; letters fill all six columns so the 7-pixel pitch
// leaves one clear column between them.
const GlyphRows kSmall[42] = {
    {"+####+", "#...##", "#.##.#", "##...#", "+####+"},  // 0
    {"..##..", ".###..", "..##..", "..##..", ".####."},  // 1
    {"+####+", ".....#", "+####+", "#.....", "######"},  // 2
    {"#####+", ".....#", ".####+", ".....#", "#####+"},  // 3
    {"#....#", "#....#", "+#####", ".....#", ".....#"},  // 4
    {"######", "#.....", "#####+", ".....#", "#####+"},  // 5
    {"+#####", "#.....", "#####+", "#....#", "+####+"},  // 6
    {"######", ".....#", "....#+", "...#+.", "...#.."},  // 7
    {"+####+", "#....#", "+####+", "#....#", "+####+"},  // 8
    {"+####+", "#....#", "+#####", ".....#", "#####+"},  // 9
    {"......", "......", "......", "......", "......"},  // 10 blank
    {"......", ".#....", "###...", ".#....", "......"},  // 11 plus
    {"......", "......", "###...", "......", "......"},  // 12 minus
    {"......", "+##+..", "#..#..", "#..#..", "+##+.."},  // 13 small o
    {"+####+", "#....#", "######", "#....#", "#....#"},  // A
    {"#####+", "#....#", "#####+", "#....#", "#####+"},  // B
    {"+#####", "#.....", "#.....", "#.....", "+#####"},  // C
    {"#####+", "#....#", "#....#", "#....#", "#####+"},  // D
    {"######", "#.....", "#####.", "#.....", "######"},  // E
    {"######", "#.....", "#####.", "#.....", "#....."},  // F
    {"+#####", "#.....", "#..###", "#....#", "+####+"},  // G
    {"#....#", "#....#", "######", "#....#", "#....#"},  // H
    {"######", "..##..", "..##..", "..##..", "######"},  // I
    {".....#", ".....#", ".....#", "#....#", "+####+"},  // J
    {"#...#+", "#..#+.", "####..", "#...#.", "#....#"},  // K
    {"#.....", "#.....", "#.....", "#.....", "######"},  // L
    {"#+..+#", "##++##", "#.##.#", "#....#", "#....#"},  // M
    {"#+...#", "##+..#", "#.#+.#", "#..+##", "#...+#"},  // N
    {"+####+", "#....#", "#....#", "#....#", "+####+"},  // O
    {"#####+", "#....#", "#####+", "#.....", "#....."},  // P
    {"+####+", "#....#", "#..#.#", "#...#+", "+###+#"},  // Q
    {"#####+", "#....#", "#####+", "#...#.", "#....#"},  // R
    {"+#####", "#.....", "+####+", ".....#", "#####+"},  // S
    {"######", "..##..", "..##..", "..##..", "..##.."},  // T
    {"#....#", "#....#", "#....#", "#....#", "+####+"},  // U
    {"#....#", "#....#", "+#..#+", ".#..#.", ".+##+."},  // V
    {"#....#", "#....#", "#.##.#", "##++##", "#+..+#"},  // W
    {"#....#", "+#..#+", ".+##+.", "+#..#+", "#....#"},  // X
    {"#....#", "+#..#+", ".+##+.", "..##..", "..##.."},  // Y
    {"######", "...+#+", "..+#+.", "+#+...", "######"},  // Z
    {"......", "......", "######", "......", "......"},  // 40 dash
    {"#.#.#.", "......", "#.#.#.", "......", "#.#.#."},  // 41 lattice
};

// Caption-only shapes beyond the strip.
const GlyphRows kColon = {"......", "#.....", "......", "#.....", "......"};
// Kept out of kSmall because FontStrip paints a cell for each of that table's 42 codes; these four
// shapes are reached through CaptionShape alone, so they take no cell on the sheet.
const GlyphRows kSlash = {".....#", "....#.", "..##..", ".#....", "#....."};
const GlyphRows kOpen = {"..+#..", ".#+...", ".#....", ".#+...", "..+#.."};
const GlyphRows kClose = {"..#+..", "...+#.", "....#.", "...+#.", "..#+.."};

// TinyStrip draws entries 0 to 10 in the text inks and entry 11 in the edge ink alone. In all
// three glyph tables '#' takes the letter colour, and the '+' of the strip fonts takes the softer
// corner colour that DrawGlyph gets as its last argument.
const GlyphRows kTiny[12] = {
    {"+###+", "#..##", "#.#.#", "##..#", "+###+"},  // 0
    {".##..", "..#..", "..#..", "..#..", ".###."},  // 1
    {"####+", "....#", "+###+", "#....", "#####"},  // 2
    {"####+", "....#", ".###+", "....#", "####+"},  // 3
    {"#...#", "#...#", "+####", "....#", "....#"},  // 4
    {"#####", "#....", "####+", "....#", "####+"},  // 5
    {"+####", "#....", "####+", "#...#", "+###+"},  // 6
    {"#####", "....#", "...#+", "..#+.", "..#.."},  // 7
    {"+###+", "#...#", "+###+", "#...#", "+###+"},  // 8
    {"+###+", "#...#", "+####", "....#", "####+"},  // 9
    {".....", ".....", ".....", ".....", "....."},  // 10 blank
    {".....", ".....", "#####", ".....", "....."},  // 11 dash
};

// Subtitle capitals, 5 x 6.
struct SubGlyph {
  char c;
  GlyphRows rows;
};
// These are exactly the fourteen letters that the two subtitles in PaintStatusPanel use. A new
// letter in those strings needs an entry here first, or DrawSubtitle aborts.
const SubGlyph kSub[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "###..", "#..#.", "#...#", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#..#.", "#...#"}},
    {'S', {".####", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
};

// Finds the shape by arithmetic on the table order: digits start at 0 and capitals at 14, after
// the blank, plus, minus and small o. 'C' gives 14 + 2 = 16. Reordering kSmall would therefore
// change captions as well as the sheet. Lower-case letters have no branch and reach the abort.
const GlyphRows* CaptionShape(char ch) {
  if (ch >= '0' && ch <= '9') return &kSmall[ch - '0'];
  if (ch >= 'A' && ch <= 'Z') return &kSmall[14 + ch - 'A'];
  switch (ch) {
    case ' ': return &kSmall[10];
    case '+': return &kSmall[11];
    case '-': return &kSmall[12];
    case ':': return &kColon;
    case '/': return &kSlash;
    case '(': return &kOpen;
    case ')': return &kClose;
  }
  std::abort();  // a caption the artwork has no shape for
}

}  // namespace

// The code is used as an index without a check, so callers must stay within 0 to 41 here and 0 to
// 11 for TinyGlyph.
const GlyphRows& SmallGlyph(int code) { return kSmall[code]; }
const GlyphRows& TinyGlyph(int code) { return kTiny[code]; }

// Seven pixels a character, less the clear column after the last one: three characters measure 20.
// Empty text is handled apart because the formula would give -1.
int CaptionWidth(const std::string& text) { return text.empty() ? 0 : int(text.size()) * 7 - 1; }

// The normal text ink has its own role for corners; for other colours the corner is mixed out of
// black and the colour.
Ink CaptionCorner(Ink colour) {
  // Corner pixels keep the strip's ratio of corner to letter brightness.
  return colour == RoleInk(RoleText) ? RoleInk(RoleTextEdge) : Mix(kBlack, colour, 128, 229);
}

// Returns the x where a next character would start, one clear column past the last cell. Thirteen
// characters from x 15 return 15 + 13 * 7 = 106, and the panel painters place the title hatch from
// that value.
int DrawCaption(Canvas& c, const std::string& text, int x, int y, Ink colour) {
  const Ink corner = CaptionCorner(colour);
  for (char ch : text) {
    DrawGlyph(c, *CaptionShape(ch), x, y, colour, corner);
    x += 7;
  }
  return x;
}

// Letters are five wide on a pitch of six. Body and corner get the same ink, since these shapes
// have no softened corners.
void DrawSubtitle(Canvas& c, const std::string& text, int x, int y, Ink colour) {
  for (char ch : text) {
    // A space counts as found from the start, so it draws nothing, passes the abort below and
    // still moves x on.
    bool found = ch == ' ';
    for (const SubGlyph& g : kSub)
      if (g.c == ch) DrawGlyph(c, g.rows, x, y, colour, colour), found = true;
    if (!found) std::abort();  // a letter the subtitle has no shape for
    x += 6;
  }
}

namespace {

// One logo letter as a w x h mask; strokes s thick, outer corners cut by a
// chamfer so the capitals read as one family.
void LogoLetter(char ch, int w, int h, int s, std::vector<uint8_t>& m) {
  // Clearing here lets LogoMask reuse one buffer for all letters without the previous letter
  // showing through.
  m.assign(size_t(w) * h, 0);
  // Clips to the cell, so bars and slanted bands may run past its edge without writing outside the
  // mask.
  auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) m[size_t(y) * w + x] = 1;
  };
  auto rect = [&](int x, int y, int rw, int rh) {
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) set(i, j);
  };
  // A band s+1 wide (horizontally) from (x0, y0) to (x1, y1), row by row.
  auto diag = [&](double x0, int y0, double x1, int y1, int bw) {
    for (int y = y0; y <= y1; ++y) {
      // A band of a single row would divide by zero, so it stays at x0.
      double t = y1 == y0 ? 0 : double(y - y0) / (y1 - y0);
      int cx = int(std::floor(x0 + (x1 - x0) * t + 0.5));
      // The band covers bw pixels on each row: Z passes s + 1, the other letters pass s.
      for (int i = 0; i < bw; ++i) set(cx + i, y);
    }
  };
  // Bit 0 of corner picks the right side and bit 1 the bottom, so 0 is top left and 3 bottom
  // right. With n = 3 it clears 3 + 2 + 1 = 6 pixels. Unlike set it does not clip, so n must not
  // exceed w or h.
  auto chamfer = [&](int corner, int n) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n - j; ++i) {
        int x = corner & 1 ? w - 1 - i : i, y = corner & 2 ? h - 1 - j : j;
        m[size_t(y) * w + x] = 0;
      }
  };
  // Top row of the middle bar, rounded down: h 13 with s 3 gives 5, h 12 gives 4.
  int mid = (h - s) / 2;
  switch (ch) {
    case 'Z':
      rect(0, 0, w, s);
      rect(0, h - s, w, s);
      // Fills only the rows between the two bars. For a 12 x 13 cell with s 3 the left edge runs
      // from column 8 on row 3 to column 0 on row 9.
      diag(w - s - 1, s, 0, h - s - 1, s + 1);
      chamfer(1, 2), chamfer(2, 2);
      break;
    case 'O':
      // The chamfers must follow the bars, because they erase pixels that a later bar would fill
      // again.
      rect(0, 0, w, s), rect(0, h - s, w, s), rect(0, 0, s, h), rect(w - s, 0, s, h);
      for (int q = 0; q < 4; ++q) chamfer(q, 3);
      // keep the inner corners square-cut too
      set(s, s), set(w - s - 1, s), set(s, h - s - 1), set(w - s - 1, h - s - 1);
      break;
    case 'R':
      // The top and middle bars stop one column short and the right bar starts one row down, which
      // rounds the bowl.
      rect(0, 0, s, h), rect(0, 0, w - 1, s), rect(0, mid, w - 1, s), rect(w - s, 1, s, mid + s - 1);
      diag(w - s - 3, mid + s, w - s, h - 1, s);
      chamfer(1, 3);
      set(w - s - 1, s), set(w - s - 1, mid - 1);
      break;
    case 'V':
      // The two strokes end one column apart: with w 12 and s 3 they cover columns 4 to 6 and 5 to
      // 7 on the last row, a four-pixel tip.
      diag(0, 0, (w - s - 1) / 2.0, h - 1, s);
      diag(w - s, 0, (w - s + 1) / 2.0, h - 1, s);
      break;
    case 'A':
      rect(0, 0, s, h), rect(w - s, 0, s, h), rect(0, 0, w, s), rect(0, mid, w, s);
      chamfer(0, 3), chamfer(1, 3);
      set(s, s), set(w - s - 1, s);
      break;
    case 'N':
      rect(0, 0, s, h), rect(w - s, 0, s, h);
      // Starts on the last column of the left bar and ends touching the first column of the right
      // one, so the slant joins both.
      diag(s - 1, 0, w - s - 2, h - 1, s);
      break;
    case 'E':
      rect(0, 0, s, h), rect(0, 0, w, s), rect(0, h - s, w, s), rect(0, mid, w - 3, s);
      chamfer(0, 2), chamfer(2, 2);
      break;
  }
}

}  // namespace

// Only sets pixels and never clears any, so the caller supplies a zeroed mask. Nothing is clipped
// here: the whole name must fit inside the mask at the given place.
void LogoMask(std::vector<uint8_t>& mask, int maskWidth, int x, int y, int letterWidth, int h,
              int stroke, const int gaps[6]) {
  const char* name = "ZORVANE";
  std::vector<uint8_t> m;
  for (int k = 0; k < 7; ++k) {
    LogoLetter(name[k], letterWidth, h, stroke, m);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < letterWidth; ++i)
        if (m[size_t(j) * letterWidth + i]) mask[size_t(y + j) * maskWidth + x + i] = 1;
    // Seven letters have six gaps, so the last letter must not read gaps[k].
    if (k < 6) x += letterWidth + gaps[k];
  }
}
