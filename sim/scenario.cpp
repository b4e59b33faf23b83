/*
 * Reads a small text script of timed settings and paints the work area it describes for a given
 * moment. LoadScenarioFile reads the file and hands the text to ParseScenario, which checks every
 * statement and sorts its settings into steps of rising time. BuildScenarioArea then replays the
 * steps reached so far onto a zeroed buffer, and ScenarioStepsInEffect counts those same steps.
 * The two field tables link the halves: parsing stores an index into them, and painting uses it to
 * find offset and width.
 */
#include "sim/scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sim/work_image.h"

namespace {

// bytes and isSigned set the range the parser accepts; bytes also sets how much of a record is
// written.
struct FieldInfo {
  const char* name;
  uint32_t offset;  // within the header or the record
  int bytes;
  bool isSigned;
};

// All eight are four bytes wide, and BuildScenarioArea relies on that by writing 4 without looking
// at bytes.
const FieldInfo HeaderFields[8] = {
    {"StatusFlags", 0, 4, false},      {"ElapsedTime", 4, 4, false}, {"Word2", 8, 4, false},
    {"Word3", 12, 4, false},           {"TotalClockCount", 16, 4, false},
    {"ClockCount", 20, 4, false},      {"Tempo", 24, 4, true},       {"LoopCount", 28, 4, false},
};

// Record field indices as stored in ScenarioSet::field.
const FieldInfo RecordFields[13] = {
    {"ChannelFlags", 0, 4, false}, {"Pitch", 8, 2, true},      {"Detune", 10, 2, true},
    {"BarLevel", 18, 2, false},    {"KeyOnCount", 20, 1, false}, {"Note", 21, 1, false},
    {"Tone", 22, 1, false},        {"Volume", 23, 1, false},   {"Pan", 24, 1, false},
    {"Effect1", 32, 2, false},     {"Effect2", 34, 2, false},  {"Effect3", 36, 2, false},
    {"Effect4", 38, 2, false},
};

// Names must match exactly, including case; -1 means not found.
int FindField(const FieldInfo* table, int n, const std::string& name) {
  for (int i = 0; i < n; ++i)
    if (name == table[i].name) return i;
  return -1;
}

// Takes decimal, 0x hex and, through base 0, octal: "010" is 8. The magnitude must fit 32 bits,
// which lets callers cast to uint32_t without loss.
bool ParseInt(const std::string& s, int64_t* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  bool neg = s[0] == '-';
  const char* digits = s.c_str() + (neg ? 1 : 0);
  // strtoull would itself accept a sign or leading space, so these are refused first; otherwise
  // "--5" would get through.
  if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ') return false;
  unsigned long long v = std::strtoull(digits, &end, 0);
  // errno catches overflow, and *end catches trailing text such as "12ms".
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  if (neg && (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) return false;
  *out = neg ? -int64_t(v) : int64_t(v);
  return true;
}

// Unsigned fields take 0..max; signed ones also their negative half.
bool InRange(const FieldInfo& f, int64_t v) {
  // Signed fields also accept the upper unsigned half, so a 2-byte one takes -32768..65535, and
  // 0xFFFF stores the same bytes as -1. The 64-bit sums leave room for 4-byte fields.
  int64_t max = (int64_t(1) << (8 * f.bytes)) - 1;
  int64_t min = f.isSigned ? -(int64_t(1) << (8 * f.bytes - 1)) : 0;
  return v >= min && v <= max;
}

// Accepts "all", one slot such as "5", or an inclusive range such as "0-7". The outputs are set
// only on success.
bool ParseSlots(const std::string& s, int* first, int* last) {
  if (s == "all") {
    *first = 0;
    *last = MaxChannels - 1;
    return true;
  }
  // "-3" splits at its first character, leaving an empty left half that ParseInt refuses.
  size_t dash = s.find('-');
  int64_t a, b;
  if (dash == std::string::npos) {
    if (!ParseInt(s, &a) || a < 0 || a >= MaxChannels) return false;
    b = a;
  } else {
    if (!ParseInt(s.substr(0, dash), &a) || !ParseInt(s.substr(dash + 1), &b)) return false;
    if (a < 0 || b >= MaxChannels || a > b) return false;
  }
  *first = int(a);
  *last = int(b);
  return true;
}

// Writes the low byte first, so -2 in two bytes is FE FF. Bytes past size are dropped, which lets
// a field be cut short by a small area; at is 64 bits wide so a large offset cannot wrap round
// into it.
void PutField(uint8_t* area, uint32_t size, uint64_t at, int bytes, int64_t value) {
  for (int i = 0; i < bytes; ++i)
    if (at + i < size) area[at + i] = uint8_t(uint64_t(value) >> (8 * i));
}

}  // namespace

// Works on a local Scenario and copies it out at the end, so a failed parse leaves *out as it was.
bool ParseScenario(const std::string& text, Scenario* out, std::string* error) {
  Scenario sc;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Points into sc.steps, whose storage can move when a step is added, so it is set again after
  // every insertion.
  ScenarioStep* step = nullptr;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    size_t hash = raw.find('#');
    // Everything from # on is a comment, and a line left empty is skipped but still counted for
    // messages.
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (w.empty()) continue;
    const std::string& cmd = w[0];
    int64_t v = 0;
    if (cmd == "records_offset" || cmd == "at" || cmd == "repeat") {
      if (w.size() != 2) return fail(cmd + " takes one number");
      if (!ParseInt(w[1], &v) || v < 0) return fail("not a number: " + w[1]);
      if (cmd == "records_offset") {
        if (v == 0) return fail("records_offset must not be 0");
        sc.recordsOffset = uint32_t(v);
      } else if (cmd == "repeat") {
        if (v == 0) return fail("repeat must be more than 0 ms");
        sc.repeatMs = uint32_t(v);
      } else {
        if (!sc.steps.empty() && uint32_t(v) < sc.steps.back().atMs)
          return fail("times must not go backwards");
        // Repeating the current time reuses its step: two "at 100" lines fill one step, and the
        // step count rises once.
        if (sc.steps.empty() || sc.steps.back().atMs != uint32_t(v)) sc.steps.push_back(ScenarioStep{uint32_t(v), {}});
        step = &sc.steps.back();
      }
      continue;
    }
    ScenarioSet set{};
    size_t valueAt = 0;
    if (cmd == "header") {
      if (w.size() != 3) return fail("header takes FIELD VALUE");
      int f = FindField(HeaderFields, 8, w[1]);
      if (f < 0) return fail("unknown header field " + w[1]);
      set.target = ScenarioSet::Header;
      set.field = f;
      set.firstSlot = set.lastSlot = 0;
      valueAt = 2;
    } else if (cmd == "kind" || cmd == "chno" || cmd == "mask") {
      if (w.size() != 3) return fail(cmd + " takes SLOTS VALUE");
      if (!ParseSlots(w[1], &set.firstSlot, &set.lastSlot)) return fail("bad slots " + w[1]);
      set.target = cmd == "kind" ? ScenarioSet::Kind : cmd == "chno" ? ScenarioSet::ChannelNo : ScenarioSet::Mask;
      set.field = 0;
      valueAt = 2;
    } else if (cmd == "rec") {
      if (w.size() != 4) return fail("rec takes SLOTS FIELD VALUE");
      if (!ParseSlots(w[1], &set.firstSlot, &set.lastSlot)) return fail("bad slots " + w[1]);
      int f = FindField(RecordFields, 13, w[2]);
      if (f < 0) return fail("unknown record field " + w[2]);
      set.target = ScenarioSet::Record;
      set.field = f;
      valueAt = 3;
    } else {
      return fail("unknown statement " + cmd);
    }
    if (!ParseInt(w[valueAt], &v)) return fail("not a number: " + w[valueAt]);
    // Kind, channel number and mask entries are single unsigned bytes, so they take 0..255.
    FieldInfo byteField{"", 0, 1, false};
    const FieldInfo& info = set.target == ScenarioSet::Header   ? HeaderFields[set.field]
                            : set.target == ScenarioSet::Record ? RecordFields[set.field]
                                                                : byteField;
    if (!InRange(info, v)) return fail("value out of range: " + w[valueAt]);
    set.value = v;
    // Settings before the first "at" belong to time 0. No step exists yet in that case, and a
    // later "at 0" joins this one.
    if (!step) {
      sc.steps.insert(sc.steps.begin(), ScenarioStep{0, {}});
      step = &sc.steps.front();
    }
    step->sets.push_back(set);
  }
  // A script without settings or times still gets one step, which shows a zeroed area.
  if (sc.steps.empty()) sc.steps.push_back(ScenarioStep{0, {}});
  *out = sc;
  return true;
}

