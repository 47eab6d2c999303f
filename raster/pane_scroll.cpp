// pane_scroll.cpp - moving a pane's content inside the pane, filling the
// uncovered area or rotating it round, built from pane copies and wipes.
#include "clip.h"
#include "pane_copy.h"
#include "raster.h"

#include <cstdlib>

namespace {

// The tiles of a scroll, as multiples of the pane's width and height: the
// content shifted by (dx, dy) covers tile (0, 0), and the eight around it
// are what a further shift by a whole width or height would bring. The
// tiles are disjoint, so their order does not change the result; those of
// the content's columns come first.
struct Tile {
    int8_t a, b;
};
constexpr Tile kBorderTiles[8] = {{0, 1},  {0, -1}, {1, 1},  {1, 0},
                                  {1, -1}, {-1, 1}, {-1, 0}, {-1, -1}};

// True when the pane spans exactly the columns of its window. Its rows are
// then as long as the window's and as a scratch buffer's of the pane's
// size, and every pixel of a row that the content's tile covers, in the
// columns it leaves free, belongs to a tile of the other columns. So a tile
// of the content's columns can move in one piece: the bytes it spoils
// between its rows are written again by those tiles, which come after it.
bool SpansWholeRows(const RAS_PANE *pane) {
    return pane->x0 == 0 && pane->x1 == pane->window->x_max;
}

int32_t ScrollFill(const RAS_PANE *pane, int64_t dx, int64_t dy, int64_t w, int64_t h,
                   int32_t color) {
    if (std::llabs(dx) >= w || std::llabs(dy) >= h) {
        return RAS_pane_wipe(pane, color);
    }
    if (dx == 0 && dy == 0) {
        return 0;
    }
    PaneTransfer(pane, 0, 0, pane, dx, dy, RAS_NO_FILL, SpansWholeRows(pane));
    // Each border tile fills the part of the pane that content shifted by a
    // further whole width or height would cover; with the copy the nine
    // areas cover the pane once.
    for (const Tile &k : kBorderTiles) {
        PaneTransfer(pane, k.a * w, k.b * h, pane, dx, dy, color);
    }
    return 0;
}

int32_t ScrollWrap(const RAS_PANE *pane, int64_t dx, int64_t dy, int64_t w, int64_t h,
                   uint8_t *buffer) {
    if (w > INT32_MAX / h) {
        return RAS_TOO_LARGE;
    }
    if (!buffer) {
        return int32_t(w * h);
    }
    // Remainders with the sign of the dividend: -5 in a width of 4 is -1.
    dx %= w;
    dy %= h;
    RAS_CLIP clip;
    if ((dx == 0 && dy == 0) || PaneClip(pane, &clip) < 0) {
        return 0;
    }
    // The buffer as a window of the pane's size, pixel (x, y) holding
    // pane-relative (x, y). Its parts that lie outside the pane's window are
    // set to 0, so that no stale bytes rotate into view; the rest is copied
    // from the pane.
    RAS_WINDOW scratch_window{buffer, int32_t(w - 1), int32_t(h - 1), nullptr, nullptr};
    const RAS_PANE scratch{&scratch_window, 0, 0, int32_t(w - 1), int32_t(h - 1)};
    const int32_t left = clip.left - pane->x0, right = clip.right - pane->x0;
    const int32_t top = clip.top - pane->y0, bottom = clip.bottom - pane->y0;
    const RAS_PANE outside[4] = {
        {&scratch_window, 0, 0, scratch.x1, top - 1},
        {&scratch_window, 0, bottom + 1, scratch.x1, scratch.y1},
        {&scratch_window, 0, top, left - 1, bottom},
        {&scratch_window, right + 1, top, scratch.x1, bottom},
    };
    for (const RAS_PANE &band : outside) {
        RAS_pane_wipe(&band, 0);
    }
    PaneTransfer(pane, 0, 0, &scratch, 0, 0, RAS_NO_FILL);
    const bool whole_rows = SpansWholeRows(pane);
    PaneTransfer(&scratch, 0, 0, pane, dx, dy, RAS_NO_FILL, whole_rows);
    for (const Tile &k : kBorderTiles) {
        PaneTransfer(&scratch, k.a * w, k.b * h, pane, dx, dy, RAS_NO_FILL, whole_rows && k.a == 0);
    }
    return 0;
}

} // namespace

int32_t RAS_pane_scroll(const RAS_PANE *pane, int32_t dx, int32_t dy, int32_t mode,
                        intptr_t parameter) {
    // The pane's own size, which may exceed 32 bits for a pane reaching far
    // beyond its window.
    const int64_t w = int64_t(pane->x1) - pane->x0 + 1;
    const int64_t h = int64_t(pane->y1) - pane->y0 + 1;
    if (w <= 0 || h <= 0) {
        return RAS_EMPTY_CLIP;
    }
    if (mode == RAS_SCROLL_WRAP) {
        return ScrollWrap(pane, dx, dy, w, h, reinterpret_cast<uint8_t *>(parameter));
    }
    // The low 8 bits only, so that no colour turns the border fills into
    // copies.
    return ScrollFill(pane, dx, dy, w, h, int32_t(parameter & 0xFF));
}
