#include "panels/caches.h"

#include <cstring>

#include "engine/frame.h"

ChannelRowCache RowCaches[64];
StatusPanelCache PanelCache;

int32_t AnimationFrame = 0;
int32_t PendingAnimationFrame = -1;
int32_t AnimationCountdown = 1;

int32_t SoundingCounts[4];

RowLineCache RowLines[64];

namespace {
uint32_t RowLinesSeen = 0;
}  // namespace

void ForgetRowLines() {
  std::memset(RowLines, 0, sizeof RowLines);
  RowLinesSeen = WindowDrawnElsewhere.load(std::memory_order_acquire);
}

void CheckRowLines() {
  if (WindowDrawnElsewhere.load(std::memory_order_acquire) != RowLinesSeen) ForgetRowLines();
}
