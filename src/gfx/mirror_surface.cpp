#include "gfx/mirror_surface.h"

#include <algorithm>

namespace {

MirrorSurface* Mirror(void* ctx) { return static_cast<MirrorSurface*>(ctx); }

// A pixel the frames never drew; as a colour index: none known.
constexpr uint8_t Unknown = 0;
// A pixel the frames drew whose colour is not known; indices start above it.
constexpr uint8_t DrawnUnknown = 1;
constexpr size_t LookupSlots = 1024;  // four times the most colours: sparse
constexpr size_t ColoursMost = 256;
constexpr uint32_t NoKey = 0xFFFFFFFF;

// The index of `colour`, added if new; Unknown once the table is full, so
// that such a colour is never taken as already shown.
uint8_t IndexOf(MirrorSurface* m, uint32_t colour) {
  if (colour == m->lastColour) return m->lastIndex;
  size_t slot = (colour * 2654435761u) >> 22;
  for (;; slot = (slot + 1) % LookupSlots) {
    if (m->lookupKeys[slot] == colour) break;
    if (m->lookupKeys[slot] != NoKey) continue;
    if (m->colours.size() >= ColoursMost) return Unknown;
    m->lookupKeys[slot] = colour;
    m->lookupIndex[slot] = uint8_t(m->colours.size());
    m->colours.push_back(colour);
    break;
  }
  m->lastColour = colour;
  m->lastIndex = m->lookupIndex[slot];
  return m->lastIndex;
}

// What a pixel of the mirror shows as a colour index, or Unknown.
inline uint8_t Shows(uint8_t v) { return v > DrawnUnknown ? v : Unknown; }
// What a pixel becomes once `index` (Unknown included) is drawn on it.
inline uint8_t Drawn(uint8_t index) { return index == Unknown ? DrawnUnknown : index; }

void Pass(MirrorSurface* m, const MirrorSurface::Held& d) {
  if (d.stripes != 0)
    m->inner.ops->FillStripes(m->inner.ctx, d.x, d.y, d.w, d.h, d.colour, d.other, d.stripes == 1 ? 1 : 0, 1);
  else if (d.pixel)
    m->inner.ops->SetPixel(m->inner.ctx, d.x, d.y, d.colour);
  else
    m->inner.ops->FillRect(m->inner.ctx, d.x, d.y, d.w, d.h, d.colour);
}

// Passes on what is held, in the order it came.
void PassHeld(MirrorSurface* m) {
  for (int i = 0; i < m->heldCount; ++i) Pass(m, m->held[i]);
  m->heldCount = 0;
}

// Holds back a draw (the mirror shows it already). A solid one drops the
// held ones it covers: nothing of theirs would remain. Stripes drop none, as
// a surface may leave the steps between their lines as they are.
void Hold(MirrorSurface* m, const MirrorSurface::Held& n) {
  int kept = 0;
  for (int i = 0; i < m->heldCount; ++i) {
    const MirrorSurface::Held& d = m->held[i];
    const bool covered = n.stripes == 0 && n.x <= d.x && n.y <= d.y && d.x + d.w <= n.x + n.w && d.y + d.h <= n.y + n.h;
    if (!covered) m->held[kept++] = d;
  }
  m->heldCount = kept;
  if (m->heldCount == MirrorSurface::HeldMost) {
    Pass(m, m->held[0]);
    for (int i = 1; i < m->heldCount; ++i) m->held[i - 1] = m->held[i];
    --m->heldCount;
  }
  m->held[m->heldCount++] = n;
}

void Hold(MirrorSurface* m, bool pixel, int x, int y, int w, int h, uint32_t colour) {
  Hold(m, MirrorSurface::Held{pixel, x, y, w, h, colour, 0, 0});
}

// Someone else drew (or is about to draw) on the target: nothing is known.
void Watch(MirrorSurface* m) {
  if (!m->drawnElsewhere) return;
  const uint32_t now = m->drawnElsewhere->load(std::memory_order_acquire);
  if (now == m->seenElsewhere) return;
  m->seenElsewhere = now;
  ForgetMirror(m);
  // It may have selected its own sheets on the same inner surface.
  m->innerSheet = -1;
}

struct Box {
  int x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Box Clip(const MirrorSurface* m, int x, int y, int w, int h) {
  Box b;
  b.x0 = std::max(x, 0);
  b.y0 = std::max(y, 0);
  b.x1 = int(std::min<long long>(m->width, (long long)x + std::max(w, 0)));
  b.y1 = int(std::min<long long>(m->height, (long long)y + std::max(h, 0)));
  return b;
}

// The pixels of a row are stored in runs of 16 (a tile's row): the loops
// below walk a box run by run.
int RunEnd(int x, int x1) { return std::min(x1, (x | 15) + 1); }

// Widens `c` by the pixels first..last of row y (none when first > last).
void Grow(Box& c, int first, int last, int y) {
  if (first > last) return;
  if (first < c.x0) c.x0 = first;
  if (last >= c.x1) c.x1 = last + 1;
  if (y < c.y0) c.y0 = y;
  c.y1 = y + 1;
}

// The smallest box around the pixels of `b` that do not show `want`.
Box ChangedSolid(MirrorSurface* m, const Box& b, uint8_t want) {
  Box c = {b.x1, b.y1, b.x0, b.y0};
  for (int y = b.y0; y < b.y1; ++y) {
    int first = b.x1, last = b.x0 - 1;
    for (int x = b.x0; x < b.x1;) {
      const uint8_t* have = &MirrorPixelAt(m, x, y);
      for (const int end = RunEnd(x, b.x1); x < end; ++x, ++have)
        if (want == Unknown || *have != want) {
          if (first > x) first = x;
          last = x;
        }
    }
    Grow(c, first, last, y);
  }
  return c;
}

// The same for a copy whose pixel at (x, y) is want[(y + dy) * stride + x + dx].
Box ChangedCopy(MirrorSurface* m, const Box& b, const uint8_t* want, int stride, int dx, int dy) {
  Box c = {b.x1, b.y1, b.x0, b.y0};
  for (int y = b.y0; y < b.y1; ++y) {
    int first = b.x1, last = b.x0 - 1;
    for (int x = b.x0; x < b.x1;) {
      const uint8_t* have = &MirrorPixelAt(m, x, y);
      const uint8_t* w = want + size_t(y + dy) * size_t(stride) + size_t(x + dx);
      for (const int end = RunEnd(x, b.x1); x < end; ++x, ++have, ++w)
        if (*w == Unknown || *have != *w) {
          if (first > x) first = x;
          last = x;
        }
    }
    Grow(c, first, last, y);
  }
  return c;
}

void SetKnown(MirrorSurface* m, const Box& b, uint8_t colour) {
  const uint8_t v = Drawn(colour);
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1;) {
      uint8_t* have = &MirrorPixelAt(m, x, y);
      for (const int end = RunEnd(x, b.x1); x < end; ++x) *have++ = v;
    }
}

void SetKnownCopy(MirrorSurface* m, const Box& b, const uint8_t* want, int stride, int dx, int dy) {
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1;) {
      uint8_t* have = &MirrorPixelAt(m, x, y);
      const uint8_t* w = want + size_t(y + dy) * size_t(stride) + size_t(x + dx);
      for (const int end = RunEnd(x, b.x1); x < end; ++x) *have++ = Drawn(*w++);
    }
}

