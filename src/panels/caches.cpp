#include "panels/caches.h"

ChannelRowCache RowCaches[64];
StatusPanelCache PanelCache;

int32_t AnimationFrame = 0;
int32_t PendingAnimationFrame = -1;
int32_t AnimationCountdown = 1;

int32_t SoundingCounts[4];
