/*
 * Draws one channel's row from its record and the snapshot around it, widget by widget.
 * DrawChannelRow derives the value each widget should show, compares it with the one kept in
 * ChannelRowCache, and draws and stores it only on a difference, so a quiet row costs little. The
 * cache must therefore match what is on the surface: whoever repaints part of a row has to reset
 * the fields that describe it, as UpdateStripState does for the lit key. The level bar goes
 * through the shared line cache instead of drawing its lines directly.
 */
#include "panels/rows.h"

#include <cstring>

#include "gfx/glyphs.h"
#include "link/channel_record.h"
#include "link/row_view.h"
#include "link/work_area.h"
#include "panels/lines.h"
#include "panels/meter_history.h"

const uint8_t KindTags[4] = {11, 13, 12, 14};

namespace {

constexpr int KeyBandY = 76;
constexpr int DimmedStripX = 141;
// Octaves are 34 pixels wide but 35 apart, which leaves a one-pixel gap between them.
constexpr int OctaveWidth = 34, OctaveHeight = 17, OctavePitch = 35, Octaves = 8;
constexpr int NoteRest = 96;  // 97 and above (an unused channel) show a blank name
constexpr int NoPan = 256;
constexpr int BarLines = 63;
// Stands for tone and volume when the channel is not in use. It is cached like a real value, so
// the change to blank is drawn once.
constexpr int BlankNumber = 1000;
constexpr int BlankSigned = 65536;
constexpr int ChannelNoBlank = 100;
constexpr int KnobNoPositionFrame = 9;  // bright ring without a dot

constexpr ColourRole KindRoles[4] = {RoleIdle, RoleKindFm, RoleKindSsg, RoleKindPcm};
constexpr ColourRole MaskedKindRoles[4] = {RoleIdle, RoleMaskedFm, RoleMaskedSsg, RoleMaskedPcm};
constexpr ColourRole KeyBoxRoles[3] = {RoleIdle, RoleKeyBoxInUse, RoleKeyBoxSounding};

uint32_t Colour(const RowPass& pass, ColourRole role) { return RoleColour(*pass.Colours, role); }

// The kind a channel sounding `note` counts for in the status panel; 0 for
// none (a channel of no kind counts for none).
int CountedKind(int note, int kind) { return note < NoteRest ? kind % 4 : 0; }

// Splits the note into octave and key: 61 is key 1 of octave 5, placed 175 pixels plus the key's
// own offset from the strip's left edge. The note must be 0 to 95, which DrawKeyChange checks. The
// lit sprites of the kinds lie side by side, so the kind only shifts the source column.
void CopyKeySprite(const Surface& s, const KeyboardColouring& keys, int kind, int note, bool lit, int stripX,
                   int stripY) {
  const KeySpriteEntry& e = keys.KeySpriteTable[note % 12];
  SurfaceCopy(s, stripX + OctavePitch * (note / 12) + e.OffsetX, stripY, e.Width, e.Height,
              lit ? e.LitX + LitKindShift(kind) : e.NormalX, KeyBandY);
}

void DrawKindGroup(const Surface& s, const RowPass& pass, const ChannelRowCache& c, const RowView& v, int mask,
                   int channelNo) {
  const int k = v.Kind;
  SurfaceFill(s, c.RowX, c.RowY, 2, 32, Colour(pass, mask != 0 ? MaskedKindRoles[k] : KindRoles[k]));
  DrawSmallText(s, v.KindLabel, c.RowX + 5, c.RowY + 6);
  const int n = channelNo == 0 ? ChannelNoBlank : channelNo;
  DrawSegmentNumber2(s, n, c.RowX + 29, c.RowY);
  // A channel of no kind keeps these three filler cells.
  GlyphCode tag[3] = {11, 11, 11};
  if (k != 0) {
    tag[0] = KindTags[k];
    // The tiny strip has digit cells only for 0..9; a number above 100
    // would otherwise pick up the coloured squares.
    tag[1] = static_cast<GlyphCode>(n / 10 <= 9 ? n / 10 : 10);
    // Channel 7 gives cells 0 and 7, channel 0 (taken as 100) gives 10 and 0, and 123 gives 10
    // twice.
    tag[2] = static_cast<GlyphCode>(n <= ChannelNoBlank ? n % 10 : 10);
  }
  DrawTinyGlyphs3(s, tag, c.MeterX + 1, c.MeterY + 85);
}

// The bar's line colours as its line cache knows them: a sounding bar in
// the colour of its kind (a channel of no kind as FM).
constexpr uint8_t BarDark = 1, BarDim = 2, BarFm = 3, BarSsg = 4, BarPcm = 5;
constexpr uint8_t BarSounding[4] = {BarFm, BarFm, BarSsg, BarPcm};

void DrawLevelBar(const Surface& s, const RowPass& pass, int channel, ChannelRowCache& c, int level,
                  bool sounding, int kind) {
  if (level == c.BarLength) return;
  const uint8_t colour = sounding ? BarSounding[kind & 3] : BarDim;
  RowLineCache& lines = CheckedLines(pass, channel);
  uint8_t wanted[64];
  std::memcpy(wanted, lines.Bar, sizeof wanted);
  if (c.BarLength < level) {
    // The old tip is darkened first, because the new tip or the lines below it may cover the same
    // line and must win.
    wanted[c.BarTip] = BarDark;
    wanted[level] = colour;
    c.BarTip = level;
    for (int j = 0; j < level; ++j) wanted[j] = colour;
  } else {
    for (int j = level; j < c.BarLength; ++j) wanted[j] = BarDark;
  }
  c.BarLength = level;
  const uint32_t colours[6] = {0,
                               Colour(pass, RoleIdle),
                               Colour(pass, RoleLevelResting),
                               Colour(pass, RoleLevelFm),
                               Colour(pass, RoleLevelSsg),
                               Colour(pass, RoleLevelPcm)};
  const LineLayout at = {c.RowX + 73, c.RowY, 1, 4, 2, 0, colours};
  DrawLines(s, lines.Bar, wanted, 64, at, &lines.BarStepsKnown, &lines.BarSteps);
}

void DrawEffectGlyphs(const Surface& s, const ChannelRowCache& c, const uint8_t* rec) {
  EffectMark marks[5];
  RowEffectMarks(rec, marks);
  GlyphCode codes[6];
  for (int i = 0; i < 5; ++i) codes[i] = marks[i].Glyph;
  codes[5] = 0;
  DrawSmallGlyphs(s, codes, c.RowX + 250, c.RowY + 6);
}

// Writes four cells whatever the note, so a shorter name also overwrites the rest of the one
// before it.
void DrawNoteName(const Surface& s, const ChannelRowCache& c, const RowView& v) {
  GlyphCode codes[5] = {10, 10, 10, 10, 0};
  const int note = v.Note;
  if (note < NoteRest) {
    codes[0] = 13;
    codes[1] = static_cast<GlyphCode>(v.Octave);
    codes[2] = v.Letter.Glyph;
    codes[3] = v.Letter.Sharp ? 11 : 10;
  } else if (note == NoteRest) {
    codes[1] = 31;
  }
  DrawSmallGlyphs(s, codes, c.RowX + 76, c.RowY + 6);
}

}  // namespace

