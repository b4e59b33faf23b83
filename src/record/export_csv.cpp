/*
 * Turns recorded ticks into CSV lines, one for each channel whose visible state differs from the
 * last one written. Call CsvBegin, then CsvTick for each tick in order, then CsvFinish. CsvTick
 * builds lines without their frame field and queues them by tick; the tick whose frame first shows
 * them supplies the field, and CsvFinish writes what is left with the field empty.
 */
#include "record/export_csv.h"

#include <algorithm>
#include <cstdio>

bool ExportRow::operator==(const ExportRow& o) const {
  // The key-on count takes part, so striking the same note again still gives a line.
  return shown == o.shown && kind == o.kind && number == o.number && noteIndex == o.noteIndex && tone == o.tone &&
         volume == o.volume && detune == o.detune && pan == o.pan && std::equal(effects, effects + 6, o.effects) &&
         keyOnCount == o.keyOnCount && masked == o.masked;
}

std::string ExportNoteName(const RowView& v) {
  if (v.Note == 96) return "R";
  if (v.Note > 95) return "";
  std::string name = "o";
  name += char('0' + v.Octave);
  name += v.Letter.Letter;
  if (v.Letter.Sharp) name += '+';
  return name;
}

namespace {

ExportRow ExportRowOf(const WorkSnapshot& s, int channel, const uint8_t* rec, const RowView& v) {
  ExportRow r;
  r.shown = true;
  r.kind = v.Kind;
  r.number = s.ChannelNoArray[channel];
  r.noteIndex = v.Note;
  // Otherwise tone and volume keep -1, which CsvTick writes as empty fields.
  if (v.InUse) {
    r.tone = v.Tone;
    r.volume = v.Volume;
    r.detune = v.Detune;
  }
  r.pan = RecordPan(rec);
  EffectMark marks[5];
  RowEffectMarks(rec, marks);
  for (int i = 0; i < 5; ++i) r.effects[i] = marks[i].Letter;
  r.effects[5] = 0;
  r.keyOnCount = RecordKeyOnCount(rec);
  r.masked = s.MaskArray[channel] != 0;
  return r;
}

}  // namespace

void CsvBegin(CsvExport* e, uint32_t delayTicks) {
  *e = CsvExport();
  e->delayTicks = delayTicks;
  e->text = "tick,ms,play_time,channel,kind,number,key,note,tone,volume,detune,pan,effects,key_on_count,masked,frame\n";
}

namespace {

// `lines` without their last field: each line ends with its comma.
void AppendWithFrame(std::string* text, const std::string& lines, const std::string& frame) {
  // Each line must end in a newline: without one, `end` would be npos and `end + 1` would wrap to
  // 0, starting the text over.
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    text->append(lines, at, end - at);
    *text += frame;
    *text += '\n';
    at = end + 1;
  }
}

}  // namespace

void CsvFinish(CsvExport* e) {
  for (const std::string& lines : e->waiting) AppendWithFrame(&e->text, lines, "");
  e->waiting.clear();
}

void CsvTick(CsvExport* e, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
  if (!e->any) {
    e->any = true;
    e->firstClock = clock;
    e->firstTick = tick;
  }
  // The number of ticks taken before this one.
  const uint32_t index = e->seen++;
  const int shown = std::clamp(units, 1, 4) * 16;
  const uint32_t play = s.Header[HdrElapsedTime];
  char head[80];
  // The unsigned differences stay right even if the clock wraps. A play time of 12345 prints as
  // 123.45.
  std::snprintf(head, sizeof head, "%lu,%lu,%lu.%02lu,", static_cast<unsigned long>(tick - e->firstTick),
                static_cast<unsigned long>(clock - e->firstClock), static_cast<unsigned long>(play / 100),
                static_cast<unsigned long>(play % 100));
  std::string lines;
  for (int c = 0; c < MaxChannels; ++c) {
    if (c >= shown) {
      e->last[c].shown = false;  // a row that comes back gets a line again
      continue;
    }
    const uint8_t* rec = s.Records + ChannelRecordSize * c;
    const RowView v = RowViewOf(rec, s.KindArray[c]);
    const ExportRow r = ExportRowOf(s, c, rec, v);
    // `last` starts with `shown` false, so a channel's first visible tick always gives a line.
    if (r == e->last[c]) continue;
    e->last[c] = r;
    std::string& t = lines;
    t += head;
    t += std::to_string(c);
    t += ',';
    t += *v.KindName ? v.KindName : "-";
    t += ',';
    if (r.number) t += std::to_string(r.number);
    t += ',';
    if (r.noteIndex < 96) t += std::to_string(r.noteIndex);
    t += ',';
    t += ExportNoteName(v);
    t += ',';
    if (r.tone >= 0) t += std::to_string(r.tone);
    t += ',';
    if (r.volume >= 0) t += std::to_string(r.volume);
    t += ',';
    // Tone decides here, because a detune may itself be negative and so has no value to spare for
    // blank.
    if (r.tone >= 0) t += std::to_string(r.detune);
    t += ',';
    t += std::to_string(r.pan);
    t += ',';
    t += r.effects;
    t += ',';
    t += std::to_string(r.keyOnCount);
    t += ',';
    t += r.masked ? '1' : '0';
    t += ",\n";
  }
  // The window drew the state of tick n at tick n + delay, and the first
  // tick's state at every tick up to then; a frame is named by its tick.
  const std::string frame = std::to_string(tick - e->firstTick);
  // The first tick's state is on screen from its own frame on, so its lines skip the queue.
  if (index == 0) {
    AppendWithFrame(&e->text, lines, frame);
    return;
  }
  // An empty string is queued too, as the queue must hold one entry per tick to keep the delay
  // right.
  e->waiting.push_back(std::move(lines));
  // With a delay of 2, ticks 1 and 2 only queue; tick 3 queues its own lines and releases those of
  // tick 1.
  if (index > e->delayTicks) {
    AppendWithFrame(&e->text, e->waiting.front(), frame);
    e->waiting.pop_front();
  }
}
