// clip.h - the clip rectangle of a pane, computed in one place.
//
// Every operation that draws into or reads from a pane through its clip
// rectangle starts here: the window must have pixels, and the part of the
// pane that lies inside the window must not be empty.
#pragma once

#include "raster.h"

#include <algorithm>
#include <cstddef>

// Inclusive window coordinates of the part of a pane inside its window.
struct RAS_CLIP {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Result 0 with clip filled in, RAS_NO_PIXELS or RAS_EMPTY_CLIP.
inline int32_t PaneClip(const RAS_PANE *pane, RAS_CLIP *clip) {
    const RAS_WINDOW *w = pane->window;
    if (w->x_max < 0 || w->y_max < 0) {
        return RAS_NO_PIXELS;
    }
    clip->left = std::max(pane->x0, int32_t(0));
    clip->top = std::max(pane->y0, int32_t(0));
    clip->right = std::min(pane->x1, w->x_max);
    clip->bottom = std::min(pane->y1, w->y_max);
    if (clip->right < clip->left || clip->bottom < clip->top) {
        return RAS_EMPTY_CLIP;
    }
    return 0;
}

// Bytes from one row of a window with pixels to the next, for the offsets
// that are computed unsigned and pointer-wide so that they wrap around
// instead of overflowing: those of rows that lie outside the window and the
// steps that lead past it, which need not fit a signed value where pointers
// are 32 bits wide.
inline size_t WindowStride(const RAS_WINDOW *w) {
    return size_t(w->x_max) + 1;
}

// Address of window point (x, y); x and y must lie inside the window.
inline uint8_t *WindowAt(const RAS_WINDOW *w, int32_t x, int32_t y) {
    return w->buffer + intptr_t(y) * (intptr_t(w->x_max) + 1) + x;
}
