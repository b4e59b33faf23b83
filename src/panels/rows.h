// The channel rows: keyboard strip, kind group, numbers, effect glyphs, pan,
// note name, pitch marker, then the history, the meter and the pan knob.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/palette.h"
#include "base/timing.h"
#include "gfx/surface.h"
#include "link/work_area.h"
#include "panels/caches.h"
#include "panels/keyboard.h"

extern const uint8_t KindTags[4];

// What every row of one frame reads besides its own cache and record, and
// the frame's counts it adds to.
struct RowPass {
  const KeyboardColouring* Keys;
  const Palette* Colours;
  const SpeedTiming* Timing;
  uint32_t FrameCounter;    // frames drawn before this one
  int32_t* SoundingCounts;  // [kind 1..3], counted by DrawChannelRow
  RowLineCaches* Lines;     // the level bars' and meters' lines
  const std::atomic<uint32_t>* DrawnElsewhere;
};

// The line cache of `channel`, forgotten first if something else drew on the
// window since the lines were last checked.
RowLineCache& CheckedLines(const RowPass& pass, int channel);

// Redraws the keyboard strip when the channel's in-use bit changed.
void UpdateStripState(const Surface& s, const RowPass& pass, ChannelRowCache& c, const uint8_t* rec);
// Draws every widget of the row whose value changed, counts the channel as
// sounding, and steps its pitch history and attack meter. Reads the kind,
// channel number and mask of `channel` from `from`, the snapshot the record
// belongs to.
void DrawChannelRow(const Surface& s, const RowPass& pass, int channel, ChannelRowCache& c, const uint8_t* rec,
                    const WorkSnapshot& from);
// Counts, per kind, the channels below `channels` that sound a note in `s`
// as DrawChannelRow counts them, into counts[1..3] (zeroed first).
void CountSoundingChannels(const WorkSnapshot& s, int channels, int32_t counts[4]);
void DrawKeyboardStrip(const Surface& s, const KeyboardColouring& keys, bool inUse, int rowX, int rowY);
// Restores the key of `oldNote` and then lights the key of `newNote` in the
// colour of `kind` (values of 96 and above mean no key).
void DrawKeyChange(const Surface& s, const KeyboardColouring& keys, int kind, int oldNote, int newNote, int stripX,
                   int stripY);
