// ellipse.cpp - outlines and filled interiors of axis-aligned ellipses.
//
// One integer midpoint generator produces the outline's points for a quarter
// of the ellipse; the outline mirrors each point into the four quarters, the
// fill spans each row between its two outermost points. The generator's
// values are kept in 64 bits: with radii up to RAS_ELLIPSE_MAX_RADIUS no
// quantity needs more than 62 bits, so the points are those of exact
// arithmetic.
//
// Clipping is decided once per call from the ellipse's box: a box inside the
// clip rectangle is drawn without any test, a box that misses it is not
// generated at all, and anything else tests each point (outline) or clips
// each row's span (fill). The generator emits at most rx + ry + 1 points, so
// a clipped ellipse costs no more than that whatever lies outside.
#include "clip.h"
#include "raster.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills n >= 1 bytes at d with c. Most spans of an ellipse are short, and
// there a call of memset costs more than the stores themselves: below
// kMemsetFrom bytes they are written with 16-byte stores, 32 bytes a step,
// the last two stores ending at the span's end (they may overlap the ones
// before); shorter spans take two overlapping 8-byte or 4-byte stores, or
// three single bytes (d[0], d[n / 2], d[n - 1] cover 1 to 3).
constexpr size_t kMemsetFrom = 128;

inline void FillSpan(uint8_t *d, uint8_t c, size_t n) {
    if (n >= kMemsetFrom) {
        std::memset(d, c, n);
        return;
    }
    const uint64_t v = c * 0x0101010101010101ull;
    if (n >= 16) {
        const uint64_t v2[2] = {v, v};
        for (size_t i = 0; i + 32 < n; i += 32) {
            std::memcpy(d + i, v2, 16);
            std::memcpy(d + i + 16, v2, 16);
        }
        std::memcpy(d + (n > 32 ? n - 32 : 0), v2, 16);
        std::memcpy(d + n - 16, v2, 16);
    } else if (n >= 8) {
        std::memcpy(d, &v, 8);
        std::memcpy(d + n - 8, &v, 8);
    } else if (n >= 4) {
        std::memcpy(d, &v, 4);
        std::memcpy(d + n - 4, &v, 4);
    } else {
        d[0] = c;
        d[n / 2] = c;
        d[n - 1] = c;
    }
}

// Calls emit(x, y) for every point of the quarter outline, offsets from the
// centre with x >= 0 and y >= 0, from (0, ry) to the horizontal axis. Region
// 1, where the outline is flatter than a diagonal, steps x and sometimes y;
// region 2 steps y and sometimes x. Along the sequence x never decreases
// and y never increases; every row from ry down to 0 receives at least one
// point and x never exceeds rx (flat ellipses end short of it), which the
// untested drawing of a box inside the clip rectangle relies on. rx and ry
// are 1 to RAS_ELLIPSE_MAX_RADIUS.
template <typename Emit> inline void EllipsePoints(int64_t rx, int64_t ry, Emit &&emit) {
    const int64_t a2 = rx * rx;
    const int64_t b2 = ry * ry;
    int64_t x = 0;
    int64_t y = ry;
    int64_t px = 0;
    int64_t py = 2 * a2 * ry;
    int64_t d = b2 - a2 * ry + a2 / 4;
    while (px < py) {
        emit(x, y);
        if (d >= 0) {
            y--;
            py -= 2 * a2;
            d -= py;
        }
        x++;
        px += 2 * b2;
        d += px + b2;
    }
    // From the decision at (x + 1, y - 1/2) to the one at (x + 1/2, y - 1);
    // >> halves rounding toward minus infinity.
    const int64_t t = a2 - b2;
    d += (t + (t >> 1) - px - py) >> 1;
    while (y >= 0) {
        emit(x, y);
        if (d < 0) {
            x++;
            px += 2 * b2;
            d += px;
        }
        y--;
        py -= 2 * a2;
        d -= py - a2;
    }
}

