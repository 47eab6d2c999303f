// Tests of line drawing: which pixels a line covers and in what order, that
// clipping keeps exactly the pixels of the whole line inside the clip
// rectangle, that the three modes touch the same pixels, and that endpoints
// anywhere in the 32-bit range draw without overflowing.
#include "int128.h"
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A window point; 64 bits because a pane-relative point plus the pane's
// corner need not fit in 32.
struct Point {
    int64_t x, y;
    bool operator==(const Point &) const = default;
    auto operator<=>(const Point &) const = default;
};
using Points = std::vector<Point>;

std::string Show(const Points &ps) {
    std::string s;
    for (const Point &p : ps) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (restrict)
        // on a literal added in front of a temporary string.
        s += '(';
        s += std::to_string(p.x);
        s += ',';
        s += std::to_string(p.y);
        s += ')';
    }
    return s.empty() ? "none" : s;
}

// The line as its definition gives it, written independently of the
// library: after n steps along the major axis the minor coordinate has moved
// by (n * s + 2^31) >> 32, with s = minor * 2^32 / major rounded down (n for
// a diagonal). Gives the points, in order, that lie inside the inclusive
// rectangle (left, top)-(right, bottom). Short lines are stepped whole; for
// long ones only the steps whose major coordinate lies inside are evaluated.
Points IdealLine(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t left, int64_t top,
                 int64_t right, int64_t bottom) {
    const int64_t dx = bx - ax, dy = by - ay;
    const uint64_t adx = uint64_t(std::abs(dx)), ady = uint64_t(std::abs(dy));
    const bool x_major = adx >= ady;
    const uint64_t major = std::max(adx, ady), minor = std::min(adx, ady);
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    uint64_t n0 = 0, n1 = major;
    if (major > (1u << 16)) {
        const int64_t start = x_major ? ax : ay, sign = x_major ? sx : sy;
        const int64_t lo = x_major ? left : top, hi = x_major ? right : bottom;
        const int64_t a = sign > 0 ? lo - start : start - hi;
        const int64_t b = sign > 0 ? hi - start : start - lo;
        if (b < 0 || a > int64_t(major)) {
            return {};
        }
        n0 = uint64_t(std::max<int64_t>(a, 0));
        n1 = uint64_t(std::min<int64_t>(b, int64_t(major)));
    }
    const uint64_t s = major == 0 ? 0 : uint64_t((Int128(minor) << 32) / major);
    Points out;
    for (uint64_t n = n0; n <= n1; n++) {
        const uint64_t m = minor == major ? n : uint64_t((Int128(n) * s + (1u << 31)) >> 32);
        const int64_t x = ax + sx * int64_t(x_major ? n : m);
        const int64_t y = ay + sy * int64_t(x_major ? m : n);
        if (x >= left && x <= right && y >= top && y <= bottom) {
            out.push_back({x, y});
        }
    }
    return out;
}

// Visit mode's record of the positions it was given.
std::vector<std::pair<int32_t, int32_t>> visits;
void Record(int32_t x, int32_t y) {
    visits.emplace_back(x, y);
}

// What a line did: the result and the pixels in drawing order, in window
// coordinates.
struct Drawn {
    int32_t result;
    Points points;
};

// The value pixel i of a window starts with in translate mode, and the table
// that changes every value.
uint8_t Initial(size_t i) {
    return uint8_t(i * 13 + 5);
}
const uint8_t *Plus1Table() {
    static uint8_t table[256];
    for (int v = 0; v < 256; v++) {
        table[v] = uint8_t(v + 1);
    }
    return table;
}

