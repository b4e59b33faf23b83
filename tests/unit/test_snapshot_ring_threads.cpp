// The snapshot ring from two threads: a tick that writes as fast as it can
// while the frame copies its snapshot, many rounds, so that the tick
// overtakes copies again and again. Every frame must get one tick's
// snapshot whole, never one half-written. Also built alone under
// ThreadSanitizer (see cmake/Host.cmake).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "link/snapshot_ring.h"

namespace {

// Marks spread over the whole snapshot: a copy torn anywhere shows two ticks.
constexpr size_t MarkEvery = 64;

void WriteTick(WorkSnapshot* s, uint32_t k) {
  s->Header[0] = k;
  for (size_t i = 0; i < sizeof s->Records; i += MarkEvery) s->Records[i] = uint8_t(k);
  s->Records[sizeof s->Records - 1] = uint8_t(k);
}

bool Whole(const WorkSnapshot& s) {
  const uint8_t k = uint8_t(s.Header[0]);
  for (size_t i = 0; i < sizeof s.Records; i += MarkEvery)
    if (s.Records[i] != k) return false;
  return s.Records[sizeof s.Records - 1] == k;
}

TEST(SnapshotRingThreads, AFrameNeverGetsAHalfWrittenSnapshot) {
  struct Case {
    int32_t ticks;
    uint32_t minAgeMs;  // large: every frame steps back as far as it may
  } cases[] = {{1, 0}, {1, 1u << 30}, {4, 0}, {4, 1u << 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks, " << c.minAgeMs << " ms");
    WorkSnapshot newest{};  // the tick's alone: with a delay the frames read only the ring
    SnapshotRing ring;
    ASSERT_TRUE(InitSnapshotRing(&ring, c.ticks, c.minAgeMs, newest));
    std::atomic<bool> done{false};
    std::atomic<uint32_t> written{0};
    std::thread tick([&] {
      for (uint32_t k = 1; !done.load(std::memory_order_relaxed); ++k) {
        WriteTick(&newest, k);
        RecordSnapshot(&ring, newest, k);
        written.store(k, std::memory_order_release);
      }
    });
    // Frames start once the ring holds the delay's worth.
    while (written.load(std::memory_order_acquire) < uint32_t(c.ticks) + 4) std::this_thread::yield();
    uint32_t torn = 0, last = 0, backwards = 0;
    for (int frame = 0; frame < 1000000; ++frame) {
      const uint32_t before = written.load(std::memory_order_acquire);
      const WorkSnapshot& s = DelayedSnapshot(&ring, newest);
      const uint32_t after = written.load(std::memory_order_acquire);
      // Overtaken a few times in a row (each time by three ticks or more),
      // a frame stops trying and keeps its last copy: that can only happen
      // while more than ten ticks come in during one call, so only frames
      // shorter than that are held to a whole snapshot.
      if (after - before > 10) continue;
      if (!Whole(s)) ++torn;
      if (s.Header[0] < last) ++backwards;
      last = s.Header[0];
    }
    done.store(true);
    tick.join();
    EXPECT_EQ(torn, 0u);
    // In a steady stream of ticks a frame's tick only moves on.
    EXPECT_EQ(backwards, 0u);
  }
}

}  // namespace
