// The window's background: the unit panels, then the status panel.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

void PaintBackground(const Surface& s, int32_t units);
