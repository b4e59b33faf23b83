#include "link/work_area.h"

WorkSnapshot Snapshot = [] {
  WorkSnapshot s{};
  s.Header[HdrTempo] = 120;  // shown until the first mapped tick
  return s;
}();
