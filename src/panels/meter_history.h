// The two widgets of a row that keep running state: the pitch history
// (17 scrolling dot columns) and the attack meter with its held peak line.
#pragma once
#include <cstdint>
#include "gfx/surface.h"
#include "panels/caches.h"
#include "panels/row_pass.h"

// `note` is the note index (0..95, 96 rest, 97 not in use), `pitch` the
// clamped pitch position 0..6143. Must run before StepAttackMeter, which
// updates SeenKeyOnCount.
void StepPitchHistory(const Surface& s, const RowPass& pass, ChannelRowCache& c, const uint8_t* rec, int note,
                      int pitch);
void StepAttackMeter(const Surface& s, const RowPass& pass, int channel, ChannelRowCache& c, const uint8_t* rec);
