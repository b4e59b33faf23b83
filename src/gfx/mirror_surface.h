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
  // What each pixel holds: 0 never drawn by the frames (the background, if
  // known), 1 drawn but unknown, else an index into `colours`. The widgets
  // are small and spread over the whole window, and pixel rows of colours
  // cost more in cache and page misses than all the rest of the mirror's
  // work: so one byte a pixel, in tiles of 16 x 4 pixels (a cache line)
  // gathered into pages of 64 x 64 pixels (a memory page).
  std::vector<uint8_t> store;
  uint8_t* known = nullptr;  // the store's first page, page-aligned
  int pagesAcross = 0;
  std::vector<uint32_t> colours;      // index -> 0x00BBGGRR; entries 0 and 1 unused
  std::vector<uint32_t> lookupKeys;   // colour -> index, open addressing
  std::vector<uint8_t> lookupIndex;
  uint32_t lastColour = 0xFFFFFFFF;   // the colour last looked up, and its index
  uint8_t lastIndex = 0;
  std::vector<uint8_t> sheetIndex[SheetCount];  // the sheets' pixels as indices
  // Pixels of the sheets the copies come from; a copy from a sheet not given
  // here is passed on whole and leaves its pixels unknown.
  const PixelSheet* sheets[SheetCount] = {};
  // What the target shows where the frames have never drawn (the painted
  // background), as indices laid out as `known` is; empty when not known.
  std::vector<uint8_t> background;
  // Bumped by anything else that is about to draw on the target.
  const std::atomic<uint32_t>* drawnElsewhere = nullptr;
  uint32_t seenElsewhere = 0;
  int asked = -1;         // the sheet the caller selected
  int innerSheet = -1;    // the sheet last selected on the inner surface
  bool innerDraws = false;  // whether the inner surface's copies draw from it
  // The last few fills and pixels, held back until a copy, the end of the
  // frame, a draw below the mirror (Direct) or newer ones push them out: one
  // that a later solid draw covers is dropped.
  // Fills of one colour that come one after another, a line apart, with
  // pixels of one other colour between them, are held as one: as stripes
  // when the surface below offers them.
  struct Held {
    bool pixel;
    int x, y, w, h;
    uint32_t colour;
    int stripes = 0;  // 0 solid, 1 vertical lines, 2 horizontal lines
    uint32_t other = 0;  // what the steps between the lines show
  };
  static constexpr int HeldMost = 8;
  Held held[HeldMost];
  int heldCount = 0;
};

inline uint8_t& MirrorPixelAt(MirrorSurface* m, int x, int y) {
  const size_t page = size_t(y >> 6) * size_t(m->pagesAcross) + size_t(x >> 6);
  const size_t tile = size_t((y >> 2) & 15) * 4 + size_t((x >> 4) & 3);
  return m->known[page * 4096 + tile * 64 + size_t(y & 3) * 16 + size_t(x & 15)];
}

// A mirror of a width x height target with every pixel unknown.
void InitMirror(MirrorSurface* m, int width, int height, const PixelSheet* const sheets[SheetCount],
                const std::atomic<uint32_t>* drawnElsewhere);
// Every pixel unknown again.
void ForgetMirror(MirrorSurface* m);
// Tells the mirror what `paint` (the window's background) puts on the
// target, drawn with the mirror's sheets: the pixels the frames never draw
// show it whatever else was drawn and forgotten since.
// `units` is handed to `paint` as it is.
void SetMirrorBackground(MirrorSurface* m, void (*paint)(const Surface&, int32_t units), int32_t units);
// The surface to draw on, passing changes on to `inner`. A new inner surface
// (a new memory DC, say) has no sheet selected yet; sheets are selected on it
// only when a copy from them is passed on. Its Direct is `inner`, once what
// it holds back has gone there; its Shows answers from what it knows.
Surface MirrorSurfaceOver(MirrorSurface* m, const Surface& inner);
// Passes on the drawing still held back; call it before the inner surface
// goes (at the end of every frame).
void FlushMirror(MirrorSurface* m);
