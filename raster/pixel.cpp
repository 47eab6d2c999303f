// pixel.cpp - writing and reading single pixels through a pane.
#include "clip.h"
#include "raster.h"

namespace {

// Address of pane-relative point (x, y), or null with the result in *r when
// the pane or the point gives none.
uint8_t *PixelAt(const RAS_PANE *pane, int32_t x, int32_t y, int32_t *r) {
    RAS_CLIP clip;
    *r = PaneClip(pane, &clip);
    if (*r < 0) {
        return nullptr;
    }
    const int64_t wx = int64_t(x) + pane->x0;
    const int64_t wy = int64_t(y) + pane->y0;
    if (wx < clip.left || wx > clip.right || wy < clip.top || wy > clip.bottom) {
        *r = RAS_OUTSIDE;
        return nullptr;
    }
    return WindowAt(pane->window, int32_t(wx), int32_t(wy));
}

} // namespace

int32_t RAS_pixel_write(const RAS_PANE *pane, int32_t x, int32_t y, int32_t color) {
    int32_t r;
    uint8_t *p = PixelAt(pane, x, y, &r);
    if (!p) {
        return r;
    }
    const int32_t old = *p;
    *p = uint8_t(color);
    return old;
}

int32_t RAS_pixel_read(const RAS_PANE *pane, int32_t x, int32_t y) {
    int32_t r;
    const uint8_t *p = PixelAt(pane, x, y, &r);
    return p ? *p : r;
}
