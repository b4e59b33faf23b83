// Times of refrender --video: wall-clock times as printed and taken back,
// seconds as a user writes them, where a song's start falls in the video
// (with a display delay, a range that starts late, a pause, a jittery
// timer), and the progress a user reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "video_progress.h"
#include "video_time.h"

namespace {

TEST(VideoTime, WallTimesGoBackAndForthWithTheirOffset) {
  const int64_t t = (int64_t(DaysFromCivil(2025, 3, 14)) * 86400 + 19 * 3600 + 16 * 60 + 2) * 1000 + 144;  // UTC
  EXPECT_EQ(FormatWallTime(t, 60), "2025-03-14 20:16:02.144 +01:00");
  EXPECT_EQ(FormatWallTime(t, -330), "2025-03-14 13:46:02.144 -05:30");
  EXPECT_EQ(FormatWallTime(t - 19 * 3600000 - 16 * 60000 - 2144 - 1, 0), "2025-03-13 23:59:59.999 +00:00");
  const struct {
    const char* text;
    bool ok;
    int64_t utc;
  } cases[] = {
      {"2025-03-14 20:16:02.144 +01:00", true, t},
      {"2025-03-14T20:16:02.144+0100", true, t},
      {"2025-03-14 19:16:02.144Z", true, t},
      {"2025-03-14 20:16:02.1445 +01:00", true, t + 1},  // rounded to the millisecond
      {"2025-03-14 20:16:02 +01:00", true, t - 144},
      {"2025-03-14 20:16:02.144", true, t},  // no offset: the recording's, +01:00 here
      {"2025-03-14 20:16:02. +01:00", false, 0},
      {"2025-02-30 20:16:02.144 +01:00", false, 0},
      {"2025-03-14 24:16:02.144 +01:00", false, 0},
      {"2025-03-14 20:16:02.144 +1", false, 0},
      {"yesterday-ish", false, 0},
      {"2025-03-14 20:16:02.144 +01:00 and more", false, 0},
  };
  for (const auto& c : cases) {
    int64_t got = 0;
    EXPECT_EQ(ParseWallTime(c.text, 60, &got), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(got, c.utc) << c.text;
  }
}

TEST(VideoTime, SecondsAreNumbersWithASign) {
  const struct {
    const char* text;
    bool ok;
    double v;
  } cases[] = {{"1.5", true, 1.5},   {"-0.25", true, -0.25}, {"+2", true, 2}, {".5", true, 0.5}, {"3.", true, 3},
               {"", false, 0},       {"-", false, 0},        {"soon", false, 0}, {"1e3", false, 0}, {"1.2.3", false, 0},
               {"nan", false, 0},    {" 1", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseSignedSeconds(c.text, &v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.v) << c.text;
  }
}

// Ticks of a player that starts `startMs` after the recording's first tick
// (negative: before it), plays, and, when asked, pauses for a while; the
// play time is what the player shows, whole hundredths, read at each tick
// up to `jitterMs` late.
std::vector<PlayPoint> Ticks(int count, int periodMs, double startMs, int pauseAt = -1, int pauseTicks = 0,
                             double jitterMs = 0) {
  std::vector<PlayPoint> out;
  double played = -startMs, paused = 0;
  for (int k = 0; k < count; ++k) {
    const bool inPause = pauseAt >= 0 && k >= pauseAt && k < pauseAt + pauseTicks;
    const double late = jitterMs * ((k * 7919) % 10) / 9.0;
    const double at = k * periodMs + late - startMs - paused;
    if (inPause) paused += periodMs;
    PlayPoint p;
    p.frame = uint32_t(k);
    p.playing = at >= 0 && !inPause;
    p.playTime = p.playing ? uint32_t(std::floor(at / 10.0)) : uint32_t(std::max(0.0, played / 10.0));
    if (p.playing) played = at;
    out.push_back(p);
  }
  return out;
}

TEST(VideoTime, TheSongsStartIsFoundWithinAFewMilliseconds) {
  const struct {
    const char* what;
    int period;
    double startMs;
    uint32_t delay, rangeFirst;
    int pauseAt, pauseTicks;
    double jitter;
  } cases[] = {
      {"begun before the recording", 32, -12345.6, 0, 0, -1, 0, 0},
      {"begun after the first frame", 32, 777.7, 0, 0, -1, 0, 0},
      {"with a display delay of 7 ticks", 32, -5000, 7, 0, -1, 0, 0},
      {"high speed, delayed", 16, 123.4, 13, 0, -1, 0, 0},
      {"a range from frame 300 on", 32, -2000, 7, 300, -1, 0, 0},
      {"a jittery timer", 32, -3000, 0, 0, -1, 0, 6},
      {"stopped for the first frames of the range", 16, 2000, 0, 40, -1, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<PlayPoint> ticks = Ticks(1000, c.period, c.startMs, c.pauseAt, c.pauseTicks, c.jitter);
    double offset = 0;
    std::string why;
    ASSERT_TRUE(SongStartOffset(ticks, c.delay, c.period, c.rangeFirst, &offset, &why)) << c.what << ": " << why;
    // Frame k is shown (k - rangeFirst) periods into the video and shows the
    // player delay ticks before: play time 0 was shown at start + delay.
    const double expected = (c.startMs + c.delay * c.period - c.rangeFirst * c.period) / 1000.0;
    EXPECT_NEAR(offset, expected, 0.005 + c.jitter / 1000.0) << c.what;
  }
}

TEST(VideoTime, APauseMovesTheStartAndAPlayerThatNeverPlaysHasNone) {
  // Paused for a second from tick 100: a range after the pause lays the
  // song a second later than one before it.
  const std::vector<PlayPoint> ticks = Ticks(1000, 32, -1000, 100, 32);
  double before = 0, after = 0;
  std::string why;
  ASSERT_TRUE(SongStartOffset(ticks, 0, 32, 0, &before, &why));
  ASSERT_TRUE(SongStartOffset(ticks, 0, 32, 500, &after, &why));
  EXPECT_NEAR(after - (before - 500 * 0.032), 32 * 0.032, 0.006);

  std::vector<PlayPoint> stopped(500);
  for (uint32_t k = 0; k < stopped.size(); ++k) stopped[k].frame = k;
  EXPECT_FALSE(SongStartOffset(stopped, 0, 32, 0, &before, &why));
  EXPECT_NE(why.find("does not play"), std::string::npos);
  EXPECT_FALSE(SongStartOffset(Ticks(1000, 32, -1000), 0, 32, 995, &before, &why)) << "too few ticks left";
}

TEST(VideoTime, TheShownPlayTimeIsTheDelayedTicks) {
  const std::vector<PlayPoint> ticks = Ticks(100, 32, -10000);
  EXPECT_DOUBLE_EQ(ShownPlayTime(ticks, 0, 0), 10.0);
  EXPECT_DOUBLE_EQ(ShownPlayTime(ticks, 7, 3), 10.0) << "the first tick until the delay is filled";
  EXPECT_DOUBLE_EQ(ShownPlayTime(ticks, 7, 57), ticks[50].playTime / 100.0);
}

TEST(VideoProgress, EncodersProgressIsReadFromItsBlocks) {
  ProgressReader r;
  const std::string a = "frame=12\nfps=0.0\nprogress=continue\nfra", b = "me=140\nprogress=end\n";
  FeedProgress(&r, a.data(), a.size());
  EXPECT_EQ(r.frames, 12);
  EXPECT_FALSE(r.ended);
  FeedProgress(&r, b.data(), b.size());
  EXPECT_EQ(r.frames, 140);
  EXPECT_TRUE(r.ended);
}

TEST(VideoProgress, TheLineSaysHowFarHowFastAndHowLong) {
  EXPECT_EQ(ProgressText(0, 3750, 0.1), "frames 0 of 3750 (0 %)");
  EXPECT_EQ(ProgressText(1250, 3750, 20), "frames 1250 of 3750 (33 %), 62.5 frames a second, 40 s left");
  EXPECT_EQ(ProgressText(500, 3750, 20), "frames 500 of 3750 (13 %), 25.0 frames a second, 2 min 10 s left");
  EXPECT_EQ(ProgressText(3750, 3750, 30), "frames 3750 of 3750 (100 %), 125.0 frames a second");

  ProgressPacer lines;  // not a terminal: a line per tenth passed
  int printed = 0;
  for (long done = 0; done <= 1000; done += 7) printed += ProgressDue(&lines, done, 1000, done / 100.0);
  printed += ProgressDue(&lines, 1000, 1000, 11);
  EXPECT_EQ(printed, 10);
  ProgressPacer terminal;
  terminal.terminal = true;
  EXPECT_TRUE(ProgressDue(&terminal, 1, 1000, 0.0));
  EXPECT_FALSE(ProgressDue(&terminal, 2, 1000, 0.1)) << "a few times a second";
  EXPECT_TRUE(ProgressDue(&terminal, 3, 1000, 0.3));
  EXPECT_TRUE(ProgressDue(&terminal, 1000, 1000, 0.31)) << "the last always";
}

}  // namespace
