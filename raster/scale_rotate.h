// scale_rotate.h - the scale-then-rotate step of a point about a centre, in
// 64 bits, shared by the point transform and the transformed shape draw.
#pragma once

#include "raster.h"

#include <cstdint>

// Rounded product of a 16.16 value and a factor of 16 fraction bits: the
// nearest 1/65536 with halves rounded toward plus infinity. The caller
// keeps |u * v| below 2^63 - 0x8000.
inline int64_t MulRound(int64_t u, int64_t v) {
    return (u * v + 0x8000) >> 16;
}

// The offset (dx, dy) from a centre scaled by x_scale and y_scale (16.16,
// the arithmetic shift rounding down), rotated by cosine c and sine s, and
// placed at (cx, cy). Exact for |dx|, |dy| < 2^32: with |scale| <= 2^31 the
// scaled offset stays below 2^47 - 2^15 in size, and with |c|, |s| <= 2^16
// each rotated term stays below 2^63 - 2^31 before its shift.
inline void ScaleRotate(int64_t dx, int64_t dy, RAS_FIXED x_scale, RAS_FIXED y_scale, RAS_FIXED c,
                        RAS_FIXED s, int64_t cx, int64_t cy, int64_t *rx, int64_t *ry) {
    const int64_t x = (dx * x_scale) >> 16;
    const int64_t y = (dy * y_scale) >> 16;
    *rx = MulRound(x, c) - MulRound(y, s) + cx;
    *ry = MulRound(y, c) + MulRound(x, s) + cy;
}