void CountSoundingChannels(const WorkSnapshot& s, int channels, int32_t counts[4]) {
  counts[0] = counts[1] = counts[2] = counts[3] = 0;
  // The bound on MaxChannels keeps a larger `channels` from reading past the snapshot's arrays.
  for (int i = 0; i < channels && i < MaxChannels; ++i)
    if (const int counted = CountedKind(NoteIndex(SnapshotRecord(s, i)), s.KindArray[i])) ++counts[counted];
}

// Repeats one octave picture eight times. This also wipes any lit key, so the caller has to see
// that the key is drawn again.
void DrawKeyboardStrip(const Surface& s, const KeyboardColouring& keys, bool inUse, int rowX, int rowY) {
  const int sx = inUse ? keys.StripSourceX : DimmedStripX;
  for (int j = 0; j < Octaves; ++j)
    SurfaceCopy(s, rowX + 5 + OctavePitch * j, rowY + 15, OctaveWidth, OctaveHeight, sx, KeyBandY);
}

void DrawKeyChange(const Surface& s, const KeyboardColouring& keys, int kind, int oldNote, int newNote, int stripX,
                   int stripY) {
  // Negative notes count as no key too, and each half is skipped on its own: a rest after a note
  // only restores the old key.
  if (oldNote >= 0 && oldNote < NoteRest) CopyKeySprite(s, keys, kind, oldNote, false, stripX, stripY);
  if (newNote >= 0 && newNote < NoteRest) CopyKeySprite(s, keys, kind, newNote, true, stripX, stripY);
}

// With ShownNote set to a rest, DrawChannelRow finds a sounding note changed and lights its key
// again on the new strip.
void UpdateStripState(const Surface& s, const RowPass& pass, ChannelRowCache& c, const uint8_t* rec) {
  const int32_t inUse = RecordInUse(rec) ? 1 : 0;
  if (inUse == c.ShownInUse) return;
  c.ShownInUse = inUse;
  DrawKeyboardStrip(s, *pass.Keys, inUse != 0, c.RowX, c.RowY);
  c.ShownNote = NoteRest;  // the fresh strip has no lit key to restore
}

