// line_to_pane.cpp - the row transfer that every picture decoder writes through.
#include "clip.h"
#include "raster.h"

#include <cstdint>
#include <cstring>

namespace {

// A negative distance as the result: where pointers are 32 bits wide it may
// not fit, and is then held at the most negative value rather than cut to
// its low bits, which could turn it positive.
intptr_t Refusal(int64_t distance) {
    if constexpr (sizeof(intptr_t) < sizeof(int64_t)) {
        if (distance < int64_t(INTPTR_MIN)) {
            return INTPTR_MIN;
        }
    }
    return intptr_t(distance);
}

} // namespace

intptr_t RAS_line_to_pane(const RAS_PANE *pane, int32_t y, const uint8_t *source, int32_t count) {
    RAS_CLIP clip;
    int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    // 64-bit arithmetic: pane corners and counts may lie anywhere in 32 bits.
    int64_t n = count < 0 ? 0 : count;
    int64_t x = pane->x0;
    int64_t wy = int64_t(y) + pane->y0;

    int64_t e = int64_t(clip.right) - x + 1 - n; // pixels that fall right of the clip
    if (e < 0) {
        n += e;
        if (n <= 0) {
            return Refusal(e);
        }
    }
    int64_t d = x - clip.left; // pixels that fall left of it
    if (d < 0) {
        n += d;
        if (n <= 0) {
            return Refusal(d);
        }
        source += -d;
        x = clip.left;
    }
    if (wy > clip.bottom) {
        return Refusal(clip.bottom - wy);
    }
    if (wy < clip.top) {
        return Refusal(wy - clip.top);
    }
    uint8_t *dest = WindowAt(pane->window, int32_t(x), int32_t(wy));
    std::memcpy(dest, source, size_t(n));
    return intptr_t(dest);
}
