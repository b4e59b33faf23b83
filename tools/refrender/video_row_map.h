// --rows: a replay of only some of the window's rows, packed in their
// order into as few units as hold them. Which rows sound in a range is
// worked out once, from the ticks as the window drew them; the frame code
// then draws the chosen rows through a row map (panels/frame.h).
#pragma once
#include <cstdint>
#include <string>

#include "link/work_area.h"
#include "panels/frame.h"
#include "record/replay_delay.h"

// What a pass over the recording saw of every row, while the window showed it.
struct RowSurvey {
  ReplayDelay delay;             // the window drew the delayed snapshots
  int units = 2;                 // the window's units, as the recording changes them
  bool primed = false;
  uint8_t seenKeyOns[MaxChannels] = {};  // as the attack meters last saw them
  bool sounded[MaxChannels] = {};        // in the range: a lit key or a key-on
  bool labelled[MaxChannels] = {};
  uint8_t kind[MaxChannels] = {}, number[MaxChannels] = {};  // the label it showed then
};

// A survey of a recording that starts with `units` units and was drawn
// `delayTicks` ticks late; false when the delay's memory cannot be had.
bool StartRowSurvey(RowSurvey* s, int units, uint32_t delayTicks);
void RowSurveyUnits(RowSurvey* s, int units);
// Every tick up to the range's end, in file order, with whether it is in the range.
void RowSurveyTick(RowSurvey* s, const WorkSnapshot& recorded, bool inRange);

// What --rows asks for: the rows that sound in the range ("used"), or rows
// by their place in the window, 1 to 64 (such as "1-8,17").
struct RowChoice {
  bool used = false;
  bool listed[MaxChannels] = {};
};
bool ParseRowChoice(const std::string& text, RowChoice* out, std::string* error);

// The rows chosen, in the window's order; none when "used" and nothing sounds.
RowMap ChosenRows(const RowChoice& choice, const RowSurvey& survey);
// The units a map's rows fill.
int UnitsForRows(const RowMap& map);
// The map as --rows takes it again: "1-9,17-32".
std::string RowListText(const RowMap& map);
// What --info says of them: "rows_kept N", "rows LIST", then "row PLACE LABEL"
// for each, labelled as the row showed it when it first sounded in the range.
std::string RowInfoText(const RowMap& map, const RowSurvey& survey);
