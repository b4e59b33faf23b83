// A first pass over a recording, before anything is drawn: the widest
// window, the ticks in a range of seconds, the start times, and what each
// tick tells of the song's play time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "record/record_format.h"
#include "video_row_map.h"
#include "video_time.h"

struct Survey {
  double from = 0, to = 1e18;  // the range asked for, in seconds from the first tick
  uint32_t period = 32;
  int maxUnits = 0;
  bool anyTick = false;
  uint32_t firstTick = 0, firstClock = 0, lastTick = 0;
  uint32_t inRange = 0, firstInRange = 0, lastInRange = 0;  // frames between from and to
  std::vector<PlayPoint> plays;  // every tick, in file order
  std::vector<uint32_t> clocks;  // their millisecond clocks, side by side
  std::vector<SoundEntry> sound; // the sound entries, in file order
  RowSurvey* rows = nullptr;     // when given, which rows sound in the range
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error);
// Fills `s` (whose from and to are set) from the recording; the result
// says whether the header was good and where the recording is damaged.
// A row survey is started here, from the header.
RecordReadResult SurveyRecording(const std::vector<uint8_t>& data, Survey* s);

// Milliseconds since 1970 (UTC) at the recording's millisecond clock `clock`,
// from the header's start time; and as the local time of the recording
// machine, as refrender prints it.
int64_t RecordingClockUtcMs(const RecordHeader& h, uint32_t clock);
std::string FirstTickTime(const RecordHeader& h, uint32_t firstClock);
// --info's lines on the song: the play time the first frame (and the
// range's first) shows, the display delay in seconds, and where the song's
// start falls (what --audio-song-start goes by).
void PrintSongFacts(const Survey& s, const RecordHeader& h);