// Calls row(y, x) once for every row offset y from ry down to 0, with x the
// largest offset that the generator emits on that row: the outline's
// outermost points on rows cy - y and cy + y are cx - x and cx + x.
template <typename Row> inline void EllipseRows(int64_t rx, int64_t ry, Row &&row) {
    int64_t row_y = ry;
    int64_t row_x = 0;
    EllipsePoints(rx, ry, [&](int64_t x, int64_t y) {
        if (y != row_y) {
            row(row_y, row_x);
            row_y = y;
        }
        row_x = x;
    });
    row(row_y, row_x);
}

// Where the ellipse's box lies against the clip rectangle.
enum class Box { Inside, Across, Outside };

Box PlaceBox(const RAS_CLIP &clip, int64_t cx, int64_t cy, int64_t rx, int64_t ry) {
    if (cx + rx < clip.left || cx - rx > clip.right || cy + ry < clip.top ||
        cy - ry > clip.bottom) {
        return Box::Outside;
    }
    if (cx - rx >= clip.left && cx + rx <= clip.right && cy - ry >= clip.top &&
        cy + ry <= clip.bottom) {
        return Box::Inside;
    }
    return Box::Across;
}

// The result of a clipped drawing from what it did.
int32_t ClippedResult(bool drawn, bool cut) {
    if (!drawn) {
        return RAS_NOT_DRAWN;
    }
    return cut ? RAS_DRAWN_CLIPPED : RAS_DRAWN_WHOLE;
}

// An ellipse with a zero radius whose box meets the clip rectangle: the
// horizontal or vertical line from (cx - rx, cy - ry) to (cx + rx, cy + ry),
// or the centre alone. The part inside the clip rectangle is drawn by the
// line drawer through a pane over the clip rectangle, so that its
// coordinates fit 32 bits wherever the centre and the caller's pane lie.
int32_t DrawStraight(const RAS_PANE *pane, const RAS_CLIP &clip, int64_t cx, int64_t cy, int64_t rx,
                     int64_t ry, int32_t color) {
    const int64_t x0 = cx - rx, x1 = cx + rx, y0 = cy - ry, y1 = cy + ry;
    const int64_t cut_x0 = std::max<int64_t>(x0, clip.left);
    const int64_t cut_x1 = std::min<int64_t>(x1, clip.right);
    const int64_t cut_y0 = std::max<int64_t>(y0, clip.top);
    const int64_t cut_y1 = std::min<int64_t>(y1, clip.bottom);
    RAS_PANE over_clip{pane->window, clip.left, clip.top, clip.right, clip.bottom};
    RAS_line_draw(&over_clip, int32_t(cut_x0 - clip.left), int32_t(cut_y0 - clip.top),
                  int32_t(cut_x1 - clip.left), int32_t(cut_y1 - clip.top), RAS_LINE_SOLID, color);
    const bool cut = cut_x0 != x0 || cut_x1 != x1 || cut_y0 != y0 || cut_y1 != y1;
    return cut ? RAS_DRAWN_CLIPPED : RAS_DRAWN_WHOLE;
}

// An ellipse to generate, in window coordinates.
struct Ellipse {
    RAS_CLIP clip;
    int64_t cx, cy;
    bool inside;     // its box lies inside the clip rectangle
    uint8_t *centre; // when inside: the centre's address
    intptr_t stride; // bytes from one row to the next
};

// The checks that both operations share. Result below 0 for a refusal,
// RAS_NOT_DRAWN when the box misses the clip rectangle, the line's result
// for an ellipse with a zero radius, or kGenerate with *e filled in.
constexpr int32_t kGenerate = 3;