void DrawChannelRow(const Surface& s, const RowPass& pass, int channel, ChannelRowCache& c, const uint8_t* rec,
                    const WorkSnapshot& from) {
  const uint32_t flags = RecordChannelFlags(rec);
  const int kind = from.KindArray[channel];
  const RowView v = RowViewOf(rec, kind);
  const bool inUse = v.InUse;
  const int note = v.Note;
  const bool sounding = note < NoteRest;
  const int channelNo = from.ChannelNoArray[channel];
  const int mask = from.MaskArray[channel];
  const int pitch = PitchPosition(rec);
  const int pan = PanPosition(RecordPan(rec));

  // 1. sounding count
  if (const int counted = CountedKind(note, kind)) ++pass.SoundingCounts[counted];

  // 2, 3. kind group
  if (kind != c.ShownKind || mask != c.ShownMask || channelNo != c.ShownChannelNo || c.ForceRedraw) {
    c.ShownKind = kind;
    c.ShownMask = mask;
    c.ShownChannelNo = channelNo;
    DrawKindGroup(s, pass, c, v, mask, channelNo);
  }
  // The flag forces only the kind group; the other widgets go by their own cached values.
  c.ForceRedraw = 0;

  // 4. key-on box
  const int box = !inUse ? 0 : sounding ? 2 : 1;
  if (box != c.KeyBoxState) {
    SurfaceFill(s, c.RowX + 59, c.RowY, 13, 4, Colour(pass, KeyBoxRoles[box]));
    c.KeyBoxState = box;
  }

  // 5. level bar
  const int level = RecordBarLevel(rec) / 4;
  DrawLevelBar(s, pass, channel, c, level < BarLines ? level : BarLines, sounding, kind);

  // 6-8. tone, volume, detune
  const int tone = inUse ? v.Tone : BlankNumber;
  if (tone != c.ShownTone) {
    DrawSmallNumber3(s, tone, c.RowX + 123, c.RowY + 6);
    c.ShownTone = tone;
  }
  const int volume = inUse ? v.Volume : BlankNumber;
  if (volume != c.ShownVolume) {
    DrawSmallNumber3(s, volume, c.RowX + 164, c.RowY + 6);
    c.ShownVolume = volume;
  }
  const int detune = inUse ? v.Detune : BlankSigned;
  if (detune != c.ShownDetune) {
    DrawSmallSignedNumber(s, detune, c.RowX + 205, c.RowY + 6);
    c.ShownDetune = detune;
  }

  // 9. effect glyphs, redrawn only when the summary bits change
  const int32_t summary = static_cast<int32_t>(flags & EffectSummaryMask);
  if (summary != c.ShownEffectSummary) {
    c.ShownEffectSummary = summary;
    DrawEffectGlyphs(s, c, rec);
  }

  // 10. pan marker
  if (pan != c.ShownPanPos) {
    // Pan counts from the centre: 0 puts the marker at 243, and -32 to 31 keep its three pixels
    // inside this 66-pixel strip.
    SurfaceFill(s, c.RowX + 211, c.RowY + 2, 66, 2, Colour(pass, RoleIdle));
    if (pan != NoPan) SurfaceFill(s, c.RowX + 243 + pan, c.RowY + 2, 3, 2, Colour(pass, RolePanMarker));
    c.ShownPanPos = pan;
  }

  // 11. note name and lit key
  if (note != c.ShownNote) {
    DrawNoteName(s, c, v);
    // ShownNote must still hold the old note here, as it names the key to restore.
    DrawKeyChange(s, *pass.Keys, kind, c.ShownNote, note, c.RowX + 5, c.RowY + 15);
    c.ShownNote = note;
  }

  // 12. pitch marker; the last two positions would run into the history
  const int marker = sounding ? pitch / 22 : -1;
  if (marker != c.PitchMarkerPos) {
    // At -1 nothing was drawn; erasing at position 0 instead keeps the fill from starting left of
    // the marker's range.
    if (c.PitchMarkerPos < 0) c.PitchMarkerPos = 0;
    SurfaceFill(s, c.RowX + 5 + c.PitchMarkerPos, c.RowY + 12, 3, 2, Colour(pass, RoleIdle));
    if (marker >= 0 && marker <= 277)
      SurfaceFill(s, c.RowX + 5 + marker, c.RowY + 12, 3, 2, Colour(pass, pass.Keys->PitchMarker));
    c.PitchMarkerPos = marker;
  }

  // 13, 14. history before meter: the history's key-on test needs the old count
  StepPitchHistory(s, pass, c, rec, note, pitch);
  StepAttackMeter(s, pass, channel, c, rec);

  // 15. pan knob
  int frame = 0;
  // Eight pan positions share a frame: pan 16 gives frame 6, the centre frame 4. The division
  // rounds towards zero, so -7 to 7 all show the centre.
  if (inUse) frame = pan == NoPan ? KnobNoPositionFrame : pan / 8 + 4;
  if (frame != c.KnobFrame) {
    c.KnobFrame = frame;
    SurfaceCopy(s, c.MeterX, c.MeterY + 65, 19, 18, 20 * frame + 1, 56);
  }
}