// Draws the line in all three modes on the same window and checks that they
// agree: visit mode leaves the window alone and calls the routine at pixels
// it has not visited before; solid mode sets exactly those pixels (to the
// colour's low byte), translate mode translates exactly those. Returns visit
// mode's pixels.
Drawn DrawAllModes(TestWindow &win, const RAS_PANE &pane, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
    const size_t size = win.size();
    std::fill_n(win.pixels.get(), size, 0x33);
    visits.clear();
    Drawn d{RAS_line_draw(&pane, x0, y0, x1, y1, RAS_LINE_VISIT, intptr_t(&Record)), {}};
    for (size_t i = 0; i < size; i++) {
        EXPECT_EQ(win.pixels[i], 0x33) << "visit mode wrote the window";
    }
    std::set<Point> seen;
    for (const auto &[x, y] : visits) {
        const Point p{int64_t(x) + pane.x0, int64_t(y) + pane.y0};
        EXPECT_TRUE(seen.insert(p).second) << "visited twice: " << Show({p});
        d.points.push_back(p);
    }
    const auto on_line = [&](size_t i) {
        const Point p{int64_t(i % size_t(win.width)), int64_t(i / size_t(win.width))};
        return seen.count(p) != 0;
    };

    std::fill_n(win.pixels.get(), size, 0);
    EXPECT_EQ(RAS_line_draw(&pane, x0, y0, x1, y1, RAS_LINE_SOLID, 0x7A5), d.result);
    EXPECT_EQ(RAS_line_draw(&pane, x0, y0, x1, y1, -5, 0x7A5), d.result) << "negative mode";
    for (size_t i = 0; i < size; i++) {
        EXPECT_EQ(win.pixels[i], on_line(i) ? 0xA5 : 0) << "solid mode, pixel " << i;
    }

    for (size_t i = 0; i < size; i++) {
        win.pixels[i] = Initial(i);
    }
    EXPECT_EQ(RAS_line_draw(&pane, x0, y0, x1, y1, RAS_LINE_XLAT, intptr_t(Plus1Table())),
              d.result);
    for (size_t i = 0; i < size; i++) {
        EXPECT_EQ(win.pixels[i], uint8_t(Initial(i) + (on_line(i) ? 1 : 0)))
            << "translate mode, pixel " << i;
    }
    return d;
}

// A line, the result it should give and the window pixels it should cover,
// in drawing order.
struct LineCase {
    const char *name;
    const RAS_PANE *pane;
    int32_t x0, y0, x1, y1;
    int32_t result;
    Points points;
};

template <size_t N> void CheckLines(TestWindow &win, const LineCase (&cases)[N]) {
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = DrawAllModes(win, *c.pane, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(Show(d.points), Show(c.points));
    }
}

