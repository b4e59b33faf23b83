/*
 * Turns the bytes of a MIDI file into per-track event lists, and those lists into a slot-based
 * sequence for the player. ParseMidi checks the header and walks the chunks, handing each track
 * chunk to ParseTrack, which reads it through a Cursor and shares one event count and one last
 * tick with the other tracks. SequenceFromMidi then merges the tracks by tick, counts simultaneous
 * notes to share out slots, and goes through the merged events again to emit slot events. Both
 * entry points build their result in a local and move it to the caller only on success.
 */
#include "sim/midi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t MaxTick = 0x7FFFFFFF;
// Limits the channel messages of all tracks together: ParseMidi hands the same counter to every
// ParseTrack call.
constexpr size_t MaxEvents = 4u << 20;
constexpr int MaxVoicesPerChannel = 8;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  bool byte(uint8_t* b) {
    if (p >= end) return false;
    *b = *p++;
    return true;
  }
  // Seven bits a byte, highest first, and a set top bit means another byte follows: 0x81 0x48
  // gives (1 << 7) | 0x48 = 200. Four bytes hold at most 0x0FFFFFFF. On failure *v is left alone,
  // but the cursor has already moved.
  bool vlq(uint32_t* v) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(&b)) return false;
      r = (r << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        *v = r;
        return true;
      }
    }
    return false;  // more than four bytes
  }
  bool skip(uint32_t n) {
    // Compares with what is left instead of forming p + n, which could point far outside the
    // buffer. Skipping exactly to the end is allowed.
    if (uint32_t(end - p) < n) return false;
    p += n;
    return true;
  }
};

// Appends one track's events with ticks counted from the track's start. *lastTick is only ever
// raised, so after the last track it holds the latest end of them all.
bool ParseTrack(const uint8_t* data, uint32_t length, std::vector<MidiEvent>* events, uint32_t* lastTick,
                size_t* total, std::string* reason) {
  Cursor c{data, data + length};
  uint64_t tick = 0;
  // Zero means no running status; a real one is at least 0x80.
  uint8_t running = 0;
  while (c.p < c.end) {
    uint32_t delta;
    if (!c.vlq(&delta)) {
      *reason = "bad or cut-off delta time";
      return false;
    }
    // Summed in 64 bits and checked after every delta, so the sum cannot wrap and the casts to
    // uint32_t below lose nothing.
    tick += delta;
    if (tick > MaxTick) {
      *reason = "track is too long";
      return false;
    }
    uint8_t b;
    if (!c.byte(&b)) {
      *reason = "track ends inside an event";
      return false;
    }
    uint8_t status = b;
    if (b < 0x80) {
      if (!running) {
        *reason = "data byte without a status";
        return false;
      }
      status = running;
      // Running status: after 90 3C 64, the bytes 00 3E 64 are a delta of 0 and another 0x90
      // message. The 3E goes back so that the common data read below finds it as d1.
      --c.p;  // b was the first data byte
    }
    if (status == 0xFF) {
      running = 0;
      uint8_t type;
      uint32_t len;
      if (!c.byte(&type) || !c.vlq(&len) || uint32_t(c.end - c.p) < len) {
        *reason = "meta event runs past the end of its track";
        return false;
      }
      // Tempo is a 24-bit big-endian count of microseconds per beat: 07 A1 20 is 500000, or 120
      // BPM. Zero is dropped because the player divides by this value.
      if (type == 0x51 && len == 3) {
        uint32_t us = (uint32_t(c.p[0]) << 16) | (uint32_t(c.p[1]) << 8) | c.p[2];
        if (us) events->push_back(MidiEvent{uint32_t(tick), 0xFF, 0, 0, us});
      }
      c.p += len;
      // Bytes after the end mark are ignored, and ParseMidi still finds the next chunk because it
      // steps by the chunk's length. The mark's own delta is already in tick, so trailing silence
      // counts towards the song's length.
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      running = 0;
      uint32_t len;
      if (!c.vlq(&len) || !c.skip(len)) {
        *reason = "system exclusive event runs past the end of its track";
        return false;
      }
      continue;
    }
    if (status >= 0xF0) {
      *reason = "unexpected system message in a track";
      return false;
    }
    running = status;
    uint8_t d1 = 0, d2 = 0;
    // 0xCn and 0xDn share their top three bits, so one mask finds both kinds of message with a
    // single data byte.
    int count = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
    if (!c.byte(&d1) || (count == 2 && !c.byte(&d2))) {
      *reason = "track ends inside an event";
      return false;
    }
    // For a message with one data byte d2 is still 0, so the test fits both sizes.
    if ((d1 | d2) & 0x80) {
      *reason = "status byte where data was expected";
      return false;
    }
    if (++*total > MaxEvents) {
      *reason = "too many events";
      return false;
    }
    events->push_back(MidiEvent{uint32_t(tick), status, d1, d2, 0});
  }
  *lastTick = std::max(*lastTick, uint32_t(tick));
  return true;
}

}  // namespace

