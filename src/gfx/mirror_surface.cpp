#include "gfx/mirror_surface.h"

#include <algorithm>

namespace {

MirrorSurface* Mirror(void* ctx) { return static_cast<MirrorSurface*>(ctx); }

void Pass(MirrorSurface* m, const MirrorSurface::Held& d) {
  if (d.pixel)
    m->inner.ops->SetPixel(m->inner.ctx, d.x, d.y, d.colour);
  else
    m->inner.ops->FillRect(m->inner.ctx, d.x, d.y, d.w, d.h, d.colour);
}

// Passes on what is held, in the order it came.
void PassHeld(MirrorSurface* m) {
  for (int i = 0; i < m->heldCount; ++i) Pass(m, m->held[i]);
  m->heldCount = 0;
}

// Holds back a solid draw (the mirror shows it already), dropping the held
// ones it covers: nothing of theirs would remain.
void Hold(MirrorSurface* m, bool pixel, int x, int y, int w, int h, uint32_t colour) {
  int kept = 0;
  for (int i = 0; i < m->heldCount; ++i) {
    const MirrorSurface::Held& d = m->held[i];
    const bool covered = x <= d.x && y <= d.y && d.x + d.w <= x + w && d.y + d.h <= y + h;
    if (!covered) m->held[kept++] = d;
  }
  m->heldCount = kept;
  if (m->heldCount == MirrorSurface::HeldMost) {
    Pass(m, m->held[0]);
    for (int i = 1; i < m->heldCount; ++i) m->held[i - 1] = m->held[i];
    --m->heldCount;
  }
  m->held[m->heldCount++] = MirrorSurface::Held{pixel, x, y, w, h, colour};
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

// The smallest box around the pixels of `b` for which `differs` holds.
template <typename Differs>
Box Changed(MirrorSurface* m, const Box& b, Differs differs) {
  Box c = {b.x1, b.y1, b.x0, b.y0};
  for (int y = b.y0; y < b.y1; ++y) {
    for (int x = b.x0; x < b.x1; ++x) {
      if (!differs(MirrorPixelAt(m, x, y), x, y)) continue;
      c.x0 = std::min(c.x0, x);
      c.x1 = std::max(c.x1, x + 1);
      c.y0 = std::min(c.y0, y);
      c.y1 = std::max(c.y1, y + 1);
    }
  }
  return c;
}

void SetKnown(MirrorSurface* m, const Box& b, uint32_t colour) {
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) MirrorPixelAt(m, x, y) = colour;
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
    if (m->innerDraws) SetKnown(m, b, MirrorUnknown);
    return;
  }
  const int dx = sx - x, dy = sy - y;  // sheet position = target position + (dx, dy)
  auto source = [&](int tx, int ty) { return sheet->pixels[size_t(ty + dy) * size_t(sheet->width) + size_t(tx + dx)]; };
  const Box c = Changed(m, b, [&](uint32_t have, int tx, int ty) { return have != source(tx, ty); });
  if (c.Empty()) return;
  PassHeld(m);
  SelectInner(m);
  m->inner.ops->CopyBlock(m->inner.ctx, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, c.x0 + dx, c.y0 + dy);
  // A copy from a sheet the inner surface could not select draws nothing.
  if (!m->innerDraws) return;
  for (int ty = c.y0; ty < c.y1; ++ty)
    for (int tx = c.x0; tx < c.x1; ++tx) MirrorPixelAt(m, tx, ty) = source(tx, ty);
}

void MirrorFill(void* ctx, int x, int y, int w, int h, uint32_t colour) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  colour &= 0xFFFFFF;
  const Box b = Clip(m, x, y, w, h);
  if (b.Empty()) return;
  const Box c = Changed(m, b, [colour](uint32_t have, int, int) { return have != colour; });
  if (c.Empty()) return;
  Hold(m, false, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, colour);
  SetKnown(m, c, colour);
}

void MirrorPixel(void* ctx, int x, int y, uint32_t colour) {
  MirrorSurface* m = Mirror(ctx);
  Watch(m);
  colour &= 0xFFFFFF;
  if (x < 0 || y < 0 || x >= m->width || y >= m->height) return;
  uint32_t& have = MirrorPixelAt(m, x, y);
  if (have == colour) return;
  Hold(m, true, x, y, 1, 1, colour);
  have = colour;
}

const SurfaceOps MirrorOps = {MirrorSelect, MirrorCopy, MirrorFill, MirrorPixel};

}  // namespace

void InitMirror(MirrorSurface* m, int width, int height, const PixelSheet* const sheets[SheetCount],
                const std::atomic<uint32_t>* drawnElsewhere) {
  m->width = std::max(width, 0);
  m->height = std::max(height, 0);
  for (int s = 0; s < SheetCount; ++s) m->sheets[s] = sheets ? sheets[s] : nullptr;
  m->drawnElsewhere = drawnElsewhere;
  m->seenElsewhere = drawnElsewhere ? drawnElsewhere->load(std::memory_order_acquire) : 0;
  m->tilesAcross = (m->width + 3) / 4;
  const size_t tiles = size_t(m->tilesAcross) * size_t((m->height + 3) / 4);
  m->store.assign(tiles * 16 + 16, MirrorUnknown);
  const uintptr_t at = reinterpret_cast<uintptr_t>(m->store.data());
  m->known = m->store.data() + ((64 - at % 64) % 64) / 4;
  m->asked = m->innerSheet = -1;
  m->innerDraws = false;
  m->heldCount = 0;
}

void ForgetMirror(MirrorSurface* m) { std::fill(m->store.begin(), m->store.end(), MirrorUnknown); }

void FlushMirror(MirrorSurface* m) { PassHeld(m); }

Surface MirrorSurfaceOver(MirrorSurface* m, const Surface& inner) {
  // Held draws never passed to the surface they were meant for: their
  // pixels are not known.
  for (int i = 0; i < m->heldCount; ++i) {
    const MirrorSurface::Held& d = m->held[i];
    SetKnown(m, Box{d.x, d.y, d.x + d.w, d.y + d.h}, MirrorUnknown);
  }
  m->heldCount = 0;
  m->inner = inner;
  m->innerSheet = -1;
  m->innerDraws = false;
  return Surface{&MirrorOps, m};
}
