#include "link/work_area.h"

// Constant-initialised, so it holds these values before any code runs.
// Tempo is shown as 120 until the first mapped tick.
WorkSnapshot Snapshot = {{0, 0, 0, 0, 0, 0, 120, 0}, {}, {}, {}, {}};

void ResetSnapshot() { Snapshot = WorkSnapshot{{0, 0, 0, 0, 0, 0, 120, 0}, {}, {}, {}, {}}; }
