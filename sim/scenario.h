// Scenario files: a text description that fixes every field of the player's
// work area, held still or stepping at given times. The simulated player
// publishes them; the reference renderer draws what ZORVANE must show for them.
//
// Format, one statement per line, '#' starts a comment:
//   records_offset N            where the records start (default: the player's own)
//   at MS                       following statements take effect MS ms after start
//                               (statements before the first 'at' are at 0)
//   repeat MS                   the steps repeat with this period (optional)
//   header FIELD VALUE          FIELD: StatusFlags ElapsedTime Word2 Word3
//                               TotalClockCount ClockCount Tempo LoopCount
//   kind SLOTS VALUE            KindArray bytes
//   chno SLOTS VALUE            ChannelNoArray bytes
//   mask SLOTS VALUE            MaskArray bytes
//   rec SLOTS FIELD VALUE       FIELD: ChannelFlags Pitch Detune BarLevel KeyOnCount
//                               Note Tone Volume Pan Effect1 Effect2 Effect3 Effect4
// SLOTS is a slot number 0..63, a range A-B, or 'all'. VALUE is decimal,
// 0x-hex, or negative decimal for signed fields. Everything not set is 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScenarioSet {
  enum Target { Header, Kind, ChannelNo, Mask, Record } target;
  int field;        // header word index, or record field index (see scenario.cpp)
  int firstSlot, lastSlot;
  int64_t value;
};

struct ScenarioStep {
  uint32_t atMs;
  std::vector<ScenarioSet> sets;
};

struct Scenario {
  uint32_t recordsOffset = 0;  // 0: not given
  uint32_t repeatMs = 0;       // 0: no repeat
  std::vector<ScenarioStep> steps;  // in time order
};

// Parses `text`; on failure returns false with a message naming the line.
bool ParseScenario(const std::string& text, Scenario* out, std::string* error);
bool LoadScenarioFile(const std::string& path, Scenario* out, std::string* error);

// Writes the work area the scenario describes at `elapsedMs` into `area`
// (size bytes, laid out as the player's shared area with the records at
// recordsOffset). Bytes the scenario does not set are 0.
void BuildScenarioArea(const Scenario& sc, uint32_t elapsedMs, uint8_t* area, uint32_t size,
                       uint32_t recordsOffset);

// How many steps are in effect at `elapsedMs` (repeats included): when it
// changes, the published state has stepped.
int ScenarioStepsInEffect(const Scenario& sc, uint32_t elapsedMs);
