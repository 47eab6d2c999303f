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
// cost lies in the control flow per packet, not in the stores, and in the
// chain from each control byte to the position of the next one.
//
// Rows drawn whole from their first packet (unclipped shapes, and shapes
// clipped only at the top or bottom) go through DrawRows, which dispatches
// on the control byte through a table of handlers: runs and literals of 1
// to 16 pixels each have their own, with constant store widths and a
// constant step to the next packet, so that the step follows from the
// predicted handler instead of waiting for the loaded count; a skip that
// follows a run or literal is taken by the same handler after a compare,
// so that the pair costs one table jump. The packet pattern of a drawn
// sprite repeats, and the processor learns the sequence of handlers as long
// as it always starts at the first row's first packet.
//
// Rows cut at the left or right edge keep a compare chain: the kind is told
// by the control byte's lowest bit first, runs fall straight through, and
// runs and literals of 4 to 8 pixels take two overlapping 32-bit stores
// after two length tests; the step over a short literal is picked by
// branches on its count. Where a cut falls differs from draw to draw, and
// a table dispatch entered or left there mispredicts (it measured two to
// four times slower than this chain on such rows). Every store stays inside
// the packet's own pixels.
//
// The whole-row decoder, the decoder of a left-clipped row's rest and the
// row skipper are out-of-line functions that every path shares, so that
// the processor learns one copy of their branches whichever way a shape is
// clipped, and they start on a 64-byte boundary so that their speed does
// not hang on where the linker happens to place them.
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