int32_t Prepare(const RAS_PANE *pane, int32_t xc, int32_t yc, int32_t rx, int32_t ry, int32_t color,
                Ellipse *e) {
    if (rx < 0 || ry < 0 || rx > RAS_ELLIPSE_MAX_RADIUS || ry > RAS_ELLIPSE_MAX_RADIUS) {
        return RAS_BAD_RADIUS;
    }
    const int32_t r = PaneClip(pane, &e->clip);
    if (r < 0) {
        return r;
    }
    e->cx = int64_t(xc) + pane->x0;
    e->cy = int64_t(yc) + pane->y0;
    const Box box = PlaceBox(e->clip, e->cx, e->cy, rx, ry);
    if (box == Box::Outside) {
        return RAS_NOT_DRAWN;
    }
    if (rx == 0 || ry == 0) {
        return DrawStraight(pane, e->clip, e->cx, e->cy, rx, ry, color);
    }
    e->inside = box == Box::Inside;
    e->centre = e->inside ? WindowAt(pane->window, int32_t(e->cx), int32_t(e->cy)) : nullptr;
    e->stride = intptr_t(pane->window->x_max) + 1;
    return kGenerate;
}

} // namespace

int32_t RAS_ellipse_draw(const RAS_PANE *pane, int32_t xc, int32_t yc, int32_t rx, int32_t ry,
                         int32_t color) {
    Ellipse e;
    const int32_t r = Prepare(pane, xc, yc, rx, ry, color, &e);
    if (r != kGenerate) {
        return r;
    }
    const uint8_t c = uint8_t(color);
    if (e.inside) {
        EllipsePoints(rx, ry, [&](int64_t x, int64_t y) {
            const intptr_t down = intptr_t(y) * e.stride;
            e.centre[down + x] = c;
            e.centre[-down + x] = c;
            e.centre[down - x] = c;
            e.centre[-down - x] = c;
        });
        return RAS_DRAWN_WHOLE;
    }
    bool drawn = false, cut = false;
    const auto put = [&](int64_t wx, int64_t wy) {
        if (wx < e.clip.left || wx > e.clip.right || wy < e.clip.top || wy > e.clip.bottom) {
            cut = true;
            return;
        }
        *WindowAt(pane->window, int32_t(wx), int32_t(wy)) = c;
        drawn = true;
    };
    EllipsePoints(rx, ry, [&](int64_t x, int64_t y) {
        put(e.cx + x, e.cy + y);
        put(e.cx + x, e.cy - y);
        put(e.cx - x, e.cy + y);
        put(e.cx - x, e.cy - y);
    });
    return ClippedResult(drawn, cut);
}

int32_t RAS_ellipse_fill(const RAS_PANE *pane, int32_t xc, int32_t yc, int32_t rx, int32_t ry,
                         int32_t color) {
    Ellipse e;
    const int32_t r = Prepare(pane, xc, yc, rx, ry, color, &e);
    if (r != kGenerate) {
        return r;
    }
    const uint8_t c = uint8_t(color);
    if (e.inside) {
        EllipseRows(rx, ry, [&](int64_t y, int64_t x) {
            const intptr_t down = intptr_t(y) * e.stride;
            FillSpan(e.centre - down - x, c, size_t(2 * x + 1));
            if (y != 0) {
                FillSpan(e.centre + down - x, c, size_t(2 * x + 1));
            }
        });
        return RAS_DRAWN_WHOLE;
    }
    bool drawn = false, cut = false;
    const auto span = [&](int64_t wy, int64_t from, int64_t to) {
        if (wy < e.clip.top || wy > e.clip.bottom) {
            cut = true;
            return;
        }
        FillSpan(WindowAt(pane->window, int32_t(from), int32_t(wy)), c, size_t(to - from + 1));
        drawn = true;
    };
    EllipseRows(rx, ry, [&](int64_t y, int64_t x) {
        if (e.cx + x < e.clip.left || e.cx - x > e.clip.right) {
            cut = true;
            return;
        }
        const int64_t from = std::max<int64_t>(e.cx - x, e.clip.left);
        const int64_t to = std::min<int64_t>(e.cx + x, e.clip.right);
        cut = cut || from != e.cx - x || to != e.cx + x;
        span(e.cy - y, from, to);
        if (y != 0) {
            span(e.cy + y, from, to);
        }
    });
    return ClippedResult(drawn, cut);
}