bool ParseMidi(const uint8_t* data, size_t size, MidiFile* out, std::string* reason) {
  MidiFile m;
  // 14 bytes are the chunk name, its length and the three 16-bit header fields. This check also
  // keeps size - 8 below from wrapping.
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) {
    *reason = "not a standard MIDI file";
    return false;
  }
  uint32_t hlen = Be32(data + 4);
  if (hlen < 6 || hlen > size - 8) {
    *reason = "bad header length";
    return false;
  }
  m.format = Be16(data + 8);
  uint16_t ntracks = Be16(data + 10);
  m.division = Be16(data + 12);
  if (m.format > 1) {
    *reason = "MIDI format " + std::to_string(m.format) + " is not supported";
    return false;
  }
  if (ntracks == 0 || (m.format == 0 && ntracks != 1)) {
    *reason = "bad track count";
    return false;
  }
  if (m.division & 0x8000) {
    // The high byte is the negative frame rate, the low byte the ticks per frame. 0xE728 is 25
    // frames of 40 ticks, so 1000 ticks a second and 500 per half-second beat.
    int fps = -int(int8_t(m.division >> 8));
    int perFrame = m.division & 0xFF;
    if (fps <= 0 || perFrame == 0) {
      *reason = "bad SMPTE division";
      return false;
    }
    m.smpte = true;
    m.ticksPerBeat = uint32_t(fps * perFrame) / 2;  // a beat of half a second
    if (m.ticksPerBeat == 0) m.ticksPerBeat = 1;
  } else {
    if (m.division == 0) {
      *reason = "zero ticks per beat";
      return false;
    }
    m.ticksPerBeat = m.division;
  }
  // Steps by the stated header length, so a header longer than six bytes has its extra fields
  // passed over.
  size_t pos = 8 + size_t(hlen);
  size_t total = 0;
  // Stops after the announced number of tracks. A file with fewer is accepted as long as it holds
  // at least one.
  while (pos < size && m.tracks.size() < ntracks) {
    if (size - pos < 8) {
      *reason = "file ends inside a chunk header";
      return false;
    }
    uint32_t len = Be32(data + pos + 4);
    // Subtracting is sound here because at least 8 bytes are known to remain; adding len to pos
    // first might wrap where size_t has 32 bits.
    if (len > size - pos - 8) {
      *reason = "chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(data + pos, "MTrk", 4) == 0) {
      m.tracks.emplace_back();
      // The new track is already in the list, so its size is the track's number counted from 1 in
      // the message.
      if (!ParseTrack(data + pos + 8, len, &m.tracks.back(), &m.lastTick, &total, reason)) {
        *reason = "track " + std::to_string(m.tracks.size()) + ": " + *reason;
        return false;
      }
    }
    pos += 8 + size_t(len);  // other chunk types are skipped
  }
  if (m.tracks.empty()) {
    *reason = "no tracks";
    return false;
  }
  *out = std::move(m);
  return true;
}

namespace {

struct Merged {
  MidiEvent e;
  size_t track;
  size_t index;
};

// Folds a pitch into the 96 display notes by whole octaves, so its name stays: 60 gives 36, 23
// gives -1 and then 11, 120 gives 96 and then 84.
int DisplayNote(int midiNote) {
  int n = midiNote - 24;  // MIDI 60 is the C of octave 4
  while (n < 0) n += 12;
  while (n > 95) n -= 12;
  return n;
}

}  // namespace

