// shape_draw.cpp - drawing a shape of a shape table into a pane.
//
// The clipping is decided once per call from the shape's box: a box inside
// the clip rectangle is drawn without any test; otherwise the rows above
// the clip rectangle are stepped over and the others are drawn by one of four
// row decoders (no clipping, left, right, or both), so that no pixel is
// tested on its own.
//
// Where the time goes: a row is a chain of short packets (sprites cut from
// drawn pictures mostly hold runs and literals of 1 to 8 pixels), so the
// cost lies in the control flow per packet, not in the stores. The decoders
// therefore keep one straight path per packet kind: the kind is told by the
// control byte's lowest bit first, runs fall straight through, and runs and
// literals of 4 to 8 pixels take two overlapping 32-bit stores after two
// length tests. Every store stays inside the packet's own pixels.
//
// A run or a skip is two bytes long whatever its count, but a literal's
// length is its count: left to arithmetic, each literal puts a load, a
// shift and an add between one control byte and the next. Every decoder
// and the row skipper therefore pick the lengths of literals of 1 to 5
// pixels by branches (ByLength), which the predictor learns for a shape
// drawn again and again, so that the next control byte can be loaded
// before this one has arrived. Longer literals keep the arithmetic: their
// lengths vary more, and branching on them measured slower.
//
// The unclipped row decoder and the row skipper are single out-of-line
// functions that every path shares, so that the processor learns one copy of
// their branches whichever way a shape is clipped, and they start on a
// 64-byte boundary so that their speed does not hang on where the linker
// happens to place them.
//
// The colour-translated draw is the same body: every row decoder is a
// template over the way pixels are stored, a plain fill and copy or one that
// looks every colour up in the translation table first.
#include "shape_draw.h"
#include "clip.h"
#include "raster.h"
#include "shape_table.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Literals of up to this many pixels find their length by ByLength.
constexpr uint32_t kTreeMax = 5;

inline uint32_t Load32(const uint8_t *s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}
inline uint64_t Load64(const uint8_t *s) {
    uint64_t v;
    std::memcpy(&v, s, 8);
    return v;
}
inline void Store32(uint8_t *d, uint32_t v) {
    std::memcpy(d, &v, 4);
}
inline void Store64(uint8_t *d, uint64_t v) {
    std::memcpy(d, &v, 8);
}

// Calls f with n, Lo <= n <= Hi, as a compile-time constant, choosing it by
// a tree of branches. A packet's length then needs no data dependency: on
// each path the position behind the packet is a constant offset, so that
// the next control byte can be loaded as soon as the branches are predicted.
template <uint32_t Lo, uint32_t Hi, class F>
[[gnu::always_inline]] inline auto ByLength(uint32_t n, F &&f) {
    if constexpr (Lo == Hi) {
        return f(std::integral_constant<uint32_t, Lo>{});
    } else {
        constexpr uint32_t M = (Lo + Hi) / 2;
        if (n <= M) {
            return ByLength<Lo, M>(n, f);
        }
        return ByLength<M + 1, Hi>(n, f);
    }
}

// The position behind the literal of n pixels at p. Short literals take it
// from ByLength; the barrier keeps each of its paths a constant offset, as
// the compiler would otherwise fold neighbouring paths back into one
// computed length.
inline const uint8_t *BehindLiteral(const uint8_t *p, uint32_t n) {
    if (n <= kTreeMax) {
        return ByLength<1, kTreeMax>(n, [p](auto k) {
            const uint8_t *q = p + 1 + k;
#if defined(__GNUC__)
            asm("" : "+r"(q));
#endif
            return q;
        });
    }
    return p + 1 + n;
}

// Fills n >= 1 bytes at d with c: 4 to 8 bytes with two overlapping 32-bit
// stores, fewer with three byte stores (d[0], d[n / 2], d[n - 1] cover 1 to
// 3 bytes), more with 64-bit stores of which the last overlaps the one
// before.
inline void FillBytes(uint8_t *d, uint32_t c, uint32_t n) {
    if (n >= 4) [[likely]] {
        if (n <= 8) [[likely]] {
            const uint32_t v = c * 0x01010101u;
            Store32(d, v);
            Store32(d + n - 4, v);
            return;
        }
        const uint64_t v = c * 0x0101010101010101ull;
        for (uint32_t i = 0; i + 8 < n; i += 8) {
            Store64(d + i, v);
        }
        Store64(d + n - 8, v);
    } else {
        d[0] = uint8_t(c);
        d[n / 2] = uint8_t(c);
        d[n - 1] = uint8_t(c);
    }
}

