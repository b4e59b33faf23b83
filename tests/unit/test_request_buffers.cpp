/*
 * Checks how request buffers are handed out of a fixed arena. A kind of request keeps one buffer
 * for as long as its sends are answered; GiveUpRequestBuffer retires that buffer for good, and the
 * next call for the kind takes fresh bytes. The arena therefore shrinks with each unanswered send
 * until it returns null. Most tests use an arena on local storage, the last one the arena shared
 * by the process.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "link/command_channel.h"
#include "link/masks.h"
#include "link/request_buffers.h"

namespace {

// An unknown code maps to kind -1, and RequestBufferSize has to accept that kind and give 0.
TEST(RequestBuffers, OneKindPerRequestAndItsSize) {
  struct Case {
    uint32_t code;
    int kind;
    uint32_t size;
  };
  const Case cases[] = {
      {LinkGetVersion, RequestVersion, 12},  {LinkGetWorkLayout, RequestWorkLayout, 8},
      {LinkPlayFile, RequestPlayFile, 512},  {LinkSetChannelMasks, RequestMasks, 128},
      {2, -1, 0},                            {0x102, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestKindFor(c.code), c.kind) << c.code;
    EXPECT_EQ(RequestBufferSize(c.kind), c.size) << c.code;
  }
}

struct Span {
  const uint8_t* begin;
  const uint8_t* end;
};

// The end is exclusive, so neighbours do not overlap: for [0, 12) and [12, 20) the second
// comparison, 12 < 12, fails.
bool Overlap(const Span& a, const Span& b) { return a.begin < b.end && b.begin < a.end; }

// Sends of every kind, some unanswered: an answered kind keeps its buffer,
// an unanswered one never sees its buffer again, and no buffer handed out
// overlaps another kind's or one given up.
TEST(RequestBuffers, AnUnansweredBufferIsNeverHandedOutAgain) {
  struct Step {
    int kind;
    bool answered;
  };
  // In the third case the first two mask buffers are given up, so the first three sends get three
  // different buffers and the fourth gets the third one again. The last case gives up a path
  // buffer that had already been reused once.
  const std::vector<std::vector<Step>> cases = {
      {{RequestVersion, true}, {RequestVersion, true}},
      {{RequestVersion, false}, {RequestWorkLayout, true}},
      {{RequestMasks, false}, {RequestMasks, false}, {RequestMasks, true}, {RequestMasks, true}},
      {{RequestPlayFile, true}, {RequestMasks, false}, {RequestPlayFile, false}, {RequestMasks, true},
       {RequestPlayFile, true}, {RequestPlayFile, true}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    uint8_t storage[4096];
    RequestArena arena = {storage, sizeof storage, 0, {}};
    std::vector<Span> givenUp;
    // `live` holds the buffer a kind must get again, and a null begin means the kind has none, so
    // any fresh bytes will do.
    std::vector<Span> live(RequestKindCount, Span{nullptr, nullptr});
    for (const Step& step : cases[n]) {
      uint8_t* b = RequestBufferFor(&arena, step.kind);
      ASSERT_NE(b, nullptr) << "case " << n;
      const Span span{b, b + RequestBufferSize(step.kind)};
      EXPECT_GE(span.begin, storage) << "case " << n;
      EXPECT_LE(span.end, storage + sizeof storage) << "case " << n;
      for (const Span& g : givenUp) EXPECT_FALSE(Overlap(span, g)) << "case " << n << ": a given-up buffer again";
      for (int k = 0; k < RequestKindCount; ++k)
        if (k != step.kind && live[k].begin) EXPECT_FALSE(Overlap(span, live[k])) << "case " << n << ": shared";
      if (live[step.kind].begin) EXPECT_EQ(span.begin, live[step.kind].begin) << "case " << n << ": not reused";
      if (step.answered) {
        // An answered buffer stays with its kind; the next step of that kind is compared with it.
        live[step.kind] = span;
      } else {
        GiveUpRequestBuffer(&arena, step.kind);
        givenUp.push_back(span);
        live[step.kind] = Span{nullptr, nullptr};
      }
    }
  }
}

TEST(RequestBuffers, AUsedUpArenaHandsOutNothing) {
  uint8_t storage[1100];  // two path buffers and a little
  RequestArena arena = {storage, sizeof storage, 0, {}};
  std::set<uint8_t*> seen;
  for (int i = 0; i < 2; ++i) {
    uint8_t* b = RequestBufferFor(&arena, RequestPlayFile);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(seen.insert(b).second);
    GiveUpRequestBuffer(&arena, RequestPlayFile);
  }
  // Two buffers of 512 take 1024 of the 1100 bytes, and the 76 left are too few for a third. The
  // refusal must not use them up, since the 12 bytes of a version request still have to fit.
  EXPECT_EQ(RequestBufferFor(&arena, RequestPlayFile), nullptr);
  // What is left still serves a smaller kind.
  EXPECT_NE(RequestBufferFor(&arena, RequestVersion), nullptr);
  // There is still room at this point, so these two are refused for their kind alone.
  EXPECT_EQ(RequestBufferFor(&arena, -1), nullptr);
  EXPECT_EQ(RequestBufferFor(&arena, RequestKindCount), nullptr);
}

// An arena that holds its buffers exactly hands out every one of them.
TEST(RequestBuffers, AnArenaServesUpToItsLastByte) {
  struct Case {
    size_t bytes;
    int pathBuffers;  // how many it hands out before refusing
  } cases[] = {{511, 0}, {512, 1}, {1023, 1}, {1024, 2}, {1025, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> storage(c.bytes);
    RequestArena arena = {storage.data(), storage.size(), 0, {}};
    int handed = 0;
    // Without giving the buffer up, each pass would get the same one again and the loop would
    // count no new buffers.
    while (uint8_t* b = RequestBufferFor(&arena, RequestPlayFile)) {
      EXPECT_LE(b + RequestBufferSize(RequestPlayFile), storage.data() + storage.size()) << c.bytes;
      GiveUpRequestBuffer(&arena, RequestPlayFile);
      // Ends the loop if the arena never refuses; the cases expect at most 2.
      if (++handed > 3) break;
    }
    EXPECT_EQ(handed, c.pathBuffers) << c.bytes << " bytes";
  }
}

TEST(RequestBuffers, TheProcessArenaServesEveryKind) {
  // Nothing is given up between the calls, so the shared arena has to hold one buffer of each kind
  // at the same time.
  for (int k = 0; k < RequestKindCount; ++k) EXPECT_NE(RequestBufferFor(&RequestBuffers, k), nullptr) << k;
}

}  // namespace
