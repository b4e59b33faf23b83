// A surface that passes on to another surface only the drawing that changes
// something. It keeps a mirror of what it last put on every pixel of the
// target (or "unknown"), drops a call that would leave every pixel as it is
// and trims the others to the part that changes. Copies are foreseen from
// the sheets' own pixels. It sits over any surface and knows nothing of the
// platform; it must never claim a pixel someone else may have drawn on, so
// whoever else draws on the target bumps the counter it watches first.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "gfx/pixel_surface.h"
#include "gfx/surface.h"

struct MirrorSurface {
  Surface inner{};
  int width = 0, height = 0;
  // What each pixel holds (0x00BBGGRR, or MirrorUnknown), in tiles of 4 x 4
  // pixels, one cache line each: the widgets are small and spread over the
  // window, and row by row most of the time went on fetching the mirror.
  std::vector<uint32_t> store;
  uint32_t* known = nullptr;  // the store's first tile, aligned to 64 bytes
  int tilesAcross = 0;
  // Pixels of the sheets the copies come from; a copy from a sheet not given
  // here is passed on whole and leaves its pixels unknown.
  const PixelSheet* sheets[SheetCount] = {};
  // Bumped by anything else that is about to draw on the target.
  const std::atomic<uint32_t>* drawnElsewhere = nullptr;
  uint32_t seenElsewhere = 0;
  int asked = -1;         // the sheet the caller selected
  int innerSheet = -1;    // the sheet last selected on the inner surface
  bool innerDraws = false;  // whether the inner surface's copies draw from it
  // The last few fills and pixels, held back until a copy, the end of the
  // frame or newer ones push them out: one that a later solid draw covers (a
  // history dot erased and drawn again, a level bar's tip cleared and lit
  // again) is dropped.
  struct Held {
    bool pixel;
    int x, y, w, h;
    uint32_t colour;
  };
  static constexpr int HeldMost = 8;
  Held held[HeldMost];
  int heldCount = 0;
};

constexpr uint32_t MirrorUnknown = 0xFF000000;

inline uint32_t& MirrorPixelAt(MirrorSurface* m, int x, int y) {
  return m->known[(size_t(y >> 2) * size_t(m->tilesAcross) + size_t(x >> 2)) * 16 + size_t(y & 3) * 4 + size_t(x & 3)];
}

// A mirror of a width x height target with every pixel unknown.
void InitMirror(MirrorSurface* m, int width, int height, const PixelSheet* const sheets[SheetCount],
                const std::atomic<uint32_t>* drawnElsewhere);
// Every pixel unknown again.
void ForgetMirror(MirrorSurface* m);
// The surface to draw on, passing changes on to `inner`. A new inner surface
// (a new memory DC, say) has no sheet selected yet; sheets are selected on it
// only when a copy from them is passed on.
Surface MirrorSurfaceOver(MirrorSurface* m, const Surface& inner);
// Passes on the drawing still held back; call it before the inner surface
// goes (at the end of every frame).
void FlushMirror(MirrorSurface* m);
