/*
 * Shows the player's header as numbers, an animation, a progress marker and a lamp, redrawing the
 * numbers, marker and lamp only when they differ from the cache. Fixed glyphs and the version text
 * wait on pending flags that are cleared once drawn. The order matters for the selected sheet: the
 * large digits come first, on the sheet the caller selected, and the later parts select another
 * before they copy from it.
 */
#include "panels/status_panel.h"

#include "gfx/glyphs.h"

namespace {

constexpr int AnimationFrames = 19;
constexpr int AnimationSize = 42;
constexpr int ProgressSteps = 77;
constexpr int ProgressY = 65;

void DrawPairIfChanged(const Surface& s, int32_t value, int32_t& shown, int x, int y) {
  if (value == shown) return;
  shown = value;
  DrawLargeNumber2(s, value, x, y);
}

void FillProgressMarker(const Surface& s, int x0, int step, uint32_t colour) {
  // Four one-pixel bars two pixels apart. A step also moves two pixels, so neighbouring steps
  // share three bars and the old marker must be erased before the new one is drawn.
  for (int col = 0; col < 8; col += 2) SurfaceFill(s, x0 + 39 + 2 * step + col, ProgressY, 1, 5, colour);
}

}  // namespace

void DrawStatusPanel(const Surface& s, StatusPanelState* panel, const StatusPass& pass, int x0, int y0,
                     const WorkSnapshot& from) {
  StatusPanelCache& p = panel->Cache;
  const Palette& colours = *pass.Colours;
  const uint32_t* h = from.Header;

  // 1, 2. play time
  const uint32_t t = h[HdrElapsedTime];
  // The time is in hundredths of a second: 12345 shows as 2, 03 and 45. Past 99 minutes only the
  // minutes stop.
  const uint32_t minutes = t / 6000;
  DrawPairIfChanged(s, static_cast<int32_t>(minutes < 99 ? minutes : 99), p.ShownMinutes, x0 + 123, y0 + 25);
  DrawPairIfChanged(s, static_cast<int32_t>((t / 100) % 60), p.ShownSeconds, x0 + 157, y0 + 25);
  DrawPairIfChanged(s, static_cast<int32_t>(t % 100), p.ShownHundredths, x0 + 193, y0 + 25);
  if (p.TimeSeparatorsPending) {
    p.TimeSeparatorsPending = 0;
    DrawLargeGlyph(s, 10, x0 + 149, y0 + 25);
    DrawLargeGlyph(s, 11, x0 + 183, y0 + 25);
  }

  // 3. clock count as three pairs
  const uint32_t clock = h[HdrClockCount];
  // A clock of 123456 is split into 12, 34 and 56, so usually only the lowest pair is redrawn.
  DrawPairIfChanged(s, static_cast<int32_t>(clock / 10000), p.ShownClockHigh, x0 + 141, y0 + 48);
  DrawPairIfChanged(s, static_cast<int32_t>((clock % 10000) / 100), p.ShownClockMid, x0 + 167, y0 + 48);
  DrawPairIfChanged(s, static_cast<int32_t>(clock % 100), p.ShownClockLow, x0 + 193, y0 + 48);

  // 4. tempo; the player's word is read as signed
  const int32_t tempo = static_cast<int32_t>(h[HdrTempo]);
  if (tempo != p.ShownTempo) {
    p.ShownTempo = tempo;
    DrawLargeNumber3(s, tempo, x0 + 180, y0 + 71);
  }

  // 5. loop count, capped before comparing so a high count is drawn once
  const uint32_t loops = h[HdrLoopCount];
  DrawPairIfChanged(s, static_cast<int32_t>(loops < 99 ? loops : 99), p.ShownLoopCount, x0 + 193, y0 + 94);

  // 6, 7. sounding counts
  DrawPairIfChanged(s, pass.SoundingCounts[1], p.ShownFmCount, x0 + 123, y0 + 117);
  DrawPairIfChanged(s, pass.SoundingCounts[2], p.ShownSsgCount, x0 + 158, y0 + 117);
  DrawPairIfChanged(s, pass.SoundingCounts[3], p.ShownPcmCount, x0 + 193, y0 + 117);
  if (p.CountSeparatorsPending) {
    p.CountSeparatorsPending = 0;
    DrawLargeGlyph(s, 12, x0 + 148, y0 + 117);
    DrawLargeGlyph(s, 12, x0 + 183, y0 + 117);
  }

  // 8. animation: turns while playing, blinks with the idle ring while paused
  int32_t frame = panel->PendingAnimationFrame;
  // A pending frame is used up by this call; the states below may replace it, and -1 draws
  // nothing.
  panel->PendingAnimationFrame = -1;
  const uint32_t status = h[HdrStatusFlags];
  if (status & StatusPaused) {
    // Bit 4 of the counter flips every 16 frames. The countdown stands still meanwhile, so play
    // resumes on the same picture.
    frame = (pass.FrameCounter & 0x10) ? 0 : panel->AnimationFrame;
  } else if (status & StatusPlaying) {
    if (panel->AnimationCountdown == 0) {
      // Runs through 1 to 18 and back to 1; frame 0 is left for the idle ring.
      if (++panel->AnimationFrame >= AnimationFrames) panel->AnimationFrame = 1;
      // With a delay of 2, two calls count down and the third steps.
      panel->AnimationCountdown = pass.AnimationDelay;
      frame = panel->AnimationFrame;
    } else {
      --panel->AnimationCountdown;
    }
  }
  if (frame != -1) {
    SurfaceSelect(s, SheetAnimation);
    SurfaceCopy(s, x0 + 8, 9, AnimationSize, AnimationSize, 0, AnimationSize * frame);
  }

  // 9. progress marker and percentage, in 64-bit so late positions stay right
  const uint32_t total = h[HdrTotalClockCount];
  // Without a total there is nothing to divide by, and the marker and percentage stay as drawn.
  if (total != 0) {
    // The cap keeps the step at 77 and the percentage at 100 at most. Clock 500 of 2000 gives step
    // 19 and 25 percent.
    const uint64_t pos = clock < total ? clock : total;
    const int32_t step = static_cast<int32_t>(pos * ProgressSteps / total);
    if (step != p.ShownProgressStep) {
      // -1 means that no marker has been drawn yet, so there is none to erase.
      if (p.ShownProgressStep != -1) FillProgressMarker(s, x0, p.ShownProgressStep, RoleColour(colours, RoleIdle));
      FillProgressMarker(s, x0, step, RoleColour(colours, RoleProgressMarker));
      p.ShownProgressStep = step;
    }
    const int32_t percent = static_cast<int32_t>(pos * 100 / total);
    if (percent != p.ShownPercent) {
      SurfaceSelect(s, SheetSmallGlyphs);
      DrawTinyNumber3(s, percent, x0 + 13, ProgressY);
      p.ShownPercent = percent;
    }
  }

  // 10. loop lamp
  const int32_t lit = loops != 0 ? 1 : 0;
  if (lit != p.LoopLampLit) {
    p.LoopLampLit = lit;
    SurfaceFill(s, x0 + 199, ProgressY, 19, 5, RoleColour(colours, lit ? RoleLoopLamp : RoleIdle));
  }

  // 11. version text, once per reset
  if (p.VersionTextPending) {
    p.VersionTextPending = 0;
    SurfaceSelect(s, SheetSmallGlyphs);
    DrawSmallGlyphs(s, pass.VersionText, x0 + 104, 43);
  }
}
