#include "panels/layout.h"

#include "controls/buttons.h"
#include "panels/caches.h"

namespace {

constexpr int RowsPerUnit = 16;
constexpr int RowPitch = 35;
constexpr int FirstRowY = 19;
constexpr int RowAreaBottom = 579;  // rows stop before the meter block
constexpr int MeterPitch = 20;
constexpr int MeterTop = 593;
constexpr int DragStripHeight = 18;
constexpr int AlternateSpriteShift = 70;

constexpr KeySpriteEntry DefaultKeySprites[12] = {
    {1, 36, 4, 17, 0},  {4, 54, 3, 10, 3},  {6, 41, 4, 17, 5},  {4, 54, 3, 10, 8},
    {11, 46, 4, 17, 10}, {1, 36, 4, 17, 15}, {4, 54, 3, 10, 18}, {6, 41, 4, 17, 20},
    {4, 54, 3, 10, 23}, {6, 41, 4, 17, 25}, {4, 54, 3, 10, 28}, {11, 46, 4, 17, 30},
};

}  // namespace

KeySpriteEntry KeySpriteTable[12] = {
    DefaultKeySprites[0], DefaultKeySprites[1], DefaultKeySprites[2],  DefaultKeySprites[3],
    DefaultKeySprites[4], DefaultKeySprites[5], DefaultKeySprites[6],  DefaultKeySprites[7],
    DefaultKeySprites[8], DefaultKeySprites[9], DefaultKeySprites[10], DefaultKeySprites[11],
};
int32_t StripSourceX = 1;
uint32_t PitchMarkerColour = 0x0000FF;
ClientRect DragStrip = {0, 0, 2 * UnitWidth, DragStripHeight};

void LayoutUnits() {
  const int32_t units = UnitCount.load();
  for (int u = 0; u < units; ++u) {
    for (int k = 0; FirstRowY + RowPitch * k < RowAreaBottom; ++k) {
      ChannelRowCache& c = RowCaches[RowsPerUnit * u + k];
      c.RowX = UnitWidth * u + 9;
      c.RowY = FirstRowY + RowPitch * k;
      c.MeterX = UnitWidth * u + 14 + MeterPitch * k;
      c.MeterY = MeterTop;
    }
  }
  PlaceButtons(units);
  DragStrip = ClientRect{0, 0, UnitWidth * units, DragStripHeight};
}

void PaintBackground(const Surface& s) {
  const int32_t units = UnitCount.load();
  SurfaceSelect(s, SheetUnitPanel);
  for (int u = 0; u < units; ++u) SurfaceCopy(s, UnitWidth * u, 0, UnitWidth, WindowHeight, 0, 0);
  SurfaceSelect(s, SheetStatusPanel);
  SurfaceCopy(s, UnitWidth * units, 0, StatusPanelWidth, WindowHeight, 0, 0);
}

void ResetDisplayCaches() {
  ForgetRowLines();
  const int32_t channels = RowsPerUnit * UnitCount.load();
  for (int i = 0; i < channels && i < 64; ++i) {
    ChannelRowCache& c = RowCaches[i];
    c.ForceRedraw = 1;
    c.ShownMask = 0;
    c.ShownInUse = 0;
    c.ShownNote = 97;
    c.KeyBoxState = 0;
    c.BarLength = 0;
    c.BarTip = 0;
    c.ShownTone = -1;
    c.ShownVolume = -1;
    c.ShownDetune = 0x100000;
    c.ShownPanPos = 256;
    c.ShownEffectSummary = -1;
    c.KnobFrame = 0;
  }
  StatusPanelCache& p = PanelCache;
  p.ShownMinutes = p.ShownSeconds = p.ShownHundredths = -1;
  p.ShownClockHigh = p.ShownClockMid = p.ShownClockLow = -1;
  p.ShownTempo = -1;
  p.ShownLoopCount = -1;
  p.ShownFmCount = p.ShownSsgCount = p.ShownPcmCount = -1;
  p.ShownProgressStep = -1;
  p.ShownPercent = -1;
  p.TimeSeparatorsPending = 1;
  p.CountSeparatorsPending = 1;
  p.VersionTextPending = 1;
  p.LoopLampLit = 0;
  PendingAnimationFrame = AnimationFrame;
}

void UseAlternateKeyboard(bool on) {
  if (!on) return;
  // Taken from the defaults, so asking twice changes nothing more.
  StripSourceX = 71;
  PitchMarkerColour = 0x00FF50;
  for (int row = 0; row < 12; ++row) {
    KeySpriteTable[row].NormalX = DefaultKeySprites[row].NormalX + AlternateSpriteShift;
    KeySpriteTable[row].LitX = DefaultKeySprites[row].LitX + AlternateSpriteShift;
  }
}
