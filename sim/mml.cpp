/*
 * Parses the music text in one pass, one command character at a time, with Reader holding the
 * position. Octave, default length, gate and velocity are parser state that shapes later notes,
 * while tone, pan, bend and the other effects become events at the current tick. Only notes and
 * rests move the time on. Events collect in a local list and reach the caller once the whole text
 * has parsed.
 */
#include "sim/mml.h"

#include <cctype>

namespace {

struct Reader {
  const std::string& s;
  size_t i = 0;
  explicit Reader(const std::string& t) : s(t) {}
  bool more() const { return i < s.size(); }
  // Gives '\0' at the end of the text, which matches no digit or sign, so callers can test the
  // next character without a bounds check.
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  bool number(long* v, bool allowSign) {
    size_t start = i;
    bool neg = false;
    if (allowSign && (peek() == '-' || peek() == '+')) {
      neg = peek() == '-';
      ++i;
    }
    if (!std::isdigit(static_cast<unsigned char>(peek()))) {
      i = start;
      return false;
    }
    // The loop stops once n reaches a million, so it holds at most seven significant digits and
    // cannot overflow a 32-bit long. An eighth digit makes the number fail.
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(peek())) && n < 1000000) n = n * 10 + (s[i++] - '0');
    if (std::isdigit(static_cast<unsigned char>(peek()))) return false;  // absurdly long
    *v = neg ? -n : n;
    return true;
  }
};

// A whole note is 192 ticks, so 8 gives 24. Lengths that do not divide evenly, such as 5, are
// refused and *ticks is left alone.
bool LengthTicks(long n, uint32_t* ticks) {
  if (n <= 0 || n > 192 || 192 % n != 0) return false;
  *ticks = uint32_t(192 / n);
  return true;
}

}  // namespace

bool ParseMml(const std::string& text, uint8_t slot, uint32_t startTick, std::vector<SeqEvent>* out,
              uint32_t* endTick, std::string* error) {
  static const int pitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  Reader r(text);
  uint32_t tick = startTick;
  int octave = 4;
  uint32_t deflen = 48;
  int gate = 7;
  int velocity = 100;
  std::vector<SeqEvent> events;
  auto fail = [&](const std::string& what) {
    *error = what + " at position " + std::to_string(r.i);
    return false;
  };
  auto emit = [&](SeqOp op, int32_t a, int32_t b) { events.push_back(SeqEvent{tick, slot, op, a, b}); };
  auto range = [&](long v, long lo, long hi, const char* what) {
    if (v < lo || v > hi) return fail(std::string(what) + " out of range");
    return true;
  };
  while (r.more()) {
    char c = r.s[r.i];
    if (c == ' ' || c == '|' || c == '\n' || c == '\t') {
      ++r.i;
      continue;
    }
    ++r.i;
    long v = 0, w = 0;
    if ((c >= 'a' && c <= 'g') || c == 'r') {
      int note = 0;
      if (c != 'r') {
        // Octave 4 f+ is 3 * 12 + 5 + 1 = 42. Signs add up, and the range is checked only after
        // the last one.
        note = (octave - 1) * 12 + pitchClass[c - 'a'];
        while (r.peek() == '+' || r.peek() == '#' || r.peek() == '-') note += (r.s[r.i++] == '-') ? -1 : 1;
      }
      uint32_t len = deflen;
      if (r.number(&v, false) && !LengthTicks(v, &len)) return fail("bad length");
      uint32_t add = len;
      // Each dot adds half of the previous addition: a quarter of 48 becomes 72, then 84. A 64th
      // of 3 ticks takes one dot; the second would add nothing and fails.
      while (r.peek() == '.') {
        ++r.i;
        add /= 2;
        if (add == 0) return fail("too many dots");
        len += add;
      }
      if (c != 'r') {
        if (note < 0 || note > 95) return fail("note out of range");
        // A quarter at gate 7 is held for 48 * 7 / 8 = 42 ticks; a note always lasts at least one.
        // As down never exceeds len, the NoteOff comes no later than the next event and the list
        // stays in time order.
        uint32_t down = len * uint32_t(gate) / 8;
        if (down == 0) down = 1;
        emit(SeqOp::NoteOn, note, velocity);
        events.push_back(SeqEvent{tick + down, slot, SeqOp::NoteOff, note, 0});
      }
      tick += len;
    } else if (c == '<' || c == '>') {
      octave += c == '>' ? 1 : -1;
      if (octave < 1 || octave > 8) return fail("octave out of range");
    } else if (c == 'o' || c == 'l' || c == 'q' || c == 'v' || c == '@' || c == 'p' || c == 'T' || c == 'H') {
      if (!r.number(&v, false)) return fail(std::string("number expected after ") + c);
      switch (c) {
        case 'o': if (!range(v, 1, 8, "octave")) return false; octave = int(v); break;
        case 'l': if (!LengthTicks(v, &deflen)) return fail("bad length"); break;
        case 'q': if (!range(v, 1, 8, "gate")) return false; gate = int(v); break;
        case 'v': if (!range(v, 1, 127, "velocity")) return false; velocity = int(v); break;
        case '@': if (!range(v, 0, 255, "tone")) return false; emit(SeqOp::Tone, int32_t(v), 0); break;
        case 'p': if (!range(v, 0, 255, "pan")) return false; emit(SeqOp::Pan, int32_t(v), 0); break;
        case 'T': emit(SeqOp::Tremolo, v != 0, 0); break;
        case 'H': emit(SeqOp::Hold, v != 0, 0); break;
      }
    } else if (c == 'D' || c == 'B') {
      if (!r.number(&v, true)) return fail(std::string("number expected after ") + c);
      if (!range(v, -32768, 32767, c == 'D' ? "detune" : "bend")) return false;
      emit(c == 'D' ? SeqOp::Detune : SeqOp::Bend, int32_t(v), 0);
    } else if (c == 'V' || c == 'E') {
      if (!r.number(&v, false) || r.peek() != ',') return fail(std::string("two numbers expected after ") + c);
      ++r.i;
      if (!r.number(&w, false)) return fail(std::string("two numbers expected after ") + c);
      if (c == 'V') {
        if (!range(v, 0, 768, "vibrato depth") || !range(w, 0, 2000, "vibrato rate")) return false;
        emit(SeqOp::Vibrato, int32_t(v), int32_t(w));
      } else {
        if (!range(v, 0, 3, "effect slot") || !range(w, 0, 65535, "effect bits")) return false;
        emit(SeqOp::Effect, int32_t(v), int32_t(w));
      }
    } else {
      // Steps back so that the reported position is that of the bad character itself.
      --r.i;
      return fail(std::string("unexpected '") + c + "'");
    }
  }
  out->insert(out->end(), events.begin(), events.end());
  *endTick = tick;
  return true;
}
