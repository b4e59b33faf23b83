/*
 * Builds an eight-bar looping song for four units of channels, written as MML text and turned into
 * one event list. BuildDemoSong sets tempo and loop length, then takes a part for each slot it
 * fills from UnitParts and hands it to AddPart, which parses the text, adjusts the notes, adds
 * generated bends and pans, and appends the result to the sequence. Units 1 to 3 play the parts of
 * unit 0 again with other levels, tones, pitches or delays. NormalizeSequence runs last, once all
 * events are in.
 */
#include "sim/demo_song.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/mml.h"
#include "sim/work_image.h"

namespace {

constexpr uint32_t Bar = 4 * MmlTicksPerBeat;
constexpr uint32_t Bars = 8;
constexpr double Pi = 3.14159265358979323846;

// Eight bars: C Am F G | C Am Dm G.
const char* const Melody =
    "o5 l8 e g >c4 <b a g4 | a g e4 c d e4 | f a >c4 d c <a4 | g f e d g2 |"
    " e g >c4 e d c4 < | a b >c4 <e a g4 | f e d f a4 g f | e d c d e d <b g";
const char* const Counter =
    "o4 g2 e2 | e2 c2 | a2 f2 | b2 g2 | g2 >c2< | e2 a2 | f2 a2 | b2 >d2<";
const char* const PadLow = "o4 c1 | c1 | c1 | d1 | c1 | c1 | d1 | d1";
const char* const PadMid = "o4 e1 | e1 | f1 | g1 | e1 | e1 | f1 | g1";
const char* const PadHigh = "o4 g1 | a1 | a1 | b1 | g1 | a1 | a1 | b1";
// Chord tones for the arpeggios, as notes of octave 5.
const int Chords[Bars][3] = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50},
                             {48, 52, 55}, {45, 48, 52}, {38, 41, 45}, {43, 47, 50}};
const int BassRoots[Bars] = {24, 21, 17, 19, 24, 21, 14, 19};  // octave 3 c = 24

// Gives each note its own octave, so the text does not depend on what came before it. Note 57 with
// length "8" becomes "o5a8": 57 / 12 + 1 = 5, and 57 % 12 = 9 picks "a". Notes must not be
// negative.
std::string NoteText(int note, const char* len) {
  static const char* const names[12] = {"c", "c+", "d", "d+", "e", "f", "f+", "g", "g+", "a", "a+", "b"};
  return "o" + std::to_string(note / 12 + 1) + names[note % 12] + len + " ";
}

std::string BassLine(bool octaveUp) {
  std::string s = "l8 ";
  for (uint32_t b = 0; b < Bars; ++b) {
    int root = BassRoots[b] + (octaveUp ? 12 : 0);
    // The third and seventh eighths jump an octave: a root of 24 plays 24 24 36 24 24 24 36 24.
    for (int i = 0; i < 8; ++i) s += NoteText(root + ((i % 4 == 2) ? 12 : 0), "8");
  }
  return s;
}

std::string Arpeggio(int shift) {
  std::string s;
  // Index 3 stands for the chord's first note an octave up. Bar 0 runs 48 52 55 60 55 52 48 52,
  // and two rounds of eight sixteenths fill the bar.
  static const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
  for (uint32_t b = 0; b < Bars; ++b)
    for (int r = 0; r < 2; ++r)
      for (int k : order) s += NoteText((k == 3 ? Chords[b][0] + 12 : Chords[b][k]) + shift, "16");
  return s;
}

std::string Repeat(const std::string& bar, uint32_t n = Bars) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += bar + " ";
  return s;
}

struct Part {
  std::string mml;
  uint8_t tone;
  uint8_t pan;
  std::string setup;  // effects and such, before the first note
  bool sweep;         // pan moves across
  bool bendIn;        // long notes slide up into pitch
};

// The sixteen parts of one unit: eight FM, four SSG, four PCM.
Part UnitParts(int slotInUnit) {
  switch (slotInUnit) {
    case 0: return {Melody, 12, 128, "V24,550 v112", false, true};
    case 1: return {BassLine(false), 33, 128, "q5 v120", false, false};
    case 2: return {PadLow, 5, 80, "H1 v80", true, false};
    case 3: return {PadMid, 5, 176, "v76", true, false};
    case 4: return {PadHigh, 5, 128, "T1 v72", false, false};
    case 5: return {Counter, 20, 96, "E2,64 v90", false, false};
    case 6: return {std::string("<") + Melody, 14, 160, "q6 v84", false, false};
    case 7: return {BassLine(true), 34, 140, "q2 v96", false, false};
    case 8: return {Arpeggio(0), 1, 110, "q4 v88", false, false};
    case 9: return {Arpeggio(12), 2, 150, "q3 D3 v70", true, false};
    case 10: return {Repeat("o6 r8 c8 r8 c8 r8 c8 r8 c8"), 3, 128, "q2 E3,256 v60", false, false};
    case 11: return {PadHigh, 4, 100, "E3,128 l8 v80", false, false};
    case 12: return {Repeat("o2 c4 r4 c8 c8 r4"), 64, 128, "v124", false, false};
    case 13:
      // Seven equal bars and then a fill of exactly one bar, so the part still ends with the loop.
      return {Repeat("o2 r4 e4 r4 e4", Bars - 1) + "r4 e4 e8 e16 e16 e8 e8", 65, 118, "v110", false, false};
    case 14: return {Repeat("o5 v100 f+8 v60 f+8 v100 f+8 v60 f+8 v100 f+8 v60 f+8 v100 f+8 v60 f+8"), 66,
                     150, "q3", false, false};
    default: return {"o5 a+1 r1 r1 r1 a+1 r1 r1 r1", 67, 90, "v100", false, false};
  }
}

