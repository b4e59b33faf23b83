/*
 * Converts between calendar dates, wall-clock texts and milliseconds in UTC, and places a song's
 * start on a video's time line. The wall-clock functions rest on the two day-count functions,
 * which are each other's inverse; the parser uses that to refuse dates that do not exist. The song
 * functions work on a list of ticks in ascending frame order and go back delayTicks entries from a
 * frame's tick to find what it shows.
 */
#include "video_time.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Years are taken to begin in March, which puts the leap day at the end, and are grouped in eras
// of 400 years, or 146097 days. 1970-01-01 becomes year 1969: era 4, year 369 of it, day 306. That
// makes 584388 + 134685 + 92 - 3 + 306 = 719468, and taking off 719468 leaves 0.
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

void CivilFromDays(long z, long* y, long* m, long* d) {
  z += 719468;
  // Division truncates toward zero, so days before the first era are shifted to round down; doe
  // then stays within 0 to 146096.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days passed so far, so that a plain division by 365 gives the year of the
  // era.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The month counted from March as 0: day 306 gives 1532 / 153 = 10, which is January.
  const long mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

std::string FormatWallTime(int64_t utcMs, int offsetMinutes) {
  const int64_t ms = utcMs + int64_t(offsetMinutes) * 60000;
  // Rounds down for times before 1970 as well: -1 ms is second -1 and 999 ms, so the parts printed
  // are not negative.
  const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const long daySecs = long(secs - days * 86400);
  long y, mo, d;
  CivilFromDays(long(days), &y, &mo, &d);
  const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld.%03d %c%02d:%02d", y, mo, d, daySecs / 3600,
                daySecs / 60 % 60, daySecs % 60, int(ms - secs * 1000), offsetMinutes < 0 ? '-' : '+', off / 60,
                off % 60);
  return text;
}

namespace {

// Exactly `digits` decimal digits.
bool Digits(const char** p, int digits, long* out) {
  long v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = (*p)[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *p += digits;
  *out = v;
  return true;
}

}  // namespace

bool ParseWallTime(const std::string& text, int defaultOffsetMinutes, int64_t* utcMs) {
  const char* p = text.c_str();
  long y, mo, d, h, mi, s;
  // The tests run left to right and stop at the first mismatch. The end of the text matches
  // neither a digit nor a separator, so p does not run past it.
  if (!Digits(&p, 4, &y) || *p++ != '-' || !Digits(&p, 2, &mo) || *p++ != '-' || !Digits(&p, 2, &d)) return false;
  if (*p != ' ' && *p != 'T') return false;
  ++p;
  if (!Digits(&p, 2, &h) || *p++ != ':' || !Digits(&p, 2, &mi) || *p++ != ':' || !Digits(&p, 2, &s)) return false;
  // A second of 60 is let through for leap seconds and counts as the first second of the next
  // minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  long y2, mo2, d2;
  CivilFromDays(DaysFromCivil(y, mo, d), &y2, &mo2, &d2);
  // A day its month lacks comes back from the round trip as another date, here 2 March.
  if (y2 != y || mo2 != mo || d2 != d) return false;  // 2025-02-30
  double fraction = 0;
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    int n = 0;
    while (*p >= '0' && *p <= '9') {
      if (++n > 9) return false;
      fraction += (*p++ - '0') * scale;
      scale /= 10;
    }
    if (n == 0) return false;
  }
  int offset = defaultOffsetMinutes;
  while (*p == ' ') ++p;
  if (*p == 'Z') {
    offset = 0;
    ++p;
  } else if (*p == '+' || *p == '-') {
    const int sign = *p++ == '-' ? -1 : 1;
    long oh, om;
    if (!Digits(&p, 2, &oh)) return false;
    if (*p == ':') ++p;
    if (!Digits(&p, 2, &om) || oh > 14 || om > 59) return false;
    offset = sign * int(oh * 60 + om);
  }
  if (*p) return false;
  const int64_t local = (((int64_t(DaysFromCivil(y, mo, d)) * 24 + h) * 60 + mi) * 60 + s) * 1000 +
                        int64_t(std::llround(fraction * 1000));
  *utcMs = local - int64_t(offset) * 60000;
  return true;
}

