// pane_wipe.cpp - filling a pane's clip rectangle with one colour.
#include "clip.h"
#include "raster.h"

#include <cstring>

int32_t RAS_pane_wipe(const RAS_PANE *pane, int32_t color) {
    RAS_CLIP clip;
    const int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    const RAS_WINDOW *w = pane->window;
    // Taken as differences before the 1 is added: a clip rectangle of 2^31
    // columns or rows has a size that no signed 32-bit value holds.
    const size_t width = size_t(clip.right - clip.left) + 1;
    const size_t rows = size_t(clip.bottom - clip.top) + 1;
    const size_t stride = WindowStride(w);
    uint8_t *row = WindowAt(w, clip.left, clip.top);
    if (width == stride) {
        // Whole rows: one fill for the lot.
        std::memset(row, uint8_t(color), width * rows);
        return 0;
    }
    // Offsets from the first row, so that no pointer is formed past the
    // last row.
    for (size_t i = 0; i < rows; i++) {
        std::memset(row + i * stride, uint8_t(color), width);
    }
    return 0;
}
