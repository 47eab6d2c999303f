// dissolve.cpp - copying one pane into another in the pseudo-random order of
// a maximal-length shift register, a given number of pixels per call.
//
// The common area of the two panes is W x H positions. A state s of
// n = bits(W) + bits(H) bits stands for the position x = s >> bits(H),
// y = s & (2^bits(H) - 1); the register steps through every non-zero n-bit
// state once per cycle, so every valid position (x < W, y < H) comes up once.
#include "clip.h"
#include "raster.h"

#include <algorithm>

namespace {

// Galois feedback masks, indexed by the register's length in bits; each
// gives the period 2^n - 1.
constexpr uint32_t kTaps[33] = {
    0,         0,          0x3,        0x6,        0xC,        0x14,      0x30,
    0x60,      0xB8,       0x110,      0x240,      0x500,      0xCA0,     0x1B00,
    0x3500,    0x6000,     0xB400,     0x12000,    0x20400,    0x72000,   0x90000,
    0x140000,  0x300000,   0x420000,   0xD80000,   0x1200000,  0x3880000, 0x7200000,
    0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000,
};

// Window offsets of pane column 0 of each common row, for the source and the
// target. Rows of a pane that lie outside its window give offsets that are
// never used to reach memory; they may lie thousands of rows away, further
// than a signed offset reaches where pointers are 32 bits wide, so the
// offsets are unsigned and wrap around. The offset of a position that is
// copied, inside the window, comes out exact.
size_t source_rows[RAS_FADE_MAX_ROWS];
size_t target_rows[RAS_FADE_MAX_ROWS];

// For the path where every common position is copied: how many states it
// steps through before it copies what it kept, the validity limit of each
// row part of a state (up to 2^13 of them for 4,096 rows), and the row
// addresses.
constexpr int32_t kBatch = 512;
uint32_t row_limit[1 << 13];
const uint8_t *source_row[RAS_FADE_MAX_ROWS];
uint8_t *target_row[RAS_FADE_MAX_ROWS];

// The number of times v can be halved before it reaches 0.
int32_t BitLength(int64_t v) {
    int32_t bits = 0;
    for (; v > 0; v >>= 1) {
        bits++;
    }
    return bits;
}

inline uint32_t Step(uint32_t s, uint32_t mask) {
    const uint32_t shifted = s >> 1;
    return (s & 1) ? shifted ^ mask : shifted;
}

void BuildRows(const RAS_PANE *pane, int64_t h, size_t *rows) {
    const size_t stride = WindowStride(pane->window);
    for (int64_t r = 0; r < h; r++) {
        rows[r] = size_t(pane->y0 + r) * stride + size_t(pane->x0);
    }
}

// The common columns (or rows) 0 to extent - 1 whose window coordinate
// origin + i lies within lo to hi, as an inclusive range (empty: first > last).
struct Span {
    int64_t first;
    int64_t last;
};
Span Inside(int64_t origin, int64_t lo, int64_t hi, int64_t extent) {
    return {std::max<int64_t>(0, lo - origin), std::min<int64_t>(extent - 1, hi - origin)};
}

// What one call works with.
struct Dissolve {
    uint32_t mask;      // feedback mask for n bits
    int32_t ybits;      // bits of the row part of a state
    uint32_t ymask;     // 2^ybits - 1
    uint32_t x_limit;   // W << ybits: states below it have x < W
    uint32_t h;         // H
    const uint8_t *src; // window buffers
    uint8_t *dst;
};

// Every position of the common area lies inside both clip rectangles, so a
// valid position is always copied. The register's states are gathered a
// batch at a time, each kept only when its position is valid, without a
// branch on the validity, and the positions kept are then copied in order.
// The call stops after count + 1 copies (after one when the count has
// already run out) or at the end of the cycle.
int32_t FadeWhole(const Dissolve &d, int64_t count, uint32_t *state) {
    // A state s is a valid position when s < row_limit[y]: x_limit for the
    // rows of the common area, 0 below them.
    const uint32_t rows = d.ymask + 1;
    std::fill(row_limit, row_limit + d.h, d.x_limit);
    std::fill(row_limit + d.h, row_limit + rows, 0);
    // Row addresses in the two windows; every common row lies inside both.
    for (uint32_t y = 0; y < d.h; y++) {
        source_row[y] = d.src + source_rows[y];
        target_row[y] = d.dst + target_rows[y];
    }

    uint32_t batch[kBatch];
    uint32_t s = *state;
    int64_t remaining = std::max<int64_t>(count + 1, 1);
    for (;;) {
        size_t kept = 0;
        bool complete = false;
        for (int32_t i = 0; i < kBatch && !complete; i += 4) {
            for (int32_t j = 0; j < 4; j++) {
                s = Step(s, d.mask);
                batch[kept] = s;
                kept += s < row_limit[s & d.ymask];
                if (s == 1) {
                    complete = true;
                    break;
                }
            }
        }
        const size_t take = size_t(std::min<int64_t>(int64_t(kept), remaining));
        for (size_t i = 0; i < take; i++) {
            const uint32_t p = batch[i];
            const uint32_t x = p >> d.ybits, y = p & d.ymask;
            target_row[y][x] = source_row[y][x];
        }
        remaining -= int64_t(take);
        if (remaining == 0) {
            // Stopped on the last position copied; its state is 1 only when
            // that position ends the cycle.
            *state = batch[take - 1];
            return *state == 1 ? 1 : 0;
        }
        if (complete) {
            *state = 1;
            return 1;
        }
    }
}

// Some positions lie outside a clip rectangle: they use up the count but are
// not copied, and a call only stops on a position that it copied.
int32_t FadeClipped(const Dissolve &d, int64_t count, uint32_t *state, Span cx, Span cy) {
    uint32_t s = *state;
    for (;;) {
        s = Step(s, d.mask);
        const bool complete = s == 1;
        if (s < d.x_limit && (s & d.ymask) < d.h) {
            const int64_t x = s >> d.ybits, y = s & d.ymask;
            count--;
            const bool copied = x >= cx.first && x <= cx.last && y >= cy.first && y <= cy.last;
            if (copied) {
                d.dst[target_rows[y] + size_t(x)] = d.src[source_rows[y] + size_t(x)];
            }
            if (complete || (count < 0 && copied)) {
                *state = s;
                return complete ? 1 : 0;
            }
        } else if (complete) {
            *state = 1;
            return 1;
        }
    }
}

} // namespace

