// pane_copy.cpp - copying a rectangle of one pane into another, or filling
// the target area that the copy would cover.
#include "pane_copy.h"

#include "clip.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows of at most this many bytes (the strips at a scroll's edges) are moved
// and filled inline: a library call for a few bytes costs more than the
// bytes themselves.
constexpr size_t kShortRow = 64;

// A short row of n bytes, 1 <= n <= kShortRow, as two pieces of N bytes,
// N <= n <= 2N, that overlap in the middle: calls
// pair.template operator()<N>() with the largest such N of 32, 16, 8, 4, 2
// and 1.
template <typename Pair> void InTwoPieces(size_t n, Pair pair) {
    if (n >= 32) {
        pair.template operator()<32>();
    } else if (n >= 16) {
        pair.template operator()<16>();
    } else if (n >= 8) {
        pair.template operator()<8>();
    } else if (n >= 4) {
        pair.template operator()<4>();
    } else if (n >= 2) {
        pair.template operator()<2>();
    } else {
        pair.template operator()<1>();
    }
}

// memmove, inline for short rows. Both pieces are loaded before either is
// stored, so the move is exact whatever the overlap of source and target.
void MoveRow(const uint8_t *from, uint8_t *to, size_t n) {
    if (n > kShortRow) {
        std::memmove(to, from, n);
        return;
    }
    InTwoPieces(n, [&]<size_t N>() {
        uint8_t head[N], tail[N];
        std::memcpy(head, from, N);
        std::memcpy(tail, from + n - N, N);
        std::memcpy(to, head, N);
        std::memcpy(to + n - N, tail, N);
    });
}

// memset, inline for short rows.
void FillRow(uint8_t *to, size_t n, uint8_t color) {
    if (n > kShortRow) {
        std::memset(to, color, n);
        return;
    }
    InTwoPieces(n, [&]<size_t N>() {
        uint8_t piece[N];
        std::memset(piece, color, N);
        std::memcpy(to, piece, N);
        std::memcpy(to + n - N, piece, N);
    });
}

// Moves rows of width bytes. Each row goes in one move, which is exact for
// any overlap inside the row. Across rows the order follows the buffer
// positions: a row whose target lies below its source in memory can only
// overwrite source bytes of its own row or of earlier rows that move the
// same way, and a row whose target lies above its source only those of its
// own row or of later rows that move that way (a window's rows are at least
// width bytes apart and never overlap). So the first kind, taken first to
// last, and then the second kind, taken last to first, read every source
// byte before it is overwritten, whatever the two windows' row lengths.
void MoveRows(const uint8_t *from, intptr_t from_stride, uint8_t *to, intptr_t to_stride,
              size_t width, size_t rows, bool gaps_rewritten) {
    // Rows that follow each other without gaps, or whose gaps the caller
    // writes afterwards, go in one move.
    if (from_stride == to_stride && (size_t(to_stride) == width || gaps_rewritten)) {
        std::memmove(to, from, size_t(to_stride) * (rows - 1) + width);
        return;
    }
    auto below = [](const uint8_t *t, const uint8_t *f) {
        return reinterpret_cast<uintptr_t>(t) <= reinterpret_cast<uintptr_t>(f);
    };
    for (size_t i = 0; i < rows; i++) {
        const uint8_t *f = from + intptr_t(i) * from_stride;
        uint8_t *t = to + intptr_t(i) * to_stride;
        if (below(t, f)) {
            MoveRow(f, t, width);
        }
    }
    for (size_t i = rows; i-- > 0;) {
        const uint8_t *f = from + intptr_t(i) * from_stride;
        uint8_t *t = to + intptr_t(i) * to_stride;
        if (!below(t, f)) {
            MoveRow(f, t, width);
        }
    }
}

void FillRows(uint8_t *to, intptr_t to_stride, size_t width, size_t rows, uint8_t color) {
    if (size_t(to_stride) == width) {
        std::memset(to, color, width * rows);
        return;
    }
    for (size_t i = 0; i < rows; i++) {
        FillRow(to + intptr_t(i) * to_stride, width, color);
    }
}

} // namespace

int32_t PaneTransfer(const RAS_PANE *source, int64_t sx, int64_t sy, const RAS_PANE *target,
                     int64_t tx, int64_t ty, int32_t fill, bool gaps_rewritten) {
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
             rows, gaps_rewritten);
    return 0;
}

int32_t RAS_pane_copy(const RAS_PANE *source, int32_t sx, int32_t sy, const RAS_PANE *target,
                      int32_t tx, int32_t ty, int32_t fill) {
    return PaneTransfer(source, sx, sy, target, tx, ty, fill);
}
