// Progress of a video: what the encoders report, and the line a user reads.
#pragma once
#include <cstddef>
#include <string>

// Reads an encoder's "-progress" output (key=value lines, a block at a time).
struct ProgressReader {
  std::string partial;  // a line not yet ended
  long frames = 0;      // coded so far
  bool ended = false;   // the encoder said it is done
};
void FeedProgress(ProgressReader* r, const char* data, size_t size);

// "frames 1234 of 3750 (32 %), 61.8 frames a second, 41 s left"; the rate
// and time left once there is something to go by.
std::string ProgressText(long done, long total, double seconds);

// When to print: on a terminal one line kept up to date (at most a few
// times a second); elsewhere a line as each tenth is passed.
struct ProgressPacer {
  bool terminal = false;
  int tenthsShown = 0;
  double shownAt = -1;
};
// True when a line is due for `done` of `total` at `seconds`.
bool ProgressDue(ProgressPacer* p, long done, long total, double seconds);
