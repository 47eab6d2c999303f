// shape_draw.cpp - drawing a shape of a shape table into a pane.
//
// The clipping is decided once per call from the shape's box: a box inside
// the clip rectangle is drawn without any test; otherwise the rows above
// the clip rectangle are stepped over and the others are drawn by one of four
// row decoders (no clipping, left, right, or both), so that no pixel is
// tested on its own.
#include "shape_draw.h"
#include "clip.h"
#include "raster.h"
#include "shape_table.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills n >= 1 bytes at d with c, and copies n >= 1 bytes from s to d, with
// word stores that overlap at the end instead of a byte loop.
inline void FillBytes(uint8_t *d, uint8_t c, uint32_t n) {
    if (n >= 8) {
        const uint64_t v = 0x0101010101010101ull * c;
        for (uint32_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(d + i, &v, 8);
        }
        std::memcpy(d + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t v = 0x01010101u * c;
        std::memcpy(d, &v, 4);
        std::memcpy(d + n - 4, &v, 4);
    } else {
        d[0] = c;
        d[n / 2] = c;
        d[n - 1] = c;
    }
}

inline void CopyBytes(uint8_t *d, const uint8_t *s, uint32_t n) {
    if (n >= 8) {
        uint64_t v;
        for (uint32_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&v, s + i, 8);
            std::memcpy(d + i, &v, 8);
        }
        std::memcpy(&v, s + n - 8, 8);
        std::memcpy(d + n - 8, &v, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// Steps over one encoded row; returns the position behind its end byte.
const uint8_t *SkipRow(const uint8_t *p) {
    for (;;) {
        const uint32_t b = *p++;
        if (b == 0) {
            return p;
        }
        p += (b & 1) && b != 1 ? b >> 1 : 1;
    }
}

// Draws one row from d on, without clipping.
inline const uint8_t *DrawRow(uint8_t *d, const uint8_t *p) {
    for (;;) {
        const uint32_t b = *p++;
        const uint32_t n = b >> 1;
        if (b & 1) {
            if (n == 0) {
                d += *p++;
            } else {
                CopyBytes(d, p, n);
                d += n;
                p += n;
            }
        } else {
            if (n == 0) {
                return p;
            }
            FillBytes(d, *p++, n);
            d += n;
        }
    }
}

// Draws one row whose first pixel lies at window column x of row, keeping to
// the columns left to right. With ClipLeft the packets left of the left edge
// are stepped over and the one that straddles it is cut; with ClipRight the
// row is cut at the right edge and the rest of it stepped over.
template <bool ClipLeft, bool ClipRight>
const uint8_t *DrawRowClipped(uint8_t *row, const uint8_t *p, int64_t x, int64_t left,
                              int64_t right) {
    if constexpr (ClipLeft) {
        while (x < left) {
            const uint32_t b = *p++;
            const uint32_t n = b >> 1;
            if (b == 0) {
                return p;
            }
            if (b == 1) {
                x += *p++;
                continue;
            }
            const bool literal = b & 1;
            if (x + n > left) {
                // Straddles the left edge: drawn from the edge on.
                const int64_t last = ClipRight ? std::min(x + n - 1, right) : x + n - 1;
                const uint32_t k = uint32_t(last - left + 1);
                if (literal) {
                    CopyBytes(row + left, p + (left - x), k);
                } else {
                    FillBytes(row + left, *p, k);
                }
            }
            p += literal ? n : 1;
            x += n;
        }
    }
    if constexpr (!ClipRight) {
        return DrawRow(row + x, p);
    } else {
        while (x <= right) {
            const uint32_t b = *p++;
            const uint32_t n = b >> 1;
            if (b & 1) {
                if (n == 0) {
                    x += *p++;
                    continue;
                }
                CopyBytes(row + x, p, uint32_t(std::min<int64_t>(n, right - x + 1)));
                p += n;
            } else {
                if (n == 0) {
                    return p;
                }
                FillBytes(row + x, *p++, uint32_t(std::min<int64_t>(n, right - x + 1)));
            }
            x += n;
        }
        return SkipRow(p);
    }
}

// Draws rows from window row y to last of the shape's rows at p, each
// starting at window column x.
template <bool ClipLeft, bool ClipRight>
void DrawRowsClipped(const RAS_WINDOW *w, const uint8_t *p, int64_t x, int64_t y, int64_t last,
                     const RAS_CLIP &clip) {
    const intptr_t stride = intptr_t(w->x_max) + 1;
    uint8_t *row = w->buffer + intptr_t(y) * stride;
    for (; y <= last; y++, row += stride) {
        p = DrawRowClipped<ClipLeft, ClipRight>(row, p, x, clip.left, clip.right);
    }
}

} // namespace

int32_t DrawShapeUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y) {
    const RAS_WINDOW *w = pane->window;
    const int32_t min_y = ShapeField(shape, SHAPE_MIN_Y), max_y = ShapeField(shape, SHAPE_MAX_Y);
    if (w->x_max < 0 || max_y < min_y) {
        return 0;
    }
    const int64_t left = int64_t(ShapeField(shape, SHAPE_MIN_X)) + x + pane->x0;
    const int64_t top = int64_t(min_y) + y + pane->y0;
    const intptr_t stride = intptr_t(w->x_max) + 1;
    uint8_t *row = WindowAt(w, int32_t(left), int32_t(top));
    const uint8_t *p = shape + SHAPE_ROWS;
    for (int64_t r = int64_t(max_y) - min_y; r >= 0; r--, row += stride) {
        p = DrawRow(row, p);
    }
    return 0;
}

int32_t RAS_shape_draw(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x,
                       int32_t y) {
    RAS_CLIP clip;
    const int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    const uint8_t *shape = ShapeRecord(table, n);
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), max_x = ShapeField(shape, SHAPE_MAX_X);
    const int32_t min_y = ShapeField(shape, SHAPE_MIN_Y), max_y = ShapeField(shape, SHAPE_MAX_Y);
    if (max_x < min_x || max_y < min_y) {
        return RAS_EMPTY_SHAPE;
    }
    // The shape's box in window coordinates, in 64 bits so that no position
    // can wrap around.
    const int64_t hx = int64_t(x) + pane->x0, hy = int64_t(y) + pane->y0;
    const int64_t L = min_x + hx, T = min_y + hy, R = max_x + hx, B = max_y + hy;
    const bool left_out = L<clip.left, right_out = R> clip.right;
    const bool top_out = T<clip.top, bottom_out = B> clip.bottom;
    if (R < clip.left || L > clip.right || B < clip.top || T > clip.bottom) {
        return RAS_OUTSIDE;
    }
    if (!left_out && !right_out && !top_out && !bottom_out) {
        return DrawShapeUnclipped(pane, shape, x, y);
    }

    const uint8_t *p = shape + SHAPE_ROWS;
    int64_t row_y = T;
    for (; row_y < clip.top; row_y++) {
        p = SkipRow(p);
    }
    const int64_t last = std::min<int64_t>(B, clip.bottom);
    const RAS_WINDOW *w = pane->window;
    if (left_out && right_out) {
        DrawRowsClipped<true, true>(w, p, L, row_y, last, clip);
    } else if (left_out) {
        DrawRowsClipped<true, false>(w, p, L, row_y, last, clip);
    } else if (right_out) {
        DrawRowsClipped<false, true>(w, p, L, row_y, last, clip);
    } else {
        DrawRowsClipped<false, false>(w, p, L, row_y, last, clip);
    }
    return 0;
}