// Copies n >= 1 bytes from s to d in the same manner.
inline void CopyBytes(uint8_t *d, const uint8_t *s, uint32_t n) {
    if (n >= 4) [[likely]] {
        if (n <= 8) [[likely]] {
            const uint32_t a = Load32(s), b = Load32(s + n - 4);
            Store32(d, a);
            Store32(d + n - 4, b);
            return;
        }
        for (uint32_t i = 0; i + 8 < n; i += 8) {
            Store64(d + i, Load64(s + i));
        }
        Store64(d + n - 8, Load64(s + n - 8));
    } else {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// Steps over the rest of an encoded row; returns the position behind its
// end byte.
[[gnu::noinline, gnu::aligned(64)]] const uint8_t *SkipRow(const uint8_t *p) {
    for (;;) {
        const uint32_t b = *p;
        const uint32_t n = b >> 1;
        if (!(b & 1)) {
            if (n == 0) [[unlikely]] {
                return p + 1;
            }
            p += 2;
        } else if (n == 0) {
            p += 2;
        } else {
            p = BehindLiteral(p, n);
        }
    }
}

// How the row decoders store pixels: a run's colour n times, n colours of a
// literal. The plain form stores the colours as they are.
struct PlainPixels {
    static void Fill(uint8_t *d, uint8_t c, uint32_t n) { FillBytes(d, c, n); }
    static void Copy(uint8_t *d, const uint8_t *s, uint32_t n) { CopyBytes(d, s, n); }
};

// The translated form stores the table's entry for each colour; a literal
// is translated four bytes per 32-bit store, the last store overlapping the
// one before when the length is not a multiple of four.
struct XlatPixels {
    static void Fill(uint8_t *d, uint8_t c, uint32_t n) { FillBytes(d, g_shape_translation[c], n); }
    static void Copy(uint8_t *d, const uint8_t *s, uint32_t n) {
        const uint8_t *t = g_shape_translation;
        if (n < 4) {
            d[0] = t[s[0]];
            d[n / 2] = t[s[n / 2]];
            d[n - 1] = t[s[n - 1]];
            return;
        }
        auto four = [t](const uint8_t *q) {
            return uint32_t(t[q[0]]) | uint32_t(t[q[1]]) << 8 | uint32_t(t[q[2]]) << 16 |
                   uint32_t(t[q[3]]) << 24;
        };
        for (uint32_t i = 0; i + 4 < n; i += 4) {
            Store32(d + i, four(s + i));
        }
        Store32(d + n - 4, four(s + n - 4));
    }
};

// Copies the n colours of the literal at p to d; returns the position
// behind it, found by ByLength for a short literal.
template <class Px>
[[gnu::always_inline]] inline const uint8_t *CopyLiteral(uint8_t *d, const uint8_t *p, uint32_t n) {
    if (n <= kTreeMax) {
        return ByLength<1, kTreeMax>(n, [&](auto k) {
            Px::Copy(d, p + 1, k);
            return p + 1 + k;
        });
    }
    Px::Copy(d, p + 1, n);
    return p + 1 + n;
}

// Draws the packets of one row from d on, without clipping; returns the
// position behind the row's end byte. Used for whole shapes, for the rows
// of shapes clipped only at the top or bottom, and for the part of a
// left-clipped row right of the edge.
template <class Px>
[[gnu::noinline, gnu::aligned(64)]] const uint8_t *DrawRow(uint8_t *d, const uint8_t *p) {
    for (;;) {
        const uint32_t b = *p;
        const uint32_t n = b >> 1;
        if (!(b & 1)) {
            if (n == 0) [[unlikely]] {
                return p + 1;
            }
            Px::Fill(d, p[1], n);
            d += n;
            p += 2;
        } else if (n == 0) {
            d += p[1];
            p += 2;
        } else {
            p = CopyLiteral<Px>(d, p, n);
            d += n;
        }
    }
}

// Draws the packets of one row from window column x on, cutting the row at
// column limit (one past the clip's right edge, x < limit) and stepping over
// the rest of it.
template <class Px>
const uint8_t *DrawRowRight(uint8_t *row, const uint8_t *p, intptr_t x, intptr_t limit) {
    for (;;) {
        const uint32_t b = *p;
        const uint32_t n = b >> 1;
        if (!(b & 1)) {
            if (n == 0) [[unlikely]] {
                return p + 1;
            }
            if (x + intptr_t(n) >= limit) [[unlikely]] {
                Px::Fill(row + x, p[1], uint32_t(limit - x));
                return SkipRow(p + 2);
            }
            Px::Fill(row + x, p[1], n);
            x += n;
            p += 2;
        } else if (n == 0) {
            x += p[1];
            p += 2;
            if (x >= limit) [[unlikely]] {
                return SkipRow(p);
            }
        } else {
            if (x + intptr_t(n) >= limit) [[unlikely]] {
                Px::Copy(row + x, p + 1, uint32_t(limit - x));
                return SkipRow(p + 1 + n);
            }
            p = CopyLiteral<Px>(row + x, p, n);
            x += n;
        }
    }
}

// Draws the k pixels right of the clip's left edge of a run or literal that
// straddles it, cut at limit with ClipRight; from is the run's colour or the
// literal's first colour right of the edge. Returns the pixels drawn.
template <class Px, bool ClipRight>
uint32_t Straddle(uint8_t *row, bool literal, uint32_t k, const uint8_t *from, intptr_t left,
                  intptr_t limit) {
    if (ClipRight && k >= limit - left) {
        k = uint32_t(limit - left);
    }
    if (literal) {
        Px::Copy(row + left, from, k);
    } else {
        Px::Fill(row + left, *from, k);
    }
    return k;
}

// Draws one row whose first pixel lies -pos columns left of the clip's left
// edge (pos < 0): the packets that end left of the edge are stepped over,
// the one that straddles it is drawn from the edge on, and the rest of the
// row is drawn with right clipping at limit or without clipping.
//
// The packet kind is told by branches rather than by selecting the next
// position: stepping over a run or a skip then adds 2 without waiting for its
// control byte to load, which the predictor learns for a shape drawn again
// and again; only a literal's length is a data dependency.
template <class Px, bool ClipRight>
const uint8_t *DrawRowLeft(uint8_t *row, const uint8_t *p, int64_t pos, intptr_t left,
                           intptr_t limit) {
    intptr_t x;
    for (;;) {
        const uint32_t b = *p;
        const uint32_t n = b >> 1;
        if (!(b & 1)) {
            if (n == 0) {
                return p + 1;
            }
            if (pos + n > 0) {
                const uint32_t k =
                    Straddle<Px, ClipRight>(row, false, uint32_t(pos + n), p + 1, left, limit);
                p += 2;
                if (ClipRight && left + k == limit) {
                    return SkipRow(p);
                }
                x = left + k;
                break;
            }
            pos += n;
            p += 2;
        } else if (n == 0) {
            pos += p[1];
            p += 2;
            if (pos >= 0) {
                x = left + intptr_t(pos);
                break;
            }
        } else {
            if (pos + n > 0) {
                const uint32_t k = Straddle<Px, ClipRight>(row, true, uint32_t(pos + n),
                                                           p + 1 + uint32_t(-pos), left, limit);
                p += 1 + n;
                if (ClipRight && left + k == limit) {
                    return SkipRow(p);
                }
                x = left + k;
                break;
            }
            pos += n;
            p = BehindLiteral(p, n);
        }
    }
    if constexpr (ClipRight) {
        if (x >= limit) {
            return SkipRow(p);
        }
        return DrawRowRight<Px>(row, p, x, limit);
    } else {
        return DrawRow<Px>(row + x, p);
    }
}

// Draws the shape's rows at p from window row y to row last, each starting
// at window column x, with the clipping that the box needs.
template <class Px, bool ClipLeft, bool ClipRight>
void DrawRowsClipped(const RAS_WINDOW *w, const uint8_t *p, int64_t x, int64_t y, int64_t last,
                     const RAS_CLIP &clip) {
    const intptr_t stride = intptr_t(w->x_max) + 1;
    const intptr_t left = clip.left, limit = intptr_t(clip.right) + 1;
    uint8_t *row = w->buffer + intptr_t(y) * stride;
    for (; y <= last; y++, row += stride) {
        if constexpr (ClipLeft) {
            p = DrawRowLeft<Px, ClipRight>(row, p, x - left, left, limit);
        } else if constexpr (ClipRight) {
            p = DrawRowRight<Px>(row, p, intptr_t(x), limit);
        } else {
            p = DrawRow<Px>(row + x, p);
        }
    }
}

// Draws every row of the shape record with its hot spot at pane-relative
// (x, y), without any test.
template <class Px>
int32_t DrawUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y) {
    const RAS_WINDOW *w = pane->window;
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), max_x = ShapeField(shape, SHAPE_MAX_X);
    const int32_t min_y = ShapeField(shape, SHAPE_MIN_Y), max_y = ShapeField(shape, SHAPE_MAX_Y);
    // A shape without a box has no rows, whichever of its sides says so.
    if (w->x_max < 0 || max_x < min_x || max_y < min_y) {
        return 0;
    }
    const int64_t left = int64_t(min_x) + x + pane->x0;
    const int64_t top = int64_t(min_y) + y + pane->y0;
    const intptr_t stride = intptr_t(w->x_max) + 1;
    uint8_t *row = WindowAt(w, int32_t(left), int32_t(top));
    const uint8_t *p = shape + SHAPE_ROWS;
    for (int64_t r = int64_t(max_y) - min_y; r >= 0; r--, row += stride) {
        p = DrawRow<Px>(row, p);
    }
    return 0;
}