namespace {

// The dissolve with the state updated in place: 1 when the cycle is
// complete, 0 while positions remain, or an error (the state untouched).
int32_t RunDissolve(const RAS_PANE *source, const RAS_PANE *target, int32_t count,
                    uint32_t *state) {
    RAS_CLIP sc, tc;
    int32_t r = PaneClip(source, &sc);
    if (r < 0) {
        return r;
    }
    r = PaneClip(target, &tc);
    if (r < 0) {
        return r;
    }
    // Both clip rectangles are non-empty, so every size below is at least 1.
    const int64_t sh = int64_t(source->y1) - source->y0 + 1;
    const int64_t th = int64_t(target->y1) - target->y0 + 1;
    if (sh > RAS_FADE_MAX_ROWS || th > RAS_FADE_MAX_ROWS) {
        return RAS_FADE_TOO_LARGE;
    }
    const int64_t w =
        std::min(int64_t(source->x1) - source->x0, int64_t(target->x1) - target->x0) + 1;
    const int64_t h = std::min(sh, th);
    const int32_t ybits = BitLength(h);
    const int32_t n = BitLength(w) + ybits;
    // States are handed back as non-negative 32-bit results, so a register
    // of 32 bits, whose states reach 2^31, is refused.
    if (n > 31) {
        return RAS_FADE_TOO_LARGE;
    }
    // A state with bits above n never belongs to this cycle (and could step
    // to 0, which never comes back).
    if ((*state >> n) != 0) {
        return RAS_FADE_BAD_STATE;
    }

    // The common positions inside both clip rectangles form one rectangle.
    const Span s_cols = Inside(source->x0, sc.left, sc.right, w);
    const Span t_cols = Inside(target->x0, tc.left, tc.right, w);
    const Span s_rows = Inside(source->y0, sc.top, sc.bottom, h);
    const Span t_rows = Inside(target->y0, tc.top, tc.bottom, h);
    const Span cx{std::max(s_cols.first, t_cols.first), std::min(s_cols.last, t_cols.last)};
    const Span cy{std::max(s_rows.first, t_rows.first), std::min(s_rows.last, t_rows.last)};
    if (cx.first > cx.last || cy.first > cy.last) {
        // Nothing is ever copied, so the call runs through to the end of the
        // cycle without writing.
        *state = 1;
        return 1;
    }

    BuildRows(source, h, source_rows);
    BuildRows(target, h, target_rows);
    const Dissolve d{kTaps[n],
                     ybits,
                     (uint32_t(1) << ybits) - 1,
                     uint32_t(w) << ybits,
                     uint32_t(h),
                     source->window->buffer,
                     target->window->buffer};
    const bool whole = cx.first == 0 && cx.last == w - 1 && cy.first == 0 && cy.last == h - 1;

    int64_t left = count;
    if (*state == 0) {
        // Position (0, 0) comes first; its state is taken as 1 without
        // completing the cycle.
        *state = 1;
        left--;
        const bool copied = cx.first == 0 && cy.first == 0;
        if (copied) {
            d.dst[target_rows[0]] = d.src[source_rows[0]];
            if (left < 0) {
                return 1;
            }
        }
    }
    return whole ? FadeWhole(d, left, state) : FadeClipped(d, left, state, cx, cy);
}

} // namespace

int32_t RAS_pixel_fade(const RAS_PANE *source, const RAS_PANE *target, int32_t count,
                       uint32_t state) {
    uint32_t s = state;
    const int32_t r = RunDissolve(source, target, count, &s);
    return r < 0 ? r : int32_t(s);
}
