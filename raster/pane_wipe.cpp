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
    const size_t width = size_t(clip.right - clip.left) + 1;
    const size_t stride = size_t(w->x_max) + 1;
    uint8_t *row = WindowAt(w, clip.left, clip.top);
    if (width == stride) {
        // Whole rows: one fill for the lot.
        std::memset(row, uint8_t(color), width * size_t(clip.bottom - clip.top + 1));
        return 0;
    }
    // Offsets from the first row, so that no pointer is formed past the
    // last row.
    const size_t rows = size_t(clip.bottom - clip.top) + 1;
    for (size_t i = 0; i < rows; i++) {
        std::memset(row + i * stride, uint8_t(color), width);
    }
    return 0;
}