// Draws entry n of the table with its hot spot at pane-relative (x, y),
// clipped; the steps and results of RAS_shape_draw.
template <class Px>
int32_t DrawShape(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x, int32_t y) {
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
    const bool left_out = L < clip.left;
    const bool right_out = R > clip.right;
    const bool top_out = T < clip.top;
    const bool bottom_out = B > clip.bottom;
    if (R < clip.left || L > clip.right || B < clip.top || T > clip.bottom) {
        return RAS_OUTSIDE;
    }
    if (!left_out && !right_out && !top_out && !bottom_out) {
        return DrawUnclipped<Px>(pane, shape, x, y);
    }

    const uint8_t *p = shape + SHAPE_ROWS;
    int64_t row_y = T;
    for (; row_y < clip.top; row_y++) {
        p = SkipRow(p);
    }
    const int64_t last = std::min<int64_t>(B, clip.bottom);
    const RAS_WINDOW *w = pane->window;
    if (left_out && right_out) {
        DrawRowsClipped<Px, true, true>(w, p, L, row_y, last, clip);
    } else if (left_out) {
        DrawRowsClipped<Px, true, false>(w, p, L, row_y, last, clip);
    } else if (right_out) {
        DrawRowsClipped<Px, false, true>(w, p, L, row_y, last, clip);
    } else {
        DrawRowsClipped<Px, false, false>(w, p, L, row_y, last, clip);
    }
    return 0;
}

} // namespace

uint8_t g_shape_translation[256];

int32_t DrawShapeUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y) {
    return DrawUnclipped<PlainPixels>(pane, shape, x, y);
}

int32_t XlatShapeUnclipped(const RAS_PANE *pane, const uint8_t *shape, int32_t x, int32_t y) {
    return DrawUnclipped<XlatPixels>(pane, shape, x, y);
}

int32_t RAS_shape_draw(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x,
                       int32_t y) {
    return DrawShape<PlainPixels>(pane, table, n, x, y);
}

int32_t RAS_shape_translate_draw(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x,
                                 int32_t y) {
    return DrawShape<XlatPixels>(pane, table, n, x, y);
}
