// rectangle_hash.cpp - hatching a rectangle of a pane with a checkerboard of
// one colour, the pixels between keeping their values.
#include "clip.h"
#include "raster.h"

#include <algorithm>
#include <cstring>

namespace {

// Sets the bytes phase, phase + 2, ... of the n bytes at row to color: eight
// bytes at a time through a mask of alternate bytes, then the rest one by
// one.
void HatchRow(uint8_t *row, size_t n, size_t phase, uint8_t color) {
    static const uint8_t kAlternate[9] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    uint64_t mask;
    std::memcpy(&mask, kAlternate + phase, sizeof mask);
    const uint64_t paint = (uint64_t(color) * 0x0101010101010101u) & mask;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, row + i, sizeof v);
        v = (v & ~mask) | paint;
        std::memcpy(row + i, &v, sizeof v);
    }
    for (i += phase; i < n; i += 2) {
        row[i] = color;
    }
}

} // namespace

int32_t RAS_rectangle_hash(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t color) {
    RAS_CLIP clip;
    const int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    const int64_t left = std::max<int64_t>(int64_t(x0) + pane->x0, clip.left);
    const int64_t right = std::min<int64_t>(int64_t(x1) + pane->x0, clip.right);
    const int64_t top = std::max<int64_t>(int64_t(y0) + pane->y0, clip.top);
    const int64_t bottom = std::min<int64_t>(int64_t(y1) + pane->y0, clip.bottom);
    if (right < left || bottom < top) {
        return RAS_EMPTY_RECTANGLE;
    }
    // The checkerboard is anchored at the bottom-left corner: a row an even
    // number of rows above the bottom starts at the left column, the others
    // one column further right.
    const RAS_WINDOW *w = pane->window;
    const intptr_t stride = intptr_t(w->x_max) + 1;
    uint8_t *first = WindowAt(w, int32_t(left), int32_t(top));
    const size_t width = size_t(right - left + 1);
    for (int64_t y = top; y <= bottom; y++) {
        HatchRow(first + intptr_t(y - top) * stride, width, size_t((bottom - y) & 1),
                 uint8_t(color));
    }
    return 0;
}
