#include "app/shell_state.h"

std::atomic<int32_t> UnitCount{2};
Point32 DisplayPosition{16, 16};