namespace {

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

// The position behind a literal of n pixels at p, for the row decoders of
// clipped rows. For n up to 8 the step is the constant of a branch
// taken on n, so that the next packet can be read as soon as the branches
// are predicted instead of after the count's load (a select between p + 2
// and p + 1 + n made every packet wait for it). The empty assembler
// statement keeps the compiler from folding the constants back into
// p + 1 + n; without it the step is the same, only slower.
#if defined(__GNUC__)
#define SHAPE_OPAQUE(v) __asm__("" : "+r"(v))
#else
#define SHAPE_OPAQUE(v) (void)0
#endif
template <uint32_t K> inline const uint8_t *Step(const uint8_t *p) {
    const uint8_t *q = p + K;
    SHAPE_OPAQUE(q);
    return q;
}
inline const uint8_t *PastLiteral(const uint8_t *p, uint32_t n) {
    if (n <= 8) [[likely]] {
        if (n <= 4) {
            if (n <= 2) {
                return n == 1 ? Step<2>(p) : Step<3>(p);
            }
            return n == 3 ? Step<4>(p) : Step<5>(p);
        }
        if (n <= 6) {
            return n == 5 ? Step<6>(p) : Step<7>(p);
        }
        return n == 7 ? Step<8>(p) : Step<9>(p);
    }
    return p + 1 + n;
}

// Steps over the rest of an encoded row; returns the position behind its
// end byte.
[[gnu::noinline, gnu::aligned(64)]] const uint8_t *SkipRow(const uint8_t *p) {
    return SkipShapeRow(p);
}

// Stores of n bytes, n a constant from 1 to 16: two overlapping stores of
// the widest unit that fits.
inline void Store16(uint8_t *d, uint16_t v) {
    std::memcpy(d, &v, 2);
}
inline uint16_t Load16(const uint8_t *s) {
    uint16_t v;
    std::memcpy(&v, s, 2);
    return v;
}
template <uint32_t N> inline void FillFixed(uint8_t *d, uint32_t c) {
    static_assert(N >= 1 && N <= 16);
    if constexpr (N >= 8) {
        const uint64_t v = c * 0x0101010101010101ull;
        Store64(d, v);
        Store64(d + N - 8, v);
    } else if constexpr (N >= 4) {
        const uint32_t v = c * 0x01010101u;
        Store32(d, v);
        Store32(d + N - 4, v);
    } else if constexpr (N >= 2) {
        const uint16_t v = uint16_t(c * 0x0101u);
        Store16(d, v);
        Store16(d + N - 2, v);
    } else {
        d[0] = uint8_t(c);
    }
}
template <uint32_t N> inline void CopyFixed(uint8_t *d, const uint8_t *s) {
    static_assert(N >= 1 && N <= 16);
    if constexpr (N >= 8) {
        const uint64_t a = Load64(s), b = Load64(s + N - 8);
        Store64(d, a);
        Store64(d + N - 8, b);
    } else if constexpr (N >= 4) {
        const uint32_t a = Load32(s), b = Load32(s + N - 4);
        Store32(d, a);
        Store32(d + N - 4, b);
    } else if constexpr (N >= 2) {
        const uint16_t a = Load16(s), b = Load16(s + N - 2);
        Store16(d, a);
        Store16(d + N - 2, b);
    } else {
        d[0] = s[0];
    }
}

// How the row decoders store pixels: a run's colour n times, n colours of a
// literal, n given at run time or (FillN, CopyN) as a constant. The plain
// form stores the colours as they are.
struct PlainPixels {
    static void Fill(uint8_t *d, uint8_t c, uint32_t n) { FillBytes(d, c, n); }
    static void Copy(uint8_t *d, const uint8_t *s, uint32_t n) { CopyBytes(d, s, n); }
    template <uint32_t N> static void FillN(uint8_t *d, uint8_t c) { FillFixed<N>(d, c); }
    template <uint32_t N> static void CopyN(uint8_t *d, const uint8_t *s) { CopyFixed<N>(d, s); }
};

// The translated form stores the table's entry for each colour; a literal
// is translated four bytes per 32-bit store, the last store overlapping the
// one before when the length is not a multiple of four.
struct XlatPixels {
    static uint32_t Four(const uint8_t *t, const uint8_t *q) {
        return uint32_t(t[q[0]]) | uint32_t(t[q[1]]) << 8 | uint32_t(t[q[2]]) << 16 |
               uint32_t(t[q[3]]) << 24;
    }
    static void Fill(uint8_t *d, uint8_t c, uint32_t n) { FillBytes(d, g_shape_translation[c], n); }
    static void Copy(uint8_t *d, const uint8_t *s, uint32_t n) {
        const uint8_t *t = g_shape_translation;
        if (n < 4) {
            d[0] = t[s[0]];
            d[n / 2] = t[s[n / 2]];
            d[n - 1] = t[s[n - 1]];
            return;
        }
        for (uint32_t i = 0; i + 4 < n; i += 4) {
            Store32(d + i, Four(t, s + i));
        }
        Store32(d + n - 4, Four(t, s + n - 4));
    }
    template <uint32_t N> static void FillN(uint8_t *d, uint8_t c) {
        FillFixed<N>(d, g_shape_translation[c]);
    }
    template <uint32_t N> static void CopyN(uint8_t *d, const uint8_t *s) {
        const uint8_t *t = g_shape_translation;
        if constexpr (N < 4) {
            for (uint32_t i = 0; i < N; i++) {
                d[i] = t[s[i]];
            }
        } else {
            for (uint32_t i = 0; i + 4 < N; i += 4) {
                Store32(d + i, Four(t, s + i));
            }
            Store32(d + N - 4, Four(t, s + N - 4));
        }
    }
};

// The table dispatch of DrawRows: a handler per class of control byte (the
// end byte, the skip, runs and literals of 1 to 16 pixels, and one for the
// longer ones), the read position in p. With labels as values (GCC, clang)
// every handler ends in a jump of its own through a table of 256 handler
// addresses, so that each jump is predicted from the packets before it;
// otherwise the handlers are the cases of a switch in a loop, which gives
// the same pixels through one shared jump.
#define SHAPE_COUNTS(M)                                                                            \
    M(1) M(2) M(3) M(4) M(5) M(6) M(7) M(8) M(9) M(10) M(11) M(12) M(13) M(14) M(15) M(16)

#if defined(__GNUC__) && !defined(RAS_SHAPE_SWITCH_DISPATCH)
#define SHAPE_PAIR(N) &&run##N, &&lit##N,
#define SHAPE_OTHER2 &&other, &&other,
#define SHAPE_OTHER8 SHAPE_OTHER2 SHAPE_OTHER2 SHAPE_OTHER2 SHAPE_OTHER2
#define SHAPE_OTHER32 SHAPE_OTHER8 SHAPE_OTHER8 SHAPE_OTHER8 SHAPE_OTHER8
// Control bytes 0 to 33 have handlers of their own, the 222 others share one.
#define SHAPE_BEGIN                                                                                \
    static const void *const kHandlers[] = {                                                       \
        &&end, &&skip,                                                                             \
        SHAPE_COUNTS(SHAPE_PAIR)                                                                   \
            SHAPE_OTHER32 SHAPE_OTHER32 SHAPE_OTHER32 SHAPE_OTHER32 SHAPE_OTHER32 SHAPE_OTHER32    \
                SHAPE_OTHER8 SHAPE_OTHER8 SHAPE_OTHER8 SHAPE_OTHER2 SHAPE_OTHER2 SHAPE_OTHER2};    \
    static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == 256);                                \
    goto *kHandlers[*p];
#define SHAPE_NEXT goto *kHandlers[*p]
#define SHAPE_CASE(label, value)                                                                   \
    label:
#define SHAPE_OTHER                                                                                \
    other:
