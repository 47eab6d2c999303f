// shape_draw.h - the shape drawing steps that other drawing operations share.
#pragma once

#include "raster.h"

// Draws the whole shape record at shape with its hot spot at pane-relative
// (x, y), without any test: the caller has made sure that the shape's box
// lies inside the pane's clip rectangle. Result 0.
int32_t DrawShapeUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y);

// The same with every colour written as its entry in the translation table.
int32_t XlatShapeUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y);

// The colour translation table of the translated draw and the remap, all 0
// until RAS_shape_lookaside sets it.
[[gnu::visibility("hidden")]] extern uint8_t g_shape_translation[256];
