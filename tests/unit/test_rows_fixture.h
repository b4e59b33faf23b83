// Shared set-up of the display tests: synthetic sheets whose every pixel
// names its own sheet and source position, a canvas the size of the widest
// window, and a fresh display run.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "base/geometry.h"
#include "base/timing.h"
#include "gfx/pixel_surface.h"
#include "link/channel_record.h"
#include "link/work_area.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/display_run.h"
#include "panels/frame.h"
#include "panels/keyboard.h"
#include "panels/layout.h"

namespace panels_test {

constexpr uint32_t Untouched = 0x123456;  // canvas colour no widget draws

// Colour of sheet pixel (x, y): the sheet in bits 20..23, y in 9..19, x in 0..8.
inline uint32_t Src(int sheet, int x, int y) {
  return (uint32_t(8 + sheet) << 20) | (uint32_t(y) << 9) | uint32_t(x);
}
inline uint32_t SmallCellColour(int code, int dx = 0, int dy = 0) { return Src(SheetSmallGlyphs, 7 * code + 1 + dx, 1 + dy); }
inline uint32_t TinyCellColour(int code, int dx = 0, int dy = 0) { return Src(SheetSmallGlyphs, 7 * code + 1 + dx, 33 + dy); }
inline uint32_t SegmentCellColour(int code) { return Src(SheetSmallGlyphs, 8 * code + 1, 41); }

inline const PixelSheet* SyntheticSheets() {
  static PixelSheet sheets[SheetCount];
  static bool made = false;
  if (!made) {
    const int sizes[SheetCount][2] = {{342, 700}, {232, 700}, {44, 798}, {192, 17}, {320, 94}, {352, 48}};
    for (int s = 0; s < SheetCount; ++s) {
      sheets[s].width = sizes[s][0];
      sheets[s].height = sizes[s][1];
      sheets[s].pixels.resize(size_t(sizes[s][0]) * sizes[s][1]);
      for (int y = 0; y < sizes[s][1]; ++y)
        for (int x = 0; x < sizes[s][0]; ++x) sheets[s].pixels[size_t(y) * sizes[s][0] + x] = Src(s, x, y);
    }
    made = true;
  }
  return sheets;
}

// Record field offsets in the player's 48-byte record.
enum RecordField { FFlags = 0, FPitch = 8, FDetune = 10, FBar = 18, FKeyOn = 20, FNote = 21, FTone = 22,
                   FVolume = 23, FPan = 24, FEffect1 = 32 };

class DisplayTest : public ::testing::Test {
 protected:
  DisplayRun run;
  PixelCanvas canvas;
  Surface surface{};

  void SetUp() override {
    StartDisplayRun(&run, DisplayRunStart{1, false, false});
    std::memset(&run.Snapshot, 0, sizeof run.Snapshot);  // nothing in use, not even a tempo
    InitCanvas(&canvas, WindowWidthFor(4), WindowHeight, Untouched);
    const PixelSheet* sheets = SyntheticSheets();
    for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = &sheets[s];
    surface = PixelSurface(&canvas);
  }
  void SetUnits(int units) { LayoutUnits(&run, units); }
  // What the rows of the next frame share.
  RowPass Pass() { return RowPassOf(run); }
  uint32_t At(int x, int y) const { return canvas.pixels[size_t(y) * canvas.width + x]; }
  void Clear() {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), Untouched);
    NoteWindowDrawnElsewhere(&run.Display);  // the frames' line caches no longer hold
    ResetCounts();
  }
  void ResetCounts() { canvas.selects = canvas.copies = canvas.fills = canvas.pixelsSet = 0; }
  uint32_t Draws() const { return canvas.copies + canvas.fills + canvas.pixelsSet; }

  uint8_t* Rec(int slot) { return SnapshotRecord(run.Snapshot, slot); }
  void Set8(int slot, int field, uint8_t v) { Rec(slot)[field] = v; }
  void Set16(int slot, int field, int v) {
    Rec(slot)[field] = uint8_t(v & 0xFF);
    Rec(slot)[field + 1] = uint8_t((v >> 8) & 0xFF);
  }
  void SetFlags(int slot, uint32_t v) {
    for (int b = 0; b < 4; ++b) Rec(slot)[FFlags + b] = uint8_t(v >> (8 * b));
  }
  // An in-use channel sounding `note` at a pitch that matches it.
  void Sound(int slot, int note) {
    SetFlags(slot, ChannelInUse);
    Set8(slot, FNote, uint8_t(note));
    Set16(slot, FPitch, 64 + 64 * (note < 96 ? note : 0));
  }

};

}  // namespace panels_test
