// pane_copy.cpp - copying a rectangle of one pane into another, or filling
// the target area that the copy would cover.
#include "pane_copy.h"

#include "clip.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves rows of width bytes. Each row goes with memmove, which is exact for
// any overlap inside the row. Across rows the order follows the buffer
// positions: a row whose target lies below its source in memory can only
// overwrite source bytes of its own row or of earlier rows that move the
// same way, and a row whose target lies above its source only those of its
// own row or of later rows that move that way (a window's rows are at least
// width bytes apart and never overlap). So the first kind, taken first to
// last, and then the second kind, taken last to first, read every source
// byte before it is overwritten, whatever the two windows' row lengths.
void MoveRows(const uint8_t *from, intptr_t from_stride, uint8_t *to, intptr_t to_stride,
              size_t width, size_t rows) {
    if (size_t(from_stride) == width && size_t(to_stride) == width) {
        std::memmove(to, from, width * rows);
        return;
    }
    auto below = [](const uint8_t *t, const uint8_t *f) {
        return reinterpret_cast<uintptr_t>(t) <= reinterpret_cast<uintptr_t>(f);
    };
    for (size_t i = 0; i < rows; i++) {
        const uint8_t *f = from + intptr_t(i) * from_stride;
        uint8_t *t = to + intptr_t(i) * to_stride;
        if (below(t, f)) {
            std::memmove(t, f, width);
        }
    }
    for (size_t i = rows; i-- > 0;) {
        const uint8_t *f = from + intptr_t(i) * from_stride;
        uint8_t *t = to + intptr_t(i) * to_stride;
        if (!below(t, f)) {
            std::memmove(t, f, width);
        }
    }
}

void FillRows(uint8_t *to, intptr_t to_stride, size_t width, size_t rows, uint8_t color) {
    if (size_t(to_stride) == width) {
        std::memset(to, color, width * rows);
        return;
    }
    for (size_t i = 0; i < rows; i++) {
        std::memset(to + intptr_t(i) * to_stride, color, width);
    }
}

} // namespace

int32_t PaneTransfer(const RAS_PANE *source, int64_t sx, int64_t sy, const RAS_PANE *target,
                     int64_t tx, int64_t ty, int32_t fill) {
    RAS_CLIP from, to;
    int32_t r = PaneClip(source, &from);
    if (r < 0) {
        return r;
    }
    r = PaneClip(target, &to);
    if (r < 0) {
        return r;
    }
    // Source window point (X, Y) lands on target window point
    // (X + shift_x, Y + shift_y). The transferred source rectangle is the
    // source clip rectangle intersected with the target clip rectangle
    // shifted back.
    const int64_t shift_x = int64_t(target->x0) - source->x0 + tx - sx;
    const int64_t shift_y = int64_t(target->y0) - source->y0 + ty - sy;
    const int64_t left = std::max<int64_t>(from.left, to.left - shift_x);
    const int64_t right = std::min<int64_t>(from.right, to.right - shift_x);
    const int64_t top = std::max<int64_t>(from.top, to.top - shift_y);
    const int64_t bottom = std::min<int64_t>(from.bottom, to.bottom - shift_y);
    if (right < left || bottom < top) {
        return RAS_OUTSIDE;
    }
    const size_t width = size_t(right - left + 1);
    const size_t rows = size_t(bottom - top + 1);
    const RAS_WINDOW *tw = target->window;
    uint8_t *t = WindowAt(tw, int32_t(left + shift_x), int32_t(top + shift_y));
    const intptr_t t_stride = intptr_t(tw->x_max) + 1;
    if (uint32_t(fill) <= 0xFF) {
        FillRows(t, t_stride, width, rows, uint8_t(fill));
        return 0;
    }
    const RAS_WINDOW *sw = source->window;
    MoveRows(WindowAt(sw, int32_t(left), int32_t(top)), intptr_t(sw->x_max) + 1, t, t_stride, width,
             rows);
    return 0;
}

int32_t RAS_pane_copy(const RAS_PANE *source, int32_t sx, int32_t sy, const RAS_PANE *target,
                      int32_t tx, int32_t ty, int32_t fill) {
    return PaneTransfer(source, sx, sy, target, tx, ty, fill);
}
