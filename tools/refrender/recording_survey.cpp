/*
 * Loads a recording into memory and walks it once, gathering facts about its ticks, clocks, play
 * times and sound entries in a Survey; the other functions turn those facts and the header into
 * wall-clock times and printed lines. The caller sets `from`, `to` and `rows` before the walk,
 * because the callbacks test each tick against them.
 */
#include "recording_survey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/work_area.h"

// Adds to `out` without clearing it, so the caller passes an empty vector.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = "cannot open " + path + ": " + std::strerror(errno), false;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return *error = "cannot read " + path, false;
  return true;
}

RecordReadResult SurveyRecording(const std::vector<uint8_t>& data, Survey* survey) {
  RecordVisitor look;
  look.Context = survey;
  look.Tick = [](void* c, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& snapshot) {
    Survey* s = static_cast<Survey*>(c);
    if (!s->anyTick) s->firstTick = tick, s->firstClock = clock;
    s->anyTick = true;
    s->lastTick = tick;
    if (units > s->maxUnits) s->maxUnits = units;
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 4 is 10
    // frames.
    const uint32_t frame = tick - s->firstTick;
    const double at = double(frame) * s->period / 1000.0;
    // The end is left out: with a 10 ms period frame 150 lies at 1.5 s, inside a range from 1.5
    // but outside one up to 1.5.
    if (at >= s->from && at < s->to) {
      if (s->inRange++ == 0) s->firstInRange = frame;
      s->lastInRange = frame;
    }
    // Ticks before the range are passed on as well, marked as outside it.
    if (s->rows && at < s->to) RowSurveyTick(s->rows, snapshot, at >= s->from);
    const uint32_t status = snapshot.Header[HdrStatusFlags];
    s->plays.push_back(
        PlayPoint{frame, snapshot.Header[HdrElapsedTime], (status & StatusPlaying) && !(status & StatusPaused)});
    s->clocks.push_back(clock);
  };
  look.Sound = [](void* c, const SoundEntry& e) { static_cast<Survey*>(c)->sound.push_back(e); };
  look.Units = [](void* c, int units) {
    Survey* s = static_cast<Survey*>(c);
    if (s->rows) RowSurveyUnits(s->rows, units);
  };
  RecordHeader early;
  std::string error;
  // The header is decoded ahead of the walk because the Tick callback already needs the period.
  if (DecodeRecordHeader(data.data(), data.size(), &early, &error)) {
    survey->period = early.TimerPeriod;
    if (survey->rows && !StartRowSurvey(survey->rows, early.Units, early.DelayTicks)) survey->rows = nullptr;
  }
  return ReadRecording(data.data(), data.size(), look);
}

int64_t RecordingClockUtcMs(const RecordHeader& h, uint32_t clock) {
  // The clock difference is taken in 32 bits and read as signed, so it survives a wrap: from
  // 4294967000 to 204 is 500 ms.
  const int64_t local = (((int64_t(DaysFromCivil(h.Year, h.Month, h.Day)) * 24 + h.Hour) * 60 + h.Minute) * 60 +
                         h.Second) * 1000 + h.Millisecond + int32_t(clock - h.StartClock);
  return local - int64_t(h.UtcOffsetMinutes) * 60000;
}

std::string FirstTickTime(const RecordHeader& h, uint32_t firstClock) {
  return FormatWallTime(RecordingClockUtcMs(h, firstClock), h.UtcOffsetMinutes);
}

void PrintSongFacts(const Survey& s, const RecordHeader& h) {
  double start = 0;
  std::string why;
  const bool placed = SongStartOffset(s.plays, h.DelayTicks, h.TimerPeriod, s.firstInRange, &start, &why);
  std::printf("first_play_time %.2f\nrange_play_time %.2f\ndelay_seconds %.3f\n",
              ShownPlayTime(s.plays, h.DelayTicks, 0), ShownPlayTime(s.plays, h.DelayTicks, s.firstInRange),
              h.DelayTicks * h.TimerPeriod / 1000.0);
  if (placed) std::printf("song_start %.3f\n", start);
  else std::printf("song_start none\n");
}