// The one known index the pixels of `b` all show, or Unknown.
uint8_t Uniform(MirrorSurface* m, const Box& b) {
  uint8_t first = Unknown;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const uint8_t v = MirrorPixelAt(m, x, y);
      uint8_t shows = Shows(v);
      // Never drawn by the frames: the background, whatever was forgotten.
      if (v == Unknown && !m->background.empty()) shows = m->background[size_t(&MirrorPixelAt(m, x, y) - m->known)];
      if (shows == Unknown || (first != Unknown && shows != first)) return Unknown;
      first = shows;
    }
  return first;
}

// Joins the fill `c` of `colour` (mirror index `want`) to the last one held
// when it lies beside it, across the same rows (or the same columns), either
// touching it or one line away with one known colour in that line: one call
// then draws both, and the pixels come out the same.
bool JoinHeld(MirrorSurface* m, const Box& c, uint8_t want, uint32_t colour) {
  if (m->heldCount == 0) return false;
  MirrorSurface::Held d = m->held[m->heldCount - 1];
  if (d.pixel || d.colour != colour) return false;
  const Box h = {d.x, d.y, d.x + d.w, d.y + d.h};
  for (int vertical = 1; vertical >= 0; --vertical) {
    // Along: the axis the lines follow; across: the one they step over.
    const bool sameSpan = vertical ? (c.y0 == h.y0 && c.y1 == h.y1) : (c.x0 == h.x0 && c.x1 == h.x1);
    if (!sameSpan) continue;
    const int c0 = vertical ? c.x0 : c.y0, c1 = vertical ? c.x1 : c.y1;
    const int h0 = vertical ? h.x0 : h.y0, h1 = vertical ? h.x1 : h.y1;
    Box joined = {std::min(c.x0, h.x0), std::min(c.y0, h.y0), std::max(c.x1, h.x1), std::max(c.y1, h.y1)};
    if (c0 == h1 || c1 == h0) {
      if (d.stripes != 0) return false;
    } else {
      int gap;
      if (c0 == h1 + 1)
        gap = h1;
      else if (c1 == h0 - 1)
        gap = c1;
      else
        return false;
      const Box between = vertical ? Box{gap, c.y0, gap + 1, c.y1} : Box{c.x0, gap, c.x1, gap + 1};
      const uint8_t g = Uniform(m, between);
      if (g == Unknown) return false;
      if (g != want) {
        // Stripes: lines one pixel thick, the steps between all of one colour.
        const int kind = vertical ? 1 : 2;
        const bool lines = c1 - c0 == 1 && (d.stripes == kind ? d.other == m->colours[g] : d.stripes == 0 && h1 - h0 == 1);
        if (!lines || !SurfaceHasStripes(m->inner)) return false;
        d.stripes = kind;
        d.other = m->colours[g];
      } else if (d.stripes != 0) {
        return false;
      }
    }
    d.x = joined.x0;
    d.y = joined.y0;
    d.w = joined.x1 - joined.x0;
    d.h = joined.y1 - joined.y0;
    --m->heldCount;
    Hold(m, d);
    return true;
  }
  return false;
}

