/*
 * Puts a Sequence in playable shape, in place. Both lists are sorted first, because the start of
 * the tempo map and the song's length are then read from their ends. A false return can leave the
 * sequence partly changed.
 */
#include "sim/sequence.h"

#include <algorithm>

bool NormalizeSequence(Sequence* seq) {
  if (seq->ticksPerBeat == 0) return false;
  std::stable_sort(seq->events.begin(), seq->events.end(),
                   [](const SeqEvent& x, const SeqEvent& y) { return x.tick < y.tick; });
  std::stable_sort(seq->tempo.begin(), seq->tempo.end(),
                   [](const TempoPoint& x, const TempoPoint& y) { return x.tick < y.tick; });
  for (auto& t : seq->tempo)
    if (t.usPerBeat == 0) t.usPerBeat = 500000;
  if (seq->tempo.empty() || seq->tempo.front().tick != 0)
    seq->tempo.insert(seq->tempo.begin(), TempoPoint{0, 500000u});  // 120 BPM until told
  uint32_t last = seq->events.empty() ? 0 : seq->events.back().tick;
  if (seq->lengthTicks < last) seq->lengthTicks = last;
  bool notes = false;
  for (const auto& e : seq->events)
    if (e.op == SeqOp::NoteOn && e.slot < MaxChannels) notes = true;
  if (!notes || seq->lengthTicks == 0) return false;
  // A loop start at or past the end would leave nothing to repeat.
  if (seq->loopTick >= seq->lengthTicks) seq->loopTick = 0;
  return true;
}