TEST(LineDraw, SmallLines) {
    // 10 x 8 window; expected pixels in window coordinates, in drawing order.
    TestWindow win(10, 8);
    const RAS_PANE whole = win.Whole();
    const RAS_PANE inner = win.Pane(2, 1, 6, 5);
    const RAS_PANE offset = win.Pane(-2, 1, 5, 9);
    const LineCase cases[] = {
        {"x-major", &whole, 0, 0, 5, 2, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"half rounds up", &whole, 0, 0, 2, 1, 0, {{0, 0}, {1, 1}, {2, 1}}},
        {"drawn backwards", &whole, 2, 1, 0, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
        {"y-major", &whole, 0, 0, 1, 2, 0, {{0, 0}, {1, 1}, {1, 2}}},
        {"anti-diagonal", &whole, 3, 0, 0, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"one point", &whole, 4, 4, 4, 4, 0, {{4, 4}}},
        {"rising, ten pixels",
         &whole,
         0,
         3,
         9,
         0,
         0,
         {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 0}}},
        {"wholly left of the window", &whole, -5, -5, -1, 3, RAS_NOT_DRAWN, {}},
        {"clipped on both ends",
         &whole,
         -3,
         -1,
         12,
         6,
         1,
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}}},
        {"clipped by the pane", &inner, 0, 0, 10, 10, 1, {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}},
        {"horizontal, clamped",
         &whole,
         12,
         2,
         -3,
         2,
         1,
         {{9, 2}, {8, 2}, {7, 2}, {6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
        {"vertical, clamped", &whole, 5, 10, 5, 4, 1, {{5, 7}, {5, 6}, {5, 5}, {5, 4}}},
        {"vertical beside the window", &whole, 10, 0, 10, 7, RAS_NOT_DRAWN, {}},
        {"horizontal below the window", &whole, 0, 8, 9, 8, RAS_NOT_DRAWN, {}},
        {"vertical, range misses", &whole, 3, -9, 3, -1, RAS_NOT_DRAWN, {}},
        {"passes the corner outside", &whole, 7, -3, 12, 2, RAS_NOT_DRAWN, {}},
        // Clipped where a step lands exactly on, or just short of, a half.
        {"clipped after a step just short of a row",
         &whole,
         0,
         -3,
         6,
         2,
         1,
         {{4, 0}, {5, 1}, {6, 2}}},
        {"clipped before a step of exactly a half", &whole, 0, 7, 2, 8, 1, {{0, 7}}},
        {"pane left of the window",
         &offset,
         0,
         0,
         7,
         2,
         1,
         {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}},
    };
    CheckLines(win, cases);

    // Windows without pixels and empty clip rectangles.
    TestWindow none(0, 5);
    const RAS_PANE right_of = win.Pane(10, 0, 20, 7);
    const RAS_PANE inverted = win.Pane(5, 0, 4, 7);
    EXPECT_EQ(RAS_line_draw(&right_of, 0, 0, 3, 3, RAS_LINE_SOLID, 1), RAS_EMPTY_CLIP);
    EXPECT_EQ(RAS_line_draw(&inverted, 0, 0, 3, 3, RAS_LINE_SOLID, 1), RAS_EMPTY_CLIP);
    const RAS_PANE empty = none.Pane(0, 0, 5, 5);
    EXPECT_EQ(RAS_line_draw(&empty, 0, 0, 3, 3, RAS_LINE_SOLID, 1), RAS_NO_PIXELS);
}

// The result a line should give from the points of the ideal line inside
// the clip rectangle.
int32_t ExpectedResult(const Points &inside, bool ends_inside) {
    if (inside.empty()) {
        return RAS_NOT_DRAWN;
    }
    return ends_inside ? RAS_DRAWN_WHOLE : RAS_DRAWN_CLIPPED;
}

TEST(LineDraw, ClippedLineIsTheWholeLineInsideTheClipRectangle) {
    uint32_t rng = 0x1234567;
    const auto below = [&rng](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    const auto clamp32 = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    for (int i = 0; i < 20000 && !testing::Test::HasFailure(); i++) {
        const int32_t w = 1 + below(40), h = 1 + below(40);
        TestWindow win(w, h);
        // Mostly panes that overlap the window, on any side of it; some
        // whose corners lie far beyond it, so that pane-relative points far
        // from the window are far outside the 32-bit range in window terms.
        RAS_PANE pane;
        if (below(4) != 0) {
            pane.x0 = below(uint32_t(w) + 20) - 20;
            pane.y0 = below(uint32_t(h) + 20) - 20;
            pane.x1 = pane.x0 + below(60) - 2;
            pane.y1 = pane.y0 + below(60) - 2;
        } else {
            pane.x0 = -below(uint32_t(INT32_MAX) - 64);
            pane.y0 = -below(uint32_t(INT32_MAX) - 64);
            pane.x1 = INT32_MAX - below(uint32_t(INT32_MAX) - 64);
            pane.y1 = INT32_MAX - below(uint32_t(INT32_MAX) - 64);
        }
        pane.window = &win.window;
        const int32_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
        const int32_t right = std::min(pane.x1, w - 1), bottom = std::min(pane.y1, h - 1);
        // Each endpoint (pane-relative) near the clip rectangle, some 10^5
        // pixels from it, or anywhere in the 32-bit range; the second one may
        // also be the first mirrored through a point of the clip rectangle,
        // so that long lines cross it.
        const auto near = [&](int32_t low, int32_t high, int32_t corner, int32_t margin) {
            const uint32_t span = uint32_t(std::max(high - low + 1, 1) + 2 * margin);
            return int32_t(int64_t(low) + below(span) - margin - corner);
        };
        // Out of 20: 0-9 near, 10-14 far, 15-19 anywhere for the first; 0-7
        // near, 8-10 far, 11-13 anywhere, 14-19 mirrored for the second.
        const int kind_a = below(20), kind_b = below(20);
        int32_t e[4];
        for (int k = 0; k < 2; k++) {
            const int32_t low = k == 0 ? left : top, high = k == 0 ? right : bottom;
            const int32_t corner = k == 0 ? pane.x0 : pane.y0;
            const auto far = [&] {
                return clamp32(int64_t(near(low, high, corner, 2)) + below(200000) - 100000);
            };
            e[k] = kind_a < 10   ? near(low, high, corner, 2)
                   : kind_a < 15 ? far()
                                 : int32_t(XorShift32(rng));
            e[k + 2] = kind_b < 8    ? near(low, high, corner, 2)
                       : kind_b < 11 ? far()
                       : kind_b < 14 ? int32_t(XorShift32(rng))
                                     : clamp32(2 * int64_t(near(low, high, corner, 0)) - e[k]);
        }
        const int64_t ax = int64_t(e[0]) + pane.x0, ay = int64_t(e[1]) + pane.y0;
        const int64_t bx = int64_t(e[2]) + pane.x0, by = int64_t(e[3]) + pane.y0;
        char trace[200];
        std::snprintf(trace, sizeof trace,
                      "case %d: %dx%d pane (%d,%d)-(%d,%d) line (%d,%d)-(%d,%d)", i, w, h, pane.x0,
                      pane.y0, pane.x1, pane.y1, e[0], e[1], e[2], e[3]);
        SCOPED_TRACE(trace);
        const Drawn d = DrawAllModes(win, pane, e[0], e[1], e[2], e[3]);
        if (right < left || bottom < top) {
            EXPECT_EQ(d.result, RAS_EMPTY_CLIP);
            continue;
        }
        const Points ideal = IdealLine(ax, ay, bx, by, left, top, right, bottom);
        const auto inside = [&](int64_t x, int64_t y) {
            return x >= left && x <= right && y >= top && y <= bottom;
        };
        EXPECT_EQ(d.result, ExpectedResult(ideal, inside(ax, ay) && inside(bx, by)));
        EXPECT_EQ(Show(d.points), Show(ideal));
    }
}

TEST(LineDraw, StepPastTheLastPixelOfAWindowOfOneAndAHalfGiB) {
    // After its last pixel a line's position moves on by one more step. A
    // vertical line through one row of 1.5 GiB ends with a step of that
    // whole row, to an offset beyond what a signed offset holds where
    // pointers are 32 bits wide; the pixel is drawn in either direction and
    // either drawing mode, and nothing else.
    HugeWindow win(int64_t(3) << 29, 1);
    if (!win.ok) {
        GTEST_SKIP() << "the host cannot map a window of 1.5 GiB";
    }
    const int32_t x = int32_t(win.width - 3);
    const RAS_PANE whole = win.Pane(0, 0, int32_t(win.width - 1), 0);
    EXPECT_EQ(RAS_line_draw(&whole, x, -4, x, 4, RAS_LINE_SOLID, 7), RAS_DRAWN_CLIPPED);
    EXPECT_EQ(win.at(x, 0), 7);
    uint8_t table[256] = {};
    table[7] = 9;
    EXPECT_EQ(RAS_line_draw(&whole, x, 4, x, -4, RAS_LINE_XLAT, intptr_t(table)),
              RAS_DRAWN_CLIPPED);
    EXPECT_EQ(win.at(x, 0), 9);
    EXPECT_EQ(win.at(x - 1, 0), 0);
    EXPECT_EQ(win.at(x + 1, 0), 0);
}

TEST(LineDraw, EndpointsAtThe32BitExtremes) {
    // 8 x 8 window. "far" is a pane whose corner lies so far up and left
    // that pane-relative INT32_MAX is window point 7: a line from INT32_MIN
    // to INT32_MAX then spans 2^32 - 1 steps and ends inside the window.
    TestWindow win(8, 8);
    const RAS_PANE whole = win.Whole();
    const RAS_PANE far = win.Pane(INT32_MIN + 8, INT32_MIN + 8, INT32_MAX, INT32_MAX);
    const RAS_PANE far_top = win.Pane(INT32_MIN + 8, INT32_MIN + 1, INT32_MAX, INT32_MAX);
    const auto diagonal = [](int from, int to, int y_offset) {
        Points ps;
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
            ps.push_back({i, i + y_offset});
        }
        return ps;
    };
    Points row3, column5;
    for (int i = 0; i < 8; i++) {
        row3.push_back({i, 3});
        column5.push_back({5, 7 - i});
    }
    const LineCase cases[] = {
        {"diagonal corner to corner", &whole, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1,
         diagonal(0, 7, 0)},
        {"diagonal back", &whole, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 1, diagonal(7, 0, 0)},
        {"horizontal", &whole, INT32_MIN, 3, INT32_MAX, 3, 1, row3},
        {"vertical upwards", &whole, 5, INT32_MAX, 5, INT32_MIN, 1, column5},
        {"anti-diagonal misses",
         &whole,
         INT32_MAX,
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         RAS_NOT_DRAWN,
         {}},
        // A diagonal moves on both axes at every step, however long it is.
        {"diagonal of 2^32 steps", &far, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1,
         diagonal(0, 7, 0)},
        // 2^32 - 1 steps for 2^32 - 2 on the minor axis: the fraction rounds
        // the line one row short of its end point, which it never reaches.
        {"long near-diagonal", &far, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX, 1,
         diagonal(1, 7, -1)},
        {"end point inside but not on the line",
         &far_top,
         INT32_MIN,
         INT32_MIN + 1,
         INT32_MAX,
         INT32_MAX,
         RAS_NOT_DRAWN,
         {}},
        {"pane corner at INT32_MIN", &far, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 1,
         diagonal(7, 0, 0)},
    };
    CheckLines(win, cases);

    // Lines of every slope across the whole range, against the definition:
    // through the window of the whole pane from a start anywhere, and into
    // the window of the far pane, ending inside it.
    uint32_t rng = 0xC0DE;
    const auto below = [&rng](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    for (int i = 0; i < 4000 && !testing::Test::HasFailure(); i++) {
        const RAS_PANE &pane = i % 2 ? far : whole;
        int32_t e[4];
        for (int k = 0; k < 2; k++) {
            e[k] = int32_t(XorShift32(rng));
            if (i % 2) {
                e[k + 2] = INT32_MAX - below(8);
            } else {
                e[k] = std::max(e[k], INT32_MIN + 16);
                e[k + 2] = 2 * below(8) - e[k];
            }
        }
        const int64_t ax = int64_t(e[0]) + pane.x0, ay = int64_t(e[1]) + pane.y0;
        const int64_t bx = int64_t(e[2]) + pane.x0, by = int64_t(e[3]) + pane.y0;
        SCOPED_TRACE(testing::Message() << "line (" << e[0] << "," << e[1] << ")-(" << e[2] << ","
                                        << e[3] << ") pane corner " << pane.x0);
        const Drawn d = DrawAllModes(win, pane, e[0], e[1], e[2], e[3]);
        const Points ideal = IdealLine(ax, ay, bx, by, 0, 0, 7, 7);
        const bool ends_inside = std::max({ax, ay, bx, by}) <= 7 && std::min({ax, ay, bx, by}) >= 0;
        EXPECT_EQ(d.result, ExpectedResult(ideal, ends_inside));
        EXPECT_EQ(Show(d.points), Show(ideal));
    }
}

} // namespace
