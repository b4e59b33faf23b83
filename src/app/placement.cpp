#include "app/placement.h"

#include <algorithm>

namespace {

// The origins at which `strip` is reachable in `area`, as closed ranges; false
// when the area is too small to hold it.
struct OriginRange {
  int64_t minX, maxX, minY, maxY;
};

bool RangeFor(ClientRect strip, const ScreenRect& area, OriginRange* out) {
  const int64_t width = int64_t{strip.right} - strip.left;
  const int64_t need = std::min<int64_t>(MinReachableStrip, width);
  if (need <= 0 || int64_t{area.right} - area.left < need) return false;
  if (int64_t{area.bottom} - area.top < int64_t{strip.bottom} - strip.top) return false;
  // The overlap of [x + left, x + right) with [area.left, area.right) is at
  // least `need` exactly when both ends leave that much room.
  out->minX = int64_t{area.left} + need - strip.right;
  out->maxX = int64_t{area.right} - need - strip.left;
  out->minY = int64_t{area.top} - strip.top;
  out->maxY = int64_t{area.bottom} - strip.bottom;
  return true;
}

}  // namespace

Point32 ReachableOrigin(Point32 stored, ClientRect strip, const ScreenRect* areas, int count) {
  Point32 best = stored;
  int64_t bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    OriginRange r;
    if (!RangeFor(strip, areas[i], &r)) continue;
    const int64_t x = std::clamp<int64_t>(stored.x, r.minX, r.maxX);
    const int64_t y = std::clamp<int64_t>(stored.y, r.minY, r.maxY);
    const int64_t dx = x - stored.x, dy = y - stored.y;
    const int64_t distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = Point32{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
  }
  return best;
}

void AddWorkArea(WorkAreaList* list, ScreenRect area, bool primary) {
  if (!primary) {
    if (list->count < WorkAreaList::Max) list->areas[list->count++] = area;
    return;
  }
  const int keep = std::min(list->count, WorkAreaList::Max - 1);
  for (int i = keep; i > 0; --i) list->areas[i] = list->areas[i - 1];
  list->areas[0] = area;
  list->count = keep + 1;
}

void AddMonitorArea(WorkAreaList* list, const MonitorFacts& monitor) {
  AddWorkArea(list, monitor.Work, (monitor.Flags & MonitorPrimaryFlag) != 0);
}