void AddPart(Sequence* seq, uint8_t slot, const Part& part, uint32_t delay, int velocityPercent,
             int transpose, int detune, int toneShift) {
  std::string text = "@" + std::to_string((part.tone + toneShift) & 255) + " p" + std::to_string(part.pan) +
                     " " + part.setup + " ";
  if (detune) text += "D" + std::to_string(detune) + " ";
  std::vector<SeqEvent> events;
  uint32_t end = 0;
  std::string error;
  if (delay) text += "r" + std::to_string(192 / delay) + " ";
  // A part that does not parse adds no events, though its slot stays marked in use.
  if (!ParseMml(text + part.mml, slot, 0, &events, &end, &error)) return;
  for (auto& e : events) {
    if (e.op == SeqOp::NoteOn) {
      // Integer scaling can reach 0, so the result is held at 1 or more: 112 at 85 percent gives
      // 95, while 1 at 50 percent would give 0.
      e.b = std::max(1, e.b * velocityPercent / 100);
      // A note that would leave 0 to 95 keeps its pitch. The note-off branch must apply the same
      // test, or a note's on and off would name different pitches.
      if (e.a + transpose >= 0 && e.a + transpose <= 95) e.a += transpose;
    } else if (e.op == SeqOp::NoteOff) {
      if (e.a + transpose >= 0 && e.a + transpose <= 95) e.a += transpose;
    }
  }
  std::vector<SeqEvent> extra;
  if (part.bendIn) {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].op != SeqOp::NoteOn) continue;
      uint32_t t = events[i].tick;
      uint32_t len = 0;
      // The next note-off is taken as this note's end, which holds only while a part plays one
      // note at a time. With none left, len stays 0 and the note gets no bend.
      for (size_t j = i + 1; j < events.size(); ++j)
        if (events[j].op == SeqOp::NoteOff) {
          len = events[j].tick - t;
          break;
        }
      if (len < 2 * MmlTicksPerBeat - 12) continue;
      // Five steps, 3 ticks apart, reach 0 at tick 12, so the bend is over well inside the note.
      static const int ramp[5] = {-128, -96, -64, -32, 0};
      for (int k = 0; k < 5; ++k) extra.push_back(SeqEvent{t + uint32_t(k) * 3, slot, SeqOp::Bend, ramp[k], 0});
    }
  }
  if (part.sweep) {
    // Neighbouring slots start a quarter cycle apart. A cycle lasts two bars, so four fit the loop
    // and the pan joins up at its start; values run from 18 to 238.
    double phase = (slot % 4) * 0.25;
    for (uint32_t t = 0; t < Bars * Bar; t += 12) {
      double x = std::sin(2 * Pi * (double(t) / (2 * Bar) + phase));
      extra.push_back(SeqEvent{t, slot, SeqOp::Pan, int32_t(std::lround(128 + 110 * x)), 0});
    }
  }
  // The generated events go in before the wrap below, so they are brought round too. It subtracts
  // the loop length once, so no event may lie two loops out.
  events.insert(events.end(), extra.begin(), extra.end());
  // Echoes run past the loop's end; bring them round to its start.
  for (auto& e : events)
    if (e.tick >= Bars * Bar) e.tick -= Bars * Bar;
  seq->events.insert(seq->events.end(), events.begin(), events.end());
}

}  // namespace

Sequence BuildDemoSong() {
  Sequence seq;
  seq.title = "demo";
  seq.ticksPerBeat = MmlTicksPerBeat;
  // Tempo is in microseconds per beat: 60000000 / 454545 is about 132, and 500000 gives 120 from
  // the middle of the last bar.
  seq.tempo = {{0, 454545}, {7 * Bar + 2 * MmlTicksPerBeat, 500000}};  // 132 BPM, easing at the end
  seq.lengthTicks = Bars * Bar;
  seq.loopTick = 0;
  for (int unit = 0; unit < 4; ++unit) {
    for (int k = 0; k < 16; ++k) {
      int slot = unit * 16 + k;
      if (unit == 3 && k >= 12) continue;  // the last unit has no PCM: rows left empty
      uint8_t kind = k < 8 ? 1 : (k < 12 ? 2 : 3);
      int perUnit = k < 8 ? 8 : 4;
      int index = k < 8 ? k : (k < 12 ? k - 8 : k - 12);
      seq.kind[slot] = kind;
      // Numbers run on across units within each kind: unit 2, k 9 is slot 41 and the second SSG
      // channel there, so 2 * 4 + 1 + 1 = 10.
      seq.channelNo[slot] = uint8_t(unit * perUnit + index + 1);
      seq.inUse[slot] = true;
      Part part = UnitParts(k);
      // Part 10 is an SSG part but counts as drums, so it is neither detuned in unit 1 nor
      // transposed in unit 3.
      bool drums = kind == 3 || k == 10;
      switch (unit) {
        case 0: AddPart(&seq, uint8_t(slot), part, 0, 100, 0, 0, 0); break;
        case 1:  // a detuned double, panned the other way
          // Mirrors around the centre: 80 becomes 176, and 128 stays.
          part.pan = uint8_t(256 - part.pan);
          AddPart(&seq, uint8_t(slot), part, 0, 85, 0, drums ? 0 : (k % 2 ? -4 : 4), 1);
          break;
        case 2:  // a sixteenth-note echo
          AddPart(&seq, uint8_t(slot), part, 16, 65, 0, 0, 2);
          break;
        default:  // an eighth-note echo an octave up
          AddPart(&seq, uint8_t(slot), part, 8, 50, drums ? 0 : 12, 2, 3);
          break;
      }
    }
  }
  // Parts were appended slot by slot, with wrapped and generated events out of time order, so this
  // has to follow the last AddPart.
  NormalizeSequence(&seq);
  return seq;
}
