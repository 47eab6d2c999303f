// trig.cpp - cosine and sine from the built-in table, the rounded 16.16
// multiply and the scale-then-rotate point transform.
#include "cos_table.h"
#include "raster.h"
#include "scale_rotate.h"

namespace {

// The angle brought into 0 to 3600 by whole turns. Angles already there
// (the common case) cost one comparison; others one division. 3600 stays
// 3600, and further multiples of a full turn land on 0, which has the same
// cosine and sine.
int32_t NormalisedAngle(int32_t angle) {
    if (static_cast<uint32_t>(angle) <= 3600u) {
        return angle;
    }
    const int32_t a = angle % 3600;
    return a < 0 ? a + 3600 : a;
}

} // namespace

extern "C" RAS_FIXED RAS_Cos_Sin(int32_t angle, RAS_FIXED *cos_out, RAS_FIXED *sin_out) {
    const int32_t a = NormalisedAngle(angle);
    RAS_FIXED c;
    RAS_FIXED s;
    // Sine is the cosine of the complementary angle: sin(a) = cos(900 - a).
    if (a <= 900) {
        c = kCosTable[a];
        s = kCosTable[900 - a];
    } else if (a <= 1800) {
        c = -kCosTable[1800 - a];
        s = kCosTable[a - 900];
    } else if (a <= 2700) {
        c = -kCosTable[a - 1800];
        s = -kCosTable[2700 - a];
    } else {
        c = kCosTable[3600 - a];
        s = -kCosTable[a - 2700];
    }
    *cos_out = c;
    *sin_out = s;
    return c;
}

extern "C" RAS_FIXED RAS_fixed_mul(RAS_FIXED a, RAS_FIXED b, RAS_FIXED *product) {
    // |a * b| <= 2^62, so the 64-bit product and the rounding are exact;
    // the conversion keeps the low 32 bits.
    const RAS_FIXED p = static_cast<RAS_FIXED>(MulRound(a, b));
    *product = p;
    return p;
}

extern "C" void RAS_point_transform(const RAS_POINT *source, RAS_POINT *result,
                                    const RAS_POINT *centre, int32_t angle, RAS_FIXED x_scale,
                                    RAS_FIXED y_scale) {
    // Everything is read before anything is written: result may be the
    // source or the centre record.
    const int64_t cx = centre->x;
    const int64_t cy = centre->y;
    const int64_t dx = source->x - cx;
    const int64_t dy = source->y - cy;
    RAS_FIXED c;
    RAS_FIXED s;
    RAS_Cos_Sin(angle, &c, &s);
    // The results are the low 32 bits of the exact sums.
    int64_t rx;
    int64_t ry;
    ScaleRotate(dx, dy, x_scale, y_scale, c, s, cx, cy, &rx, &ry);
    result->x = static_cast<int32_t>(rx);
    result->y = static_cast<int32_t>(ry);
}
