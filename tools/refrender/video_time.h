// Times around a recording's video: wall-clock times as refrender prints
// and takes them, seconds as a user writes them, and where a song's own
// start falls in the video.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
long DaysFromCivil(long y, long m, long d);
void CivilFromDays(long z, long* y, long* m, long* d);

// "2025-03-14 20:16:02.144 +01:00": milliseconds since 1970 in UTC shown in
// local time at `offsetMinutes` east of UTC.
std::string FormatWallTime(int64_t utcMs, int offsetMinutes);
// The same form back, with 0 to 9 digits after the seconds, a 'T' allowed
// for the space, and the offset optional (then `defaultOffsetMinutes`):
// milliseconds since 1970 in UTC, rounded.
bool ParseWallTime(const std::string& text, int defaultOffsetMinutes, int64_t* utcMs);
// "1.5", "-0.25", "+2": seconds; false for anything else.
bool ParseSignedSeconds(const std::string& text, double* out);

// What one recorded tick tells of the song: its frame number (from the
// recording's first tick), the play time in hundredths and whether the
// player was playing (not paused).
struct PlayPoint {
  uint32_t frame = 0;
  uint32_t playTime = 0;
  bool playing = false;
};
// Seconds from the frame `rangeFirst` of the video to the moment its frames
// show the player's play time 0, the display delay included: frame k shows
// the tick delayTicks before it (the first tick until there are so many).
// Measured on the ticks that frames from rangeFirst on show while the song
// plays steadily; false with a reason when none do.
bool SongStartOffset(const std::vector<PlayPoint>& ticks, uint32_t delayTicks, uint32_t periodMs, uint32_t rangeFirst,
                     double* seconds, std::string* why);
// The play time (seconds) frame `frame` shows, the delay included.
double ShownPlayTime(const std::vector<PlayPoint>& ticks, uint32_t delayTicks, uint32_t frame);
