// line_draw.cpp - straight lines through a pane: set to one colour, passed
// through a translation table, or handed pixel by pixel to a routine.
//
// A line is stepped along its major axis (the one it covers more of) from
// its start point. Its minor coordinate after n steps is
// m(n) = (n * s + 2^31) >> 32, where s = minor * 2^32 / major is the step
// fraction; a diagonal moves on both axes at every step. Clipping never moves
// the line: it finds the range of steps whose points lie inside the clip
// rectangle (both coordinates are monotone in n, so that range is one run)
// and starts the walk at the first of them with the accumulator the whole
// line would have there. Every quantity is computed in 64 bits: endpoints may
// lie anywhere in the 32-bit range, and the cost is that of the visible
// pixels.
#include "clip.h"
#include "raster.h"

#include <algorithm>

namespace {

// The line's class decides how the minor coordinate moves.
enum class Shape { General, Diagonal, Straight };

// The visible part of a line, ready to be walked.
struct Walk {
    Shape shape;
    bool x_major;
    int32_t x, y;         // window point of the first visible pixel
    int32_t step_x;       // -1 or +1 (0 for a vertical line)
    int32_t step_y;       // -1 or +1 (0 for a horizontal line)
    uint32_t count;       // visible pixels, 1 or more
    uint32_t fraction;    // the step fraction s
    uint32_t accumulator; // the fraction part of n * s + 2^31 at the first pixel
};

// The values of n for which start + sign * n lies in [low, high], as the
// range *first to *last (a sign of 0 counts as +1).
void StepRange(int64_t start, int64_t sign, int64_t low, int64_t high, int64_t *first,
               int64_t *last) {
    if (sign >= 0) {
        *first = low - start;
        *last = high - start;
    } else {
        *first = start - high;
        *last = start - low;
    }
}

// Clips the line from window point (ax, ay) to (bx, by) to the clip
// rectangle. Result RAS_DRAWN_WHOLE or RAS_DRAWN_CLIPPED with *walk filled
// in, or RAS_NOT_DRAWN.
int32_t ClipLine(const RAS_CLIP &clip, int64_t ax, int64_t ay, int64_t bx, int64_t by, Walk *walk) {
    const int64_t dx = bx - ax;
    const int64_t dy = by - ay;
    const uint64_t adx = uint64_t(dx < 0 ? -dx : dx); // at most 2^32 - 1
    const uint64_t ady = uint64_t(dy < 0 ? -dy : dy);
    const bool x_major = dx != 0 && adx >= ady;
    const uint64_t major = x_major ? adx : ady;
    const uint64_t minor = x_major ? ady : adx;
    Shape shape = Shape::General;
    uint64_t s = 0;
    if (minor == 0) {
        shape = Shape::Straight;
    } else if (minor == major) {
        shape = Shape::Diagonal;
        s = 0xFFFFFFFFu;
    } else {
        s = (minor << 32) / major;
    }

    const int64_t step_x = dx < 0 ? -1 : (dx > 0 ? 1 : 0);
    const int64_t step_y = dy < 0 ? -1 : (dy > 0 ? 1 : 0);
    const int64_t major_start = x_major ? ax : ay;
    const int64_t minor_start = x_major ? ay : ax;
    const int64_t major_sign = x_major ? step_x : step_y;
    const int64_t minor_sign = x_major ? step_y : step_x;
    const int64_t major_low = x_major ? clip.left : clip.top;
    const int64_t major_high = x_major ? clip.right : clip.bottom;
    const int64_t minor_low = x_major ? clip.top : clip.left;
    const int64_t minor_high = x_major ? clip.bottom : clip.right;

    // Steps whose major coordinate lies inside.
    int64_t first, last;
    StepRange(major_start, major_sign, major_low, major_high, &first, &last);
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, int64_t(major));

    // Steps whose minor coordinate lies inside: a <= m(n) <= b.
    int64_t a, b;
    StepRange(minor_start, minor_sign, minor_low, minor_high, &a, &b);
    if (b < 0 || a > int64_t(minor) || first > last) {
        return RAS_NOT_DRAWN;
    }
    // A straight line (minor 0) gets past the test above only with
    // a <= 0 <= b and needs no more. The numerators stay below 2^64 because
    // where they are used 0 < a <= minor and b < minor, with minor < 2^32;
    // the quotients are cut to major + 1 so that they fit in a signed value.
    const uint64_t beyond = major + 1;
    if (a > 0) {
        // The first step whose minor coordinate reaches a:
        // n * s + 2^31 >= a * 2^32.
        if (shape == Shape::Diagonal) {
            first = std::max(first, a);
        } else {
            const uint64_t num = ((uint64_t(a) - 1) << 32) + 0x80000000u;
            first = std::max(first, int64_t(std::min(num / s + (num % s != 0), beyond)));
        }
    }
    if (b < int64_t(minor)) {
        // The last step whose minor coordinate stays at most b:
        // n * s + 2^31 < (b + 1) * 2^32.
        if (shape == Shape::Diagonal) {
            last = std::min(last, b);
        } else {
            const uint64_t num = (uint64_t(b) << 32) + 0x80000000u;
            last = std::min(last, int64_t(std::min(num / s + (num % s != 0), beyond)) - 1);
        }
    }
    if (first > last) {
        return RAS_NOT_DRAWN;
    }