// Selects the asked-for sheet on the inner surface if it is not there yet.
void SelectInner(MirrorSurface* m) {
  if (m->innerSheet == m->asked) return;
  m->innerSheet = m->asked;
  m->innerDraws = m->inner.ops->SelectSheet(m->inner.ctx, m->asked) != 0;
}

int MirrorSelect(void* ctx, int sheet) {
  MirrorSurface* m = Mirror(ctx);
  m->asked = sheet;
  return 1;
}

void MirrorCopy(void* ctx, int x, int y, int w, int h, int sx, int sy) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  const Box b = Clip(m, x, y, w, h);
  if (b.Empty()) return;  // nothing of it would show
  const PixelSheet* sheet = m->asked >= 0 && m->asked < SheetCount ? m->sheets[m->asked] : nullptr;
  const bool inside = sheet && sx >= 0 && sy >= 0 && w > 0 && h > 0 && (long long)sx + w <= sheet->width &&
                      (long long)sy + h <= sheet->height;
  if (!inside) {
    // What this draws cannot be foreseen: pass it on and know nothing of it.
    PassHeld(m);
    SelectInner(m);
    m->inner.ops->CopyBlock(m->inner.ctx, x, y, w, h, sx, sy);
    if (m->innerDraws) SetKnown(m, b, Unknown);
    return;
  }
  const int dx = sx - x, dy = sy - y;  // sheet position = target position + (dx, dy)
  const uint8_t* index = m->sheetIndex[m->asked].data();
  const Box c = ChangedCopy(m, b, index, sheet->width, dx, dy);
  if (c.Empty()) return;
  PassHeld(m);
  SelectInner(m);
  m->inner.ops->CopyBlock(m->inner.ctx, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, c.x0 + dx, c.y0 + dy);
  // A copy from a sheet the inner surface could not select draws nothing.
  if (!m->innerDraws) return;
  SetKnownCopy(m, c, index, sheet->width, dx, dy);
}

void MirrorFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  colour &= 0xFFFFFF;
  const Box b = Clip(m, x, y, w, h);
  if (b.Empty()) return;
  const uint8_t want = IndexOf(m, colour);
  const Box c = ChangedSolid(m, b, want);
  if (c.Empty()) return;
  if (!JoinHeld(m, c, want, colour)) Hold(m, false, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, colour);
  SetKnown(m, c, want);
}