bool ParseSignedSeconds(const std::string& text, double* out) {
  const char* p = text.c_str();
  const char* q = p + (*p == '+' || *p == '-');
  // Digits with at most one point, and at least one digit.
  bool digit = false, point = false;
  // Checked by hand because strtod alone would also take exponents, hexadecimal, "inf" and leading
  // spaces.
  for (const char* c = q; *c; ++c) {
    if (*c >= '0' && *c <= '9') digit = true;
    else if (*c == '.' && !point) point = true;
    else return false;
  }
  if (!digit) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (errno != 0 || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

namespace {

// The first tick at or after the frame, or the list's size when there is none. The binary search
// needs the ticks sorted by frame.
size_t FirstIndexFrom(const std::vector<PlayPoint>& ticks, uint32_t frame) {
  return size_t(std::lower_bound(ticks.begin(), ticks.end(), frame,
                                 [](const PlayPoint& p, uint32_t f) { return p.frame < f; }) -
                ticks.begin());
}

}  // namespace

double ShownPlayTime(const std::vector<PlayPoint>& ticks, uint32_t delayTicks, uint32_t frame) {
  if (ticks.empty()) return 0;
  // Frames past the last tick show what the last one shows.
  const size_t i = std::min(FirstIndexFrom(ticks, frame), ticks.size() - 1);
  const size_t j = i >= delayTicks ? i - delayTicks : 0;
  return ticks[j].playTime / 100.0;
}

bool SongStartOffset(const std::vector<PlayPoint>& ticks, uint32_t delayTicks, uint32_t periodMs, uint32_t rangeFirst,
                     double* seconds, std::string* why) {
  // Each steadily playing tick j, shown by the frame i = j + delay, says the
  // song began its play time before that frame: the play time is counted in
  // whole hundredths, so the true start lies up to 10 ms before that. The
  // middle of the estimates of a run of such ticks, 5 ms on, is the start.
  constexpr size_t Wanted = 64, Enough = 8;
  std::vector<double> estimates;
  // Starts where both the shown tick and the one before it exist, so neither index below goes
  // under 0.
  for (size_t i = std::max<size_t>(FirstIndexFrom(ticks, rangeFirst), delayTicks + 1); i < ticks.size(); ++i) {
    const PlayPoint& now = ticks[i - delayTicks];
    const PlayPoint& before = ticks[i - delayTicks - 1];
    const uint32_t frames = now.frame - before.frame;
    // The play time must rise at each tick, and by no more than three times the time passed; a
    // larger step is taken as a jump. At 16 ms a frame, one frame allows 48 ms, so a step of 4
    // hundredths passes and 5 does not.
    const bool steady = now.playing && before.playing && now.playTime > before.playTime &&
                        (now.playTime - before.playTime) * 10 <= 3 * periodMs * frames;
    if (!steady) {
      if (estimates.size() >= Enough) break;
      estimates.clear();  // a run too short to go by: a later one may do
      continue;
    }
    // With 20 ms a frame and a range from frame 100, frame 160 is shown at 1.2 s; if it shows play
    // time 50, the song began at 0.7 s. The result is negative when the song began before the
    // range.
    const double shownAt = (double(ticks[i].frame) - double(rangeFirst)) * periodMs / 1000.0;
    estimates.push_back(shownAt - now.playTime / 100.0);
    if (estimates.size() == Wanted) break;
  }
  if (estimates.size() < Enough) {
    *why = "the player does not play steadily in the frames asked for, so the song's start cannot be placed";
    return false;
  }
  std::sort(estimates.begin(), estimates.end());
  const size_t n = estimates.size();
  // The median keeps a few late or early ticks from pulling the result, as they would a mean.
  const double middle = n % 2 ? estimates[n / 2] : (estimates[n / 2 - 1] + estimates[n / 2]) / 2;
  *seconds = middle - 0.005;
  return true;
}