#define SHAPE_END
#else
#define SHAPE_BEGIN                                                                                \
    for (;;) {                                                                                     \
        switch (*p) {
#define SHAPE_NEXT continue
#define SHAPE_CASE(label, value) case value:
#define SHAPE_OTHER default:
#define SHAPE_END                                                                                  \
    }                                                                                              \
    }
#endif

// Draws rows >= 1 whole rows from d on, stride bytes apart, without
// clipping; returns the position behind the last row's end byte. Used for
// whole shapes and for the rows of shapes clipped only at the top or bottom.
template <class Px>
[[gnu::noinline, gnu::aligned(64)]] const uint8_t *DrawRows(uint8_t *d, const uint8_t *p,
                                                            intptr_t stride, int64_t rows) {
    uint8_t *row = d;
    SHAPE_BEGIN
    SHAPE_CASE(end, 0)
    p++;
    if (--rows == 0) {
        return p;
    }
    row += stride;
    d = row;
    SHAPE_NEXT;
    SHAPE_CASE(skip, 1)
    d += p[1];
    p += 2;
    SHAPE_NEXT;
#define RUN(N)                                                                                     \
    SHAPE_CASE(run##N, 2 * N)                                                                      \
    Px::template FillN<N>(d, p[1]);                                                                \
    d += N;                                                                                        \
    p += 2;                                                                                        \
    if (*p == 1) {                                                                                 \
        d += p[1];                                                                                 \
        p += 2;                                                                                    \
    }                                                                                              \
    SHAPE_NEXT;
#define LIT(N)                                                                                     \
    SHAPE_CASE(lit##N, 2 * N + 1)                                                                  \
    Px::template CopyN<N>(d, p + 1);                                                               \
    d += N;                                                                                        \
    p += 1 + N;                                                                                    \
    if (*p == 1) {                                                                                 \
        d += p[1];                                                                                 \
        p += 2;                                                                                    \
    }                                                                                              \
    SHAPE_NEXT;
    SHAPE_COUNTS(RUN)
    SHAPE_COUNTS(LIT)
#undef RUN
#undef LIT
    SHAPE_OTHER {
        const uint32_t b = *p, n = b >> 1;
        if (b & 1) {
            Px::Copy(d, p + 1, n);
            p += 1 + n;
        } else {
            Px::Fill(d, p[1], n);
            p += 2;
        }
        d += n;
    }
    SHAPE_NEXT;
    SHAPE_END
}

// Draws the packets of one row from d on, without clipping; returns the
// position behind the row's end byte. Used for the part of a left-clipped
// row right of the edge.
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
            Px::Copy(d, p + 1, n);
            d += n;
            p += 1 + n;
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
            Px::Copy(row + x, p + 1, n);
            x += n;
            p = PastLiteral(p, n);
        }
    }
}

// Draws one row whose first pixel lies -pos columns left of the clip's left
// edge (pos < 0): the packets that end left of the edge are stepped over,
// the one that straddles it is drawn from the edge on, and the rest of the
// row is drawn with right clipping at limit or without clipping.
template <class Px, bool ClipRight>
const uint8_t *DrawRowLeft(uint8_t *row, const uint8_t *p, int64_t pos, intptr_t left,
                           intptr_t limit) {
    intptr_t x;
    for (;;) {
        const uint32_t b = *p;
        const uint32_t n = b >> 1;
        if (b == 1) {
            pos += p[1];
            p += 2;
            if (pos >= 0) {
                x = left + intptr_t(pos);
                break;
            }
            continue;
        }
        if (b == 0) {
            return p + 1;
        }
        const bool literal = b & 1;
        const uint8_t *next = literal ? PastLiteral(p, n) : p + 2;
        if (pos + n > 0) {
            // Straddles the left edge: k pixels lie right of it.
            uint32_t k = uint32_t(pos + n);
            const bool cut = ClipRight && intptr_t(k) >= limit - left;
            if (cut) {
                k = uint32_t(limit - left);
            }
            if (literal) {
                Px::Copy(row + left, p + 1 + uint32_t(-pos), k);
            } else {
                Px::Fill(row + left, p[1], k);
            }
            if (cut) {
                return SkipRow(next);
            }
            p = next;
            x = left + k;
            break;
        }
        pos += n;
        p = next;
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
        } else {
            p = DrawRowRight<Px>(row, p, intptr_t(x), limit);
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
    DrawRows<Px>(row, shape + SHAPE_ROWS, stride, int64_t(max_y) - min_y + 1);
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
        const intptr_t stride = intptr_t(w->x_max) + 1;
        DrawRows<Px>(w->buffer + intptr_t(row_y) * stride + intptr_t(L), p, stride,
                     last - row_y + 1);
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