bool LoadScenarioFile(const std::string& path, Scenario* out, std::string* error) {
  // Binary mode leaves CR LF as it is; the CR counts as white space when the line is split into
  // words.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    // Checked after each block, so reading stops soon after 4 MiB instead of taking in a huge
    // file.
    if (text.size() > (4u << 20)) {
      std::fclose(f);
      *error = path + ": too large for a scenario";
      return false;
    }
  }
  std::fclose(f);
  if (!ParseScenario(text, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Stopping at the first later step depends on the rising order ParseScenario enforces. With repeat
// 1000 and steps at 0, 400 and 900, 2450 ms becomes 450 and gives 2. A step at or after the repeat
// time is not reached.
int ScenarioStepsInEffect(const Scenario& sc, uint32_t elapsedMs) {
  const uint32_t t = sc.repeatMs ? elapsedMs % sc.repeatMs : elapsedMs;
  int n = 0;
  for (const ScenarioStep& step : sc.steps) {
    if (step.atMs > t) break;
    ++n;
  }
  return n;
}

void BuildScenarioArea(const Scenario& sc, uint32_t elapsedMs, uint8_t* area, uint32_t size,
                       uint32_t recordsOffset) {
  // Every call starts from zero and replays all steps reached, so nothing lingers from an earlier
  // call and a repeat returns to the first state.
  std::memset(area, 0, size);
  uint32_t t = elapsedMs;
  if (sc.repeatMs) t %= sc.repeatMs;
  for (const ScenarioStep& step : sc.steps) {
    // The same cut-off as ScenarioStepsInEffect; the two must agree or the logged step would
    // differ from the area shown.
    if (step.atMs > t) break;
    // Applied in script order, so a later setting of the same field wins.
    for (const ScenarioSet& s : step.sets) {
      switch (s.target) {
        case ScenarioSet::Header: PutField(area, size, HeaderFields[s.field].offset, 4, s.value); break;
        case ScenarioSet::Kind:
        case ScenarioSet::ChannelNo:
        case ScenarioSet::Mask: {
          uint32_t base = s.target == ScenarioSet::Kind        ? KindArrayOffset
                          : s.target == ScenarioSet::ChannelNo ? ChannelNoArrayOffset
                                                               : MaskArrayOffset;
          for (int i = s.firstSlot; i <= s.lastSlot; ++i) PutField(area, size, base + i, 1, s.value);
          break;
        }
        case ScenarioSet::Record: {
          // Pitch of slot 3 lands at recordsOffset + 3 * ChannelRecordSize + 8. The offset is the
          // caller's argument, not sc.recordsOffset.
          const FieldInfo& f = RecordFields[s.field];
          for (int i = s.firstSlot; i <= s.lastSlot; ++i)
            PutField(area, size, uint64_t(recordsOffset) + uint64_t(i) * ChannelRecordSize + f.offset, f.bytes,
                     s.value);
          break;
        }
      }
    }
  }
}