    const uint64_t at = uint64_t(first) * s + 0x80000000u;
    const int64_t minor_steps = shape == Shape::Diagonal ? first : int64_t(at >> 32);
    const int64_t major_at = major_start + major_sign * first;
    const int64_t minor_at = minor_start + minor_sign * minor_steps;
    walk->shape = shape;
    walk->x_major = x_major;
    walk->x = int32_t(x_major ? major_at : minor_at);
    walk->y = int32_t(x_major ? minor_at : major_at);
    walk->step_x = int32_t(step_x);
    walk->step_y = int32_t(step_y);
    walk->count = uint32_t(last - first + 1);
    walk->fraction = uint32_t(s);
    walk->accumulator = uint32_t(at);

    const auto inside = [&clip](int64_t x, int64_t y) {
        return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
    };
    return inside(ax, ay) && inside(bx, by) ? RAS_DRAWN_WHOLE : RAS_DRAWN_CLIPPED;
}

// The cursors: where the current pixel is, what happens to it, and how the
// position moves by one major step, plus one minor step when carry is set.
// Positions are kept as offsets, not pointers, so that the step after the
// last pixel may land anywhere, also beyond what a signed offset reaches
// where pointers are 32 bits wide: the offsets are unsigned and wrap around,
// a step up or left being the two's complement of its size. Every offset at
// which a pixel is put lies inside the window.

struct SolidCursor {
    uint8_t *buffer;
    size_t at;
    size_t major, minor;
    uint8_t color;
    void Put() { buffer[at] = color; }
    void Step(bool carry) { at += major + (minor & -size_t(carry)); }
};

struct XlatCursor {
    uint8_t *buffer;
    size_t at;
    size_t major, minor;
    const uint8_t *table;
    void Put() { buffer[at] = table[buffer[at]]; }
    void Step(bool carry) { at += major + (minor & -size_t(carry)); }
};

// Pane-relative coordinates, kept unsigned so that the step after the last
// pixel cannot overflow.
struct VisitCursor {
    uint32_t x, y;
    uint32_t major_x, major_y, minor_x, minor_y;
    RAS_PIXEL_VISITOR visit;
    void Put() { visit(int32_t(x), int32_t(y)); }
    void Step(bool carry) {
        const uint32_t mask = -uint32_t(carry);
        x += major_x + (minor_x & mask);
        y += major_y + (minor_y & mask);
    }
};

// The pixel loop, one body for every mode and class; the class is fixed at
// compile time, so that only general lines test the accumulator's carry.
template <Shape kShape, class Cursor> void WalkLine(Cursor c, const Walk &walk) {
    uint32_t accumulator = walk.accumulator;
    const uint32_t fraction = walk.fraction;
    const auto step = [&]() {
        if constexpr (kShape == Shape::General) {
            const uint32_t before = accumulator;
            accumulator += fraction;
            c.Step(accumulator < before);
        } else {
            c.Step(kShape == Shape::Diagonal);
        }
    };
    uint32_t n = walk.count;
    for (; n >= 4; n -= 4) {
        c.Put();
        step();
        c.Put();
        step();
        c.Put();
        step();
        c.Put();
        step();
    }
    for (; n > 0; n--) {
        c.Put();
        step();
    }
}

template <class Cursor> void WalkAny(const Cursor &c, const Walk &walk) {
    switch (walk.shape) {
    case Shape::General:
        WalkLine<Shape::General>(c, walk);
        break;
    case Shape::Diagonal:
        WalkLine<Shape::Diagonal>(c, walk);
        break;
    case Shape::Straight:
        WalkLine<Shape::Straight>(c, walk);
        break;
    }
}

} // namespace

int32_t RAS_line_draw(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t mode, intptr_t parameter) {
    RAS_CLIP clip;
    const int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    Walk walk;
    const int32_t result = ClipLine(clip, int64_t(x0) + pane->x0, int64_t(y0) + pane->y0,
                                    int64_t(x1) + pane->x0, int64_t(y1) + pane->y0, &walk);
    if (result == RAS_NOT_DRAWN) {
        return result;
    }

    const RAS_WINDOW *w = pane->window;
    const size_t dx = size_t(walk.step_x);
    const size_t dy = size_t(walk.step_y) * WindowStride(w);
    const size_t major = walk.x_major ? dx : dy;
    const size_t minor = walk.x_major ? dy : dx;
    const size_t at = size_t(walk.y) * WindowStride(w) + size_t(walk.x);
    if (mode <= RAS_LINE_SOLID) {
        WalkAny(SolidCursor{w->buffer, at, major, minor, uint8_t(parameter)}, walk);
    } else if (mode == RAS_LINE_XLAT) {
        const auto *table = reinterpret_cast<const uint8_t *>(parameter);
        WalkAny(XlatCursor{w->buffer, at, major, minor, table}, walk);
    } else {
        const uint32_t sx = uint32_t(walk.step_x);
        const uint32_t sy = uint32_t(walk.step_y);
        VisitCursor c{uint32_t(walk.x) - uint32_t(pane->x0),
                      uint32_t(walk.y) - uint32_t(pane->y0),
                      walk.x_major ? sx : 0,
                      walk.x_major ? 0 : sy,
                      walk.x_major ? 0 : sx,
                      walk.x_major ? sy : 0,
                      reinterpret_cast<RAS_PIXEL_VISITOR>(parameter)};
        WalkAny(c, walk);
    }
    return result;
}
