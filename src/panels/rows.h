// The channel rows: keyboard strip, kind group, numbers, effect glyphs, pan,
// note name, pitch marker, then the history, the meter and the pan knob.
#pragma once
#include <cstdint>

#include "base/palette.h"
#include "base/timing.h"
#include "gfx/surface.h"
#include "link/work_area.h"
#include "panels/caches.h"
#include "panels/keyboard.h"
#include "panels/row_pass.h"

extern const uint8_t KindTags[4];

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
