// shape_transform.cpp - drawing a shape scaled and turned about its hot spot.
//
// The shape is first drawn unchanged into the caller's W x H image buffer
// (255 where it is transparent). The image's rectangle is then mapped onto
// the pane: its four corners (the centres of the corner pixels) are scaled
// and turned about the hot spot, and the four-cornered polygon between them
// is filled row by row. Two chains of edges run down from the top corner,
// one each way round; along each chain x and the image position (u, v) are
// interpolated in 16.16, and each row's span between the chains samples the
// image at evenly spaced positions. The image address walks in 16.16 with
// u's fraction, so that u's carries move it on by themselves, and a table of
// two increments per pixel, chosen by the carry out of v's fraction, adds
// the rows. The samples of a span are gathered first and then merged into
// the row, eight at a time, without a branch per pixel.
//
// Every quantity is kept in 64 bits, wide enough to be exact for any angle,
// scale and position, so that a huge or mirrored transform only draws less,
// never strays. Rows and span ends outside the clip rectangle are cut
// arithmetically, and so is the part of each span whose samples would fall
// outside the image, before any pixel is visited.
#include "clip.h"
#include "raster.h"
#include "scale_rotate.h"
#include "transparent_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int64_t ONE = 0x10000;
constexpr int64_t HALF = 0x8000;

// A corner of the image's rectangle: its window position and its place in
// the image.
struct Corner {
    int64_t x, y;
    int64_t u, v;
};

// One chain of edges: the current values of x, u and v (16.16) on the row
// being drawn, their steps per row, the rows left on the current edge, the
// corner it runs to and the direction (+1 or -1 in corner order).
struct Chain {
    int64_t x, u, v;
    int64_t dx, du, dv;
    int64_t rows;
    int32_t end;
    int32_t dir;
};

// a / b rounded toward minus and plus infinity, for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// Starts the chain on the edge from corner `from` to the next corner in its
// direction, exactly at the start corner's values (the middle of its
// pixel). An edge without height, or one that runs upward, is given one row.
void StartEdge(Chain *c, const Corner *k, int32_t from) {
    const int32_t to = (from + c->dir) & 3;
    const int64_t dy = std::max<int64_t>(k[to].y - k[from].y, 1);
    c->x = k[from].x * ONE + HALF;
    c->u = k[from].u * ONE + HALF;
    c->v = k[from].v * ONE + HALF;
    c->dx = (k[to].x - k[from].x) * ONE / dy;
    c->du = (k[to].u - k[from].u) * ONE / dy;
    c->dv = (k[to].v - k[from].v) * ONE / dy;
    c->rows = dy;
    c->end = to;
}

// Holds the chain on corner `at` for one row, then lets it go on from there.
void HoldAt(Chain *c, const Corner *k, int32_t at) {
    c->x = k[at].x * ONE + HALF;
    c->u = k[at].u * ONE + HALF;
    c->v = k[at].v * ONE + HALF;
    c->dx = c->du = c->dv = 0;
    c->rows = 1;
    c->end = at;
}

// Sets the chain on its first edge from the top corner t: edges without
// height, and edges that end at or above the clip top (the polygon's part
// above the clip rectangle), are passed over. Then the chain is advanced to
// the first drawn row `first`. A chain that comes to an edge running upward
// first (only a polygon that its rounded corners have folded does so), or
// that runs out of edges, stays on the corner it reached.
void FirstEdge(Chain *c, const Corner *k, int32_t t, int64_t clip_top, int64_t first) {
    int32_t from = t;
    for (int32_t i = 0; i < 3; i++) {
        const int32_t to = (from + c->dir) & 3;
        const int64_t dy = k[to].y - k[from].y;
        if (dy > 0 && k[to].y > clip_top) {
            StartEdge(c, k, from);
            const int64_t skip = first - k[from].y;
            if (skip > 0) {
                c->x += skip * c->dx;
                c->u += skip * c->du;
                c->v += skip * c->dv;
                c->rows -= skip;
            }
            return;
        }
        if (dy < 0) {
            break;
        }
        from = to;
    }
    HoldAt(c, k, from);
}

// Moves the chain down one row: along its edge while the edge has rows
// left, else onto the next edge, starting exactly at its corner.
void StepChain(Chain *c, const Corner *k) {
    if (--c->rows > 0) {
        c->x += c->dx;
        c->u += c->du;
        c->v += c->dv;
    } else {
        StartEdge(c, k, c->end);
    }
}

