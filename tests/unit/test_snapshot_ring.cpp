#include "link/snapshot_ring.h"

#include "link/snapshot.h"
#include "panels/status_panel.h"
#include "test_rows_fixture.h"

using namespace panels_test;

namespace {

TEST(SnapshotRing, DelayIsRoundedUpToWholePeriods) {
  struct Case {
    int32_t ms, period, ticks;
  } cases[] = {
      {0, 32, 0},    {1, 32, 1},     {32, 32, 1},    {33, 32, 2},   {500, 32, 16},
      {500, 16, 32}, {1000, 32, 32}, {1000, 16, 63}, {-5, 32, 0},   {100, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DelayTicks(c.ms, c.period), c.ticks) << c.ms << " ms at " << c.period;
}

class RingTest : public ::testing::Test {
 protected:
  WorkSnapshot newest = InitialSnapshot();
  SnapshotRing ring;
  bool Init(int32_t ticks, uint32_t minAgeMs) { return InitSnapshotRing(&ring, ticks, minAgeMs, newest); }
  const WorkSnapshot& Shown() { return DelayedSnapshot(&ring, newest); }
  // Tick k: the player's clock stands at k, stamped k periods after start.
  void Tick(uint32_t k, uint32_t stampMs) {
    newest.Header[HdrElapsedTime] = k;
    RecordSnapshot(&ring, newest, stampMs);
  }
};

TEST_F(RingTest, WithoutADelayFramesReadTheNewestSnapshot) {
  ASSERT_TRUE(Init(0, 0));
  EXPECT_EQ(&Shown(), &newest);
  EXPECT_EQ(SnapshotRingBytes(ring), 0u);
  RecordSnapshot(&ring, newest, 5);  // nothing kept
  EXPECT_EQ(&Shown(), &newest);
}

// Frame k draws the snapshot of tick k - d; before the ring holds d ticks it
// draws the oldest one, and before any the initial snapshot. The ring wraps
// many times over and stays the same size.
TEST_F(RingTest, FrameKDrawsTickKMinusD) {
  for (int32_t d : {1, 2, 16, 63}) {
    SCOPED_TRACE(d);
    newest.Header[HdrElapsedTime] = 0;  // the state before the first tick
    ASSERT_TRUE(Init(d, uint32_t(16 * d)));
    const size_t bytes = SnapshotRingBytes(ring);
    EXPECT_EQ(bytes, size_t(RingSlotsFor(d)) * (sizeof(WorkSnapshot) + 4));
    EXPECT_EQ(Shown().Header[HdrTempo], 120u);
    EXPECT_EQ(Shown().Header[HdrElapsedTime], 0u);
    for (uint32_t k = 0; k < 500; ++k) {
      Tick(k, 16 * k);
      ASSERT_EQ(Shown().Header[HdrElapsedTime], k > uint32_t(d) ? k - d : 0) << "frame " << k;
    }
    EXPECT_EQ(SnapshotRingBytes(ring), bytes);
  }
  // The longest delay, 1000 ms at 16 ms, keeps 63 snapshots and a few spare.
  ASSERT_TRUE(Init(DelayTicks(1000, 16), 1000));
  EXPECT_LE(SnapshotRingBytes(ring), 70 * (sizeof(WorkSnapshot) + 4));
  EXPECT_LT(SnapshotRingBytes(ring), 240u * 1024);
}

// Ticks that come in a burst after a late one: the frame steps back rather
// than show a state younger than the delay.
TEST_F(RingTest, NeverShowsAStateYoungerThanTheDelay) {
  ASSERT_TRUE(Init(4, 128));  // 4 ticks of 32 ms
  struct Step {
    uint32_t stamp, shown;
  } steps[] = {
      {0, 0},   {32, 0},  {64, 0}, {96, 0}, {128, 0}, {160, 1}, {192, 2},
      {250, 3},            // tick 7 comes late
      {256, 4}, {260, 4},  // ticks 8 and 9 catch up: 5 would be only 100 ms old
      {288, 5}, {320, 6},  // back to even periods, still behind the burst
      {352, 6}, {384, 8},  // 7 and 8 came 6 ms apart: one of them is skipped
  };
  uint32_t k = 0;
  for (const Step& s : steps) {
    Tick(k, s.stamp);
    EXPECT_EQ(Shown().Header[HdrElapsedTime], s.shown) << "tick " << k;
    ++k;
  }
}

// The frame follows the delayed stream: the status panel, the key-on counts
// (primed from the first snapshot, which is also the first one shown), the
// meter; ticks while no frame is drawn (a unit change) are not lost.
class DelayedFrameTest : public DisplayTest {
 protected:
  // One tick of the timer: the player's tempo is 100 + k; channel 0 keys on
  // (count 9 at start-up, 10 from tick 5 on).
  void Tick(int k) {
    run.Snapshot.Header[HdrTempo] = uint32_t(100 + k);
    Sound(0, 40);
    Set8(0, FVolume, 60);
    Set8(0, FKeyOn, k < 5 ? 9 : 10);
    Sound(20, 50);  // a channel of the second unit
    if (k == 0) PrimeSeenKeyOnCounts(&run.Display, run.Snapshot);  // the first mapped tick
    RecordSnapshot(&run.Ring, run.Snapshot, uint32_t(32 * k));
  }
  void Frame() { DrawFrame(run, surface, DelayedSnapshot(&run.Ring, run.Snapshot)); }
};

TEST_F(DelayedFrameTest, EverythingShownFollowsTheDelayedStream) {
  constexpr int d = 3;
  ASSERT_TRUE(InitSnapshotRing(&run.Ring, d, 32 * d, run.Snapshot));
  run.Display.RowCaches[0].SeenKeyOnCount = -1;
  ResetDisplayCaches(&run.Display, 1);
  for (int k = 0; k < 10; ++k) {
    Tick(k);
    Frame();
    const int shown = k > d ? k - d : 0;
    EXPECT_EQ(run.Display.Panel.Cache.ShownTempo, 100 + shown) << "frame " << k;
    EXPECT_EQ(run.Display.RowCaches[0].SeenKeyOnCount, shown < 5 ? 9 : 10) << "frame " << k;
    // The attack meter starts only with the key-on it shows, not the one
    // found at start-up.
    EXPECT_EQ(run.Display.RowCaches[0].MeterPeak > 0, shown >= 5) << "frame " << k;
  }
  // The newest snapshot is the player's now, for what acts on the player.
  EXPECT_EQ(run.Snapshot.Header[HdrTempo], 109u);

  // A unit change: the timer goes on without frames, then frames resume
  // d ticks behind, the second unit's rows from the delayed stream too.
  for (int k = 10; k < 15; ++k) Tick(k);
  SetUnits(2);
  ResetDisplayCaches(&run.Display, 2);
  Tick(15);
  Frame();
  EXPECT_EQ(run.Display.Panel.Cache.ShownTempo, 100 + 15 - d);
  EXPECT_EQ(run.Display.RowCaches[20].ShownInUse, 1);
  EXPECT_EQ(run.Display.RowCaches[20].ShownNote, 50);
}

}  // namespace
