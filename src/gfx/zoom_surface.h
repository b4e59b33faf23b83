// Integer zoom below the surface seam: the frame code keeps drawing in its
// own pixels, and every one of them reaches the wrapped surface as a Z x Z
// block. The wrapped surface's sheets must be the ones enlarged by the same
// factor, so that a block copy stays a plain 1:1 copy there.
#pragma once
#include <cstdint>

#include "gfx/pixel_surface.h"
#include "gfx/surface.h"

constexpr int32_t MinZoom = 1;
constexpr int32_t MaxZoom = 4;

struct ZoomSurface {
  Surface inner;
  int32_t zoom;
};

// The surface that draws on `inner` at `zoom`; `z` holds the state and must
// outlive it. With zoom 1 (or out of range) it is `inner` itself.
Surface ZoomedSurface(ZoomSurface* z, const Surface& inner, int32_t zoom);

// Nearest-neighbour enlargement of a w x h image into `dst`, which holds
// (w * zoom) x (h * zoom) pixels.
void ScalePixels(const uint32_t* src, int width, int height, int32_t zoom, uint32_t* dst);
void ScalePixelSheet(const PixelSheet& in, int32_t zoom, PixelSheet* out);