// Narrows [*lo, *hi] to the steps i at which p + i * d lies in 0 to limit.
// False when none is left.
bool Narrow(int64_t p, int64_t d, int64_t limit, int64_t *lo, int64_t *hi) {
    if (d > 0) {
        *lo = std::max(*lo, CeilDiv(-p, d));
        *hi = std::min(*hi, FloorDiv(limit - p, d));
    } else if (d < 0) {
        *lo = std::max(*lo, CeilDiv(p - limit, -d));
        *hi = std::min(*hi, FloorDiv(p, -d));
    } else if (p < 0 || p > limit) {
        return false;
    }
    return *lo <= *hi;
}

// Samples gathered per piece of a span.
constexpr int32_t SPAN_PIECE = 256;

inline uint64_t Load64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Writes each byte of samples that is not 255 to out, eight at a time: a
// byte of the mask is 0xFF where the sample is 255 and out keeps its byte.
void MergeOpaque(uint8_t *out, const uint8_t *samples, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t s = Load64(samples + i), d = Load64(out + i);
        const uint64_t keep = TransparentBytes(s);
        const uint64_t v = (s & ~keep) | (d & keep);
        std::memcpy(out + i, &v, 8);
    }
    for (; i < n; i++) {
        if (samples[i] != TRANSPARENT) {
            out[i] = samples[i];
        }
    }
}

// The image and what a span needs to walk it.
struct Image {
    const uint8_t *pixels;
    int64_t w, h;
};

// Draws count pixels from dst onward, pixel i sampling the image at
// (floor(u + i * du), floor(v + i * dv)) in 16.16, each sample that falls
// inside the image and is not 255.
void DrawSpan(uint8_t *dst, int64_t count, const Image &im, int64_t u, int64_t v, int64_t du,
              int64_t dv) {
    int64_t lo = 0, hi = count - 1;
    // Both ends inside the image means every sample is (the positions are
    // linear in i); only a span along the polygon's edge needs the search.
    const int64_t u_limit = im.w * ONE - 1, v_limit = im.h * ONE - 1;
    const int64_t u_end = u + hi * du, v_end = v + hi * dv;
    if (!(u >= 0 && u <= u_limit && v >= 0 && v <= v_limit && u_end >= 0 && u_end <= u_limit &&
          v_end >= 0 && v_end <= v_limit)) {
        if (!Narrow(u, du, u_limit, &lo, &hi) || !Narrow(v, dv, v_limit, &lo, &hi)) {
            return;
        }
        u += lo * du;
        v += lo * dv;
    }
    // From here on every sample lies inside the image: 0 <= u < W * 65536
    // and 0 <= v < H * 65536. The image address walks in 16.16 as well,
    // its fraction being u's, so that a carry out of u's fraction moves it
    // one column on by itself. The step table holds its two increments per
    // pixel: the whole parts of the steps (rounded down, v's times W) with
    // du's fraction, and the same plus one row for a pixel at which v's
    // fraction carries.
    const uint64_t start = uint64_t((v >> 16) * im.w + (u >> 16));
    uint64_t walk = (start << 16) | uint64_t(u & 0xFFFF);
    const uint64_t across =
        (uint64_t((du >> 16) + (dv >> 16) * im.w) << 16) + uint64_t(du & 0xFFFF);
    const uint64_t step[2] = {across, across + (uint64_t(im.w) << 16)};
    const uint32_t fdv = uint32_t(dv) << 16;
    uint32_t fv = uint32_t(v) << 16;
    const uint8_t *src = im.pixels;
    uint8_t *out = dst + lo;
    // The samples are gathered first and then merged into the row, so that
    // neither loop branches on a pixel: which image pixels are 255 follows
    // no pattern that a predictor could learn.
    uint8_t samples[SPAN_PIECE];
    for (int64_t left = hi - lo + 1; left > 0;) {
        const int32_t n = int32_t(std::min<int64_t>(left, SPAN_PIECE));
#pragma GCC unroll 6
        for (int32_t i = 0; i < n; i++) {
            samples[i] = src[walk >> 16];
            const uint32_t nv = fv + fdv;
            walk += step[nv < fv];
            fv = nv;
        }
        MergeOpaque(out, samples, n);
        out += n;
        left -= n;
    }
}

} // namespace