bool SequenceFromMidi(const MidiFile& midi, Sequence* out, std::string* reason) {
  std::vector<Merged> all;
  for (size_t t = 0; t < midi.tracks.size(); ++t)
    for (size_t i = 0; i < midi.tracks[t].size(); ++i) all.push_back(Merged{midi.tracks[t][i], t, i});
  // Must be stable: events of one tick stay in track and file order, so a note-off written before
  // a note-on is still handled first.
  std::stable_sort(all.begin(), all.end(), [](const Merged& a, const Merged& b) { return a.e.tick < b.e.tick; });

  // First pass: how many notes each channel sounds at once, and its first program.
  int poly[16] = {}, sounding[16] = {}, program[16];
  // -1 marks a channel without a program change, since 0 is a real program.
  std::fill(std::begin(program), std::end(program), -1);
  for (const Merged& m : all) {
    int ch = m.e.status & 0x0F, type = m.e.status & 0xF0;
    if (m.e.status == 0xFF) continue;
    // A note-on with velocity 0 is a note-off, so it falls through to the next branch, where a
    // stray one cannot take the count below zero.
    if (type == 0x90 && m.e.data2) {
      poly[ch] = std::max(poly[ch], ++sounding[ch]);
    } else if ((type == 0x80 || type == 0x90) && sounding[ch] > 0) {
      --sounding[ch];
    } else if (type == 0xC0 && program[ch] < 0) {
      program[ch] = m.e.data1;
    }
  }
  int voices[16] = {}, used = 0;
  for (int ch = 0; ch < 16; ++ch) {
    voices[ch] = std::min(poly[ch], MaxVoicesPerChannel);
    used += voices[ch];
  }
  if (used == 0) {
    *reason = "no notes to play";
    return false;
  }
  while (used > MaxChannels) {  // take from the widest until it fits
    // Sixteen channels wanting 8 voices each end with 4 each. Above 64 voices the widest of 16
    // channels has at least 5, so no channel that plays loses its last one.
    int widest = int(std::max_element(voices, voices + 16) - voices);
    --voices[widest];
    --used;
  }

  Sequence seq;
  seq.title = "midi";
  seq.ticksPerBeat = midi.ticksPerBeat;
  int firstSlot[16] = {}, slot = 0, kindCount[4] = {};
  for (int ch = 0; ch < 16; ++ch) {
    firstSlot[ch] = slot;
    int p = program[ch] < 0 ? 0 : program[ch];
    // ch counts from 0, so 9 is MIDI channel 10. The first program decides the kind for the whole
    // song, and a channel without one counts as program 0.
    uint8_t kind = ch == 9 ? 3 : ((p >= 8 && p <= 15) || (p >= 80 && p <= 87)) ? 2 : 1;
    for (int v = 0; v < voices[ch]; ++v, ++slot) {
      seq.kind[slot] = kind;
      seq.channelNo[slot] = uint8_t(++kindCount[kind]);
      seq.inUse[slot] = true;
    }
  }

  // Keeps the raw MIDI pitch, not the display note: 12 and 24 both display as 0, and a note-off
  // must not end the wrong one. -1 means free; since is the serial number of the last strike.
  struct Voice {
    int midiNote = -1;
    uint64_t since = 0;
  };
  Voice voice[MaxChannels];
  uint64_t order = 0;
  int bendRange[16], rpn[16][2], volume[16], expression[16];
  std::fill(std::begin(bendRange), std::end(bendRange), 2);
  std::fill(std::begin(volume), std::end(volume), 100);
  std::fill(std::begin(expression), std::end(expression), 127);
  // 127/127 selects no parameter, so a data entry (controller 6) before any selection leaves the
  // bend range alone.
  for (auto& r : rpn) r[0] = r[1] = 127;
  int bendValue[16] = {};

  // Reaches silent voices too, because any of them may be picked for the channel's next note.
  auto toAll = [&](int ch, uint32_t tick, SeqOp op, int32_t a, int32_t b) {
    for (int v = 0; v < voices[ch]; ++v)
      seq.events.push_back(SeqEvent{tick, uint8_t(firstSlot[ch] + v), op, a, b});
  };
  for (const Merged& m : all) {
    const MidiEvent& e = m.e;
    if (e.status == 0xFF) {
      if (!midi.smpte) seq.tempo.push_back(TempoPoint{e.tick, e.tempo});
      continue;
    }
    int ch = e.status & 0x0F, type = e.status & 0xF0;
    if (voices[ch] == 0) continue;
    if (type == 0x90 && e.data2) {
      int pick = -1;
      for (int v = 0; v < voices[ch]; ++v) {  // a free voice, least recently used
        int s = firstSlot[ch] + v;
        if (voice[s].midiNote < 0 && (pick < 0 || voice[s].since < voice[pick].since)) pick = s;
      }
      // The stolen note gets no NoteOff event; the new NoteOn on the slot replaces it. Its own
      // note-off later matches no voice, unless another holds the same pitch, and is dropped.
      if (pick < 0)
        for (int v = 0; v < voices[ch]; ++v) {  // else the oldest note gives way
          int s = firstSlot[ch] + v;
          if (pick < 0 || voice[s].since < voice[pick].since) pick = s;
        }
      voice[pick].midiNote = e.data1;
      voice[pick].since = ++order;
      seq.events.push_back(SeqEvent{e.tick, uint8_t(pick), SeqOp::NoteOn, DisplayNote(e.data1), e.data2});
    } else if (type == 0x80 || type == 0x90) {
      // The oldest voice of that pitch: a note struck again in the same tick
      // as the old one ends must keep sounding.
      int pick = -1;
      for (int v = 0; v < voices[ch]; ++v) {
        int s = firstSlot[ch] + v;
        if (voice[s].midiNote == e.data1 && (pick < 0 || voice[s].since < voice[pick].since)) pick = s;
      }
      if (pick >= 0) {
        voice[pick].midiNote = -1;
        seq.events.push_back(SeqEvent{e.tick, uint8_t(pick), SeqOp::NoteOff, DisplayNote(e.data1), 0});
      }
    } else if (type == 0xE0) {
      bendValue[ch] = ((e.data2 << 7) | e.data1) - 8192;
      // In 1/64 semitone: data bytes 0 and 96 give 12288 - 8192 = 4096, and with a range of 2 that
      // is 4096 * 2 * 64 / 8192 = 64, one semitone.
      toAll(ch, e.tick, SeqOp::Bend, bendValue[ch] * bendRange[ch] * 64 / 8192, 0);
    } else if (type == 0xC0) {
      toAll(ch, e.tick, SeqOp::Tone, e.data1, 0);
    } else if (type == 0xB0) {
      int v = e.data2;
      switch (e.data1) {
        case 1: toAll(ch, e.tick, SeqOp::Vibrato, v * 48 / 127, v ? 550 : 0); break;
        case 6:
          // Only parameter 0/0, the bend range in semitones, is taken from data entry.
          if (rpn[ch][0] == 0 && rpn[ch][1] == 0) bendRange[ch] = std::min(v, 24);
          break;
        case 7: volume[ch] = v; toAll(ch, e.tick, SeqOp::Level, volume[ch] * expression[ch] / 127, 0); break;
        case 11: expression[ch] = v; toAll(ch, e.tick, SeqOp::Level, volume[ch] * expression[ch] / 127, 0); break;
        case 10: toAll(ch, e.tick, SeqOp::Pan, 1 + 2 * v, 0); break;
        case 64: toAll(ch, e.tick, SeqOp::Hold, v >= 64, 0); break;
        case 92: toAll(ch, e.tick, SeqOp::Tremolo, v >= 64, 0); break;
        case 93: toAll(ch, e.tick, SeqOp::Detune, v / 2, 0); break;
        case 100: rpn[ch][1] = v; break;
        case 101: rpn[ch][0] = v; break;
        case 120:
        case 123:
          // Frees the voices here as well, so later note-offs for these notes emit nothing. The -1
          // in the event matches whatever note the slot plays.
          for (int k = 0; k < voices[ch]; ++k) voice[firstSlot[ch] + k].midiNote = -1;
          toAll(ch, e.tick, SeqOp::NoteOff, -1, 0);
          break;
      }
    }
  }
  // A song whose events all lie at tick 0 still gets a length of one tick.
  seq.lengthTicks = std::max<uint32_t>(midi.lastTick, 1);
  seq.loopTick = 0;
  if (!NormalizeSequence(&seq)) {
    *reason = "no notes to play";
    return false;
  }
  *out = std::move(seq);
  return true;
}
