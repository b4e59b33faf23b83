/*
 * Collects an encoder's frame count from output that arrives in arbitrary pieces, and words and
 * paces the lines shown to the user. FeedProgress keeps the unfinished tail of its input between
 * calls, so a line may be split anywhere. ProgressDue notes in the pacer what it lets through, so
 * ask it once per update and print when it says true.
 */
#include "video_progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void FeedProgress(ProgressReader* r, const char* data, size_t size) {
  r->partial.append(data, size);
  size_t start = 0;
  for (size_t nl; (nl = r->partial.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = r->partial.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 6, "frame=") == 0) {
      char* end = nullptr;
      const long n = std::strtol(line.c_str() + 6, &end, 10);
      // A value without digits leaves end where it started and is passed over, and so is a count
      // below the last one, so frames never goes back.
      if (end != line.c_str() + 6 && n >= r->frames) r->frames = n;
    } else if (line == "progress=end") {
      r->ended = true;
    }
  }
  r->partial.erase(0, start);
}

std::string ProgressText(long done, long total, double seconds) {
  const int percent = total > 0 ? int(done * 100 / total) : 100;
  char text[160];
  int n = std::snprintf(text, sizeof text, "frames %ld of %ld (%d %%)", done, total, percent);
  if (done > 0 && seconds > 0.5) {
    const double rate = done / seconds;
    const long left = long((total - done) / rate + 0.5);
    n += std::snprintf(text + n, sizeof text - size_t(n), ", %.1f frames a second", rate);
    if (done < total) {
      if (left >= 60)
        std::snprintf(text + n, sizeof text - size_t(n), ", %ld min %02ld s left", left / 60, left % 60);
      else
        std::snprintf(text + n, sizeof text - size_t(n), ", %ld s left", left);
    }
  }
  return text;
}

bool ProgressDue(ProgressPacer* p, long done, long total, double seconds) {
  if (p->terminal) {
    // The finished count skips the quarter-second wait, so the last line is not held back.
    if (done < total && p->shownAt >= 0 && seconds - p->shownAt < 0.25) return false;
    p->shownAt = seconds;
    return true;
  }
  const int tenths = total > 0 ? int(done * 10 / total) : 10;
  // With 3750 frames, 374 done gives 0 tenths and prints nothing, and 375 gives 1 and prints. A
  // jump over several tenths prints once.
  if (tenths <= p->tenthsShown) return false;
  p->tenthsShown = tenths;
  return true;
}