extern "C" int32_t RAS_shape_transform(const RAS_PANE *pane, const uint8_t *table, int32_t n,
                                       int32_t x, int32_t y, uint8_t *buffer, int32_t angle,
                                       RAS_FIXED x_scale, RAS_FIXED y_scale, int32_t flags) {
    const bool translate = (flags & RAS_TRANSFORM_TRANSLATE) != 0;
    if (x_scale == RAS_FIXED_ONE && y_scale == RAS_FIXED_ONE && angle == 0) {
        return translate ? RAS_shape_translate_draw(pane, table, n, x, y)
                         : RAS_shape_draw(pane, table, n, x, y);
    }

    // The image: W x H bytes, the hot spot at (cx, cy).
    const uint32_t size = RAS_shape_resolution(table, n);
    const uint32_t min_xy = RAS_shape_minxy(table, n);
    const int32_t w = int32_t(size >> 16), h = int32_t(size & 0xFFFF);
    const int32_t cx = -int32_t(int16_t(min_xy >> 16)), cy = -int32_t(int16_t(min_xy & 0xFFFF));
    if (!(flags & RAS_TRANSFORM_IMAGE_READY)) {
        RAS_WINDOW image_window{buffer, w - 1, h - 1, nullptr, nullptr};
        const RAS_PANE image_pane{&image_window, 0, 0, w - 1, h - 1};
        RAS_pane_wipe(&image_pane, TRANSPARENT);
        if (translate) {
            RAS_shape_translate_draw(&image_pane, table, n, cx, cy);
        } else {
            RAS_shape_draw(&image_pane, table, n, cx, cy);
        }
    }

    RAS_CLIP clip;
    if (const int32_t r = PaneClip(pane, &clip); r != 0) {
        return r;
    }

    // The corners, scaled and turned about the hot spot as
    // RAS_point_transform does it, but kept whole in 64 bits; the hot spot
    // lands on pane-relative (x, y).
    RAS_FIXED cosine, sine;
    RAS_Cos_Sin(angle, &cosine, &sine);
    const int64_t ox = int64_t(x) + pane->x0, oy = int64_t(y) + pane->y0;
    Corner k[4] = {{0, 0, 0, 0}, {0, 0, w - 1, 0}, {0, 0, w - 1, h - 1}, {0, 0, 0, h - 1}};
    uint32_t all_flags = 0xF;
    int32_t top = 0;
    int64_t max_y = INT64_MIN;
    for (int32_t i = 0; i < 4; i++) {
        ScaleRotate(k[i].u - cx, k[i].v - cy, x_scale, y_scale, cosine, sine, ox, oy, &k[i].x,
                    &k[i].y);
        all_flags &= uint32_t(k[i].x < clip.left) | uint32_t(k[i].x > clip.right) << 1 |
                     uint32_t(k[i].y < clip.top) << 2 | uint32_t(k[i].y > clip.bottom) << 3;
        if (k[i].y <= k[top].y) {
            top = i;
        }
        max_y = std::max(max_y, k[i].y);
    }
    if (all_flags != 0 || k[top].y == max_y) {
        return RAS_OUTSIDE;
    }

    const int64_t first = std::max<int64_t>(k[top].y, clip.top);
    const int64_t last = std::min<int64_t>(max_y, clip.bottom);
    Chain a{}, b{};
    a.dir = -1;
    b.dir = 1;
    FirstEdge(&a, k, top, clip.top, first);
    FirstEdge(&b, k, top, clip.top, first);

    const Image im{buffer, w, h};
    for (int64_t row = first;; row++) {
        const Chain &l = a.x < b.x ? a : b;
        const Chain &r = a.x < b.x ? b : a;
        int64_t xl = l.x >> 16, xr = r.x >> 16;
        if (xl <= clip.right && xr >= clip.left) {
            const int64_t span = xr - xl;
            const int64_t du = span > 0 ? (r.u - l.u) / span : 0;
            const int64_t dv = span > 0 ? (r.v - l.v) / span : 0;
            int64_t u = l.u, v = l.v;
            if (xl < clip.left) {
                u += (clip.left - xl) * du;
                v += (clip.left - xl) * dv;
                xl = clip.left;
            }
            xr = std::min<int64_t>(xr, clip.right);
            DrawSpan(WindowAt(pane->window, int32_t(xl), int32_t(row)), xr - xl + 1, im, u, v, du,
                     dv);
        }
        if (row == last) {
            break;
        }
        StepChain(&a, k);
        StepChain(&b, k);
    }
    return 0;
}
