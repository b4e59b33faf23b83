/*
 * Finds which rows of the window sound in a range of a recording, and packs the chosen rows into a
 * map. StartRowSurvey comes first, then unit changes and ticks in file order; ChosenRows joins the
 * survey with the parsed choice, and the text functions describe the result. Rows count from 0 in
 * the arrays and from 1 in the texts.
 */
#include "video_row_map.h"

#include <cstdlib>

#include "base/geometry.h"
#include "link/channel_record.h"
#include "record/export_midi.h"

bool StartRowSurvey(RowSurvey* s, int units, uint32_t delayTicks) {
  *s = RowSurvey();
  s->units = units;
  return InitReplayDelay(&s->delay, delayTicks);
}

void RowSurveyUnits(RowSurvey* s, int units) { s->units = units; }

void RowSurveyTick(RowSurvey* s, const WorkSnapshot& recorded, bool inRange) {
  const WorkSnapshot& shown = DelayedReplaySnapshot(&s->delay, recorded);
  // As the replay's first frame takes them: the key-ons already there are not new.
  if (!s->primed)
    for (int c = 0; c < MaxChannels; ++c) s->seenKeyOns[c] = RecordKeyOnCount(SnapshotRecord(shown, c));
  s->primed = true;
  const int channels = s->units * RowsPerUnit;
  for (int c = 0; c < channels && c < MaxChannels; ++c) {
    const uint8_t* rec = SnapshotRecord(shown, c);
    const uint8_t keyOns = RecordKeyOnCount(rec);
    // A key-on shorter than a tick lights no key but starts the meter.
    const bool sounds = NoteIndex(rec) < 96 || keyOns != s->seenKeyOns[c];
    // Kept up to date before the range too, so that a key-on from before it does not pass for a
    // new one at the range's first tick.
    s->seenKeyOns[c] = keyOns;
    if (!inRange) continue;
    // The label is taken at the row's first tick in the range, and once more when it first sounds;
    // after that it stays, whatever the channel turns into.
    if (!s->labelled[c] || (sounds && !s->sounded[c])) {
      s->kind[c] = shown.KindArray[c];
      s->number[c] = shown.ChannelNoArray[c];
      s->labelled[c] = true;
    }
    if (sounds) s->sounded[c] = true;
  }
}

bool ParseRowChoice(const std::string& text, RowChoice* out, std::string* error) {
  *out = RowChoice();
  if (text == "used") {
    out->used = true;
    return true;
  }
  const char* p = text.c_str();
  auto number = [&p](int* v) {
    // strtol would also take leading spaces and a sign, so the first character must be a digit.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    p = end;
    if (n < 1 || n > MaxChannels) return false;
    *v = int(n);
    return true;
  };
  for (;;) {
    int first = 0, last = 0;
    if (!number(&first)) break;
    last = first;
    if (*p == '-' && (++p, !number(&last))) break;
    if (last < first) break;
    // Marking places makes order and repeats harmless: "3,1-4" gives rows 1 to 4, once each.
    for (int r = first; r <= last; ++r) out->listed[r - 1] = true;
    if (!*p) return true;
    // After a comma the loop wants another number, so "1," fails.
    if (*p++ != ',') break;
  }
  *error = "--rows takes used, or rows by their place in the window from 1 to 64, such as 1-8,17";
  return false;
}

RowMap ChosenRows(const RowChoice& choice, const RowSurvey& survey) {
  RowMap map;
  for (int c = 0; c < MaxChannels; ++c)
    if (choice.used ? survey.sounded[c] : choice.listed[c]) map.Channels[map.Count++] = uint8_t(c);
  return map;
}

int UnitsForRows(const RowMap& map) {
  const int units = (map.Count + RowsPerUnit - 1) / RowsPerUnit;
  // An empty map still gets one unit.
  return units < 1 ? 1 : units;
}

std::string RowListText(const RowMap& map) {
  std::string text;
  // Each pass takes one run of neighbouring rows: channels 0, 1, 2 and 5 become "1-3,6".
  for (int i = 0; i < map.Count;) {
    int j = i;
    while (j + 1 < map.Count && map.Channels[j + 1] == map.Channels[j] + 1) ++j;
    text += (text.empty() ? "" : ",") + std::to_string(map.Channels[i] + 1);
    if (j > i) text += "-" + std::to_string(map.Channels[j] + 1);
    i = j + 1;
  }
  return text;
}

std::string RowInfoText(const RowMap& map, const RowSurvey& survey) {
  std::string text = "rows_kept " + std::to_string(map.Count) + "\nrows " + RowListText(map) + "\n";
  for (int i = 0; i < map.Count; ++i) {
    const int c = map.Channels[i];
    text += "row " + std::to_string(c + 1) + " " +
            (survey.labelled[c] ? ExportChannelName(survey.kind[c], survey.number[c]) : std::string("-")) + "\n";
  }
  return text;
}