void MirrorPixel(void* ctx, int x, int y, uint32_t colour) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  colour &= 0xFFFFFF;
  if (x < 0 || y < 0 || x >= m->width || y >= m->height) return;
  uint8_t& have = MirrorPixelAt(m, x, y);
  const uint8_t want = IndexOf(m, colour);
  if (want != Unknown && have == want) return;
  Hold(m, true, x, y, 1, 1, colour);
  have = Drawn(want);
}

Surface MirrorDirect(void* ctx) {
  MirrorSurface* m = Mirror(ctx);
  PassHeld(m);
  return m->inner;
}

int MirrorShows(void* ctx, int x, int y, int w, int h, uint32_t* colour) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  const Box b = Clip(m, x, y, w, h);
  if (b.Empty() || b.x1 - b.x0 != w || b.y1 - b.y0 != h) return 0;
  const uint8_t shown = Uniform(m, b);
  if (shown == Unknown) return 0;
  *colour = m->colours[shown];
  return 1;
}

const SurfaceOps MirrorOps = {MirrorSelect, MirrorCopy, MirrorFill, MirrorPixel, nullptr, MirrorDirect, MirrorShows};

}  // namespace

void InitMirror(MirrorSurface* m, int width, int height, const PixelSheet* const sheets[SheetCount],
                const std::atomic<uint32_t>* drawnElsewhere) {
  m->width = std::max(width, 0);
  m->height = std::max(height, 0);
  for (int s = 0; s < SheetCount; ++s) m->sheets[s] = sheets ? sheets[s] : nullptr;
  m->drawnElsewhere = drawnElsewhere;
  m->seenElsewhere = drawnElsewhere ? drawnElsewhere->load(std::memory_order_acquire) : 0;
  m->pagesAcross = (m->width + 63) / 64;
  const size_t pages = size_t(m->pagesAcross) * size_t((m->height + 63) / 64);
  m->store.assign(pages * 4096 + 4096, Unknown);
  const uintptr_t at = reinterpret_cast<uintptr_t>(m->store.data());
  m->known = m->store.data() + (4096 - at % 4096) % 4096;
  m->colours.assign(2, 0);
  m->lastColour = NoKey;
  m->lookupKeys.assign(LookupSlots, NoKey);
  m->lookupIndex.assign(LookupSlots, Unknown);
  for (int s = 0; s < SheetCount; ++s) {
    m->sheetIndex[s].clear();
    if (!m->sheets[s]) continue;
    for (uint32_t c : m->sheets[s]->pixels) m->sheetIndex[s].push_back(IndexOf(m, c & 0xFFFFFF));
  }
  m->background.clear();
  m->asked = m->innerSheet = -1;
  m->innerDraws = false;
  m->heldCount = 0;
}

void ForgetMirror(MirrorSurface* m) {
  for (uint8_t& v : m->store) v = v == Unknown ? Unknown : DrawnUnknown;
}

void SetMirrorBackground(MirrorSurface* m, void (*paint)(const Surface&, int32_t units), int32_t units) {
  // A colour no sheet has marks what `paint` left undrawn.
  constexpr uint32_t Undrawn = 0xFF000000;
  PixelCanvas canvas;
  InitCanvas(&canvas, m->width, m->height, Undrawn);
  for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = m->sheets[s];
  paint(PixelSurface(&canvas), units);
  m->background.assign(m->store.size(), Unknown);
  for (int y = 0; y < m->height; ++y)
    for (int x = 0; x < m->width; ++x) {
      const uint32_t c = canvas.pixels[size_t(y) * size_t(m->width) + size_t(x)];
      m->background[size_t(&MirrorPixelAt(m, x, y) - m->known)] = c == Undrawn ? Unknown : IndexOf(m, c & 0xFFFFFF);
    }
}

void FlushMirror(MirrorSurface* m) { PassHeld(m); }

Surface MirrorSurfaceOver(MirrorSurface* m, const Surface& inner) {
  // Held draws never passed to the surface they were meant for: their
  // pixels are not known.
  for (int i = 0; i < m->heldCount; ++i) {
    const MirrorSurface::Held& d = m->held[i];
    SetKnown(m, Box{d.x, d.y, d.x + d.w, d.y + d.h}, Unknown);
  }
  m->heldCount = 0;
  m->inner = inner;
  m->innerSheet = -1;
  m->innerDraws = false;
  return Surface{&MirrorOps, m};
}
