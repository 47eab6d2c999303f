// Tests of the ellipse outline and fill: the generator's outlines for small
// radii, the fill as the outline plus the spans between its outermost
// points, clipping against a reference computed in 128-bit arithmetic
// (centres far outside the window, panes reaching beyond it, radii up to the
// largest taken), and the results.
#include "int128.h"
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using Wide = Int128;

// The quarter outline written out step by step in 128-bit arithmetic, so
// that no width limit of the library's own arithmetic can hide in it.
// largest is the largest magnitude of any working value met on the way.
struct Quarter {
    std::vector<int64_t> x, y;
    Wide largest = 0;
};

Quarter ReferenceQuarter(int64_t rx, int64_t ry) {
    Quarter q;
    if (rx == 0 || ry == 0) {
        // The line along the axis of the non-zero radius.
        for (int64_t i = 0; i <= std::max(rx, ry); i++) {
            q.x.push_back(ry == 0 ? i : 0);
            q.y.push_back(rx == 0 ? i : 0);
        }
        return q;
    }
    const auto see = [&](Wide v) { q.largest = std::max(q.largest, v < 0 ? -v : v); };
    const Wide a2 = Wide(rx) * rx, b2 = Wide(ry) * ry;
    Wide x = 0, y = ry, px = 0, py = 2 * a2 * ry;
    Wide d = b2 - a2 * ry + a2 / 4;
    see(py);
    see(d);
    const auto emit = [&] {
        q.x.push_back(int64_t(x));
        q.y.push_back(int64_t(y));
    };
    while (px - py < 0) {
        emit();
        if (d >= 0) {
            y -= 1;
            py -= 2 * a2;
            d -= py;
            see(d);
        }
        x += 1;
        px += 2 * b2;
        see(px);
        d += px + b2;
        see(d);
    }
    const Wide t = a2 - b2;
    const Wide half_t = t >= 0 ? t / 2 : -((-t + 1) / 2); // rounded toward minus infinity
    const Wide sum = t + half_t - px - py;
    see(sum);
    d += sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
    see(d);
    while (y >= 0) {
        emit();
        if (d < 0) {
            x += 1;
            px += 2 * b2;
            d += px;
            see(d);
        }
        y -= 1;
        py -= 2 * a2;
        d -= py - a2;
        see(d);
    }
    return q;
}

// What an ellipse centred on window point (cx, cy) must leave in a window
// whose pixels were before, clipped to clip, and the result that goes with
// it.
struct Expected {
    Bytes pixels;
    int32_t result;
};

Expected ExpectEllipse(const Bytes &before, int32_t width, const Clip &clip, int64_t cx, int64_t cy,
                       int64_t rx, int64_t ry, bool filled, uint8_t color) {
    Expected e{before, RAS_NOT_DRAWN};
    bool drawn = false, cut = false;
    const auto set = [&](int64_t x, int64_t y) {
        e.pixels[size_t(y) * size_t(width) + size_t(x)] = color;
        drawn = true;
    };
    const Quarter q = ReferenceQuarter(rx, ry);
    for (size_t i = 0; i < q.x.size(); i++) {
        const int64_t x = q.x[i], y = q.y[i];
        if (!filled) {
            for (const auto &[mx, my] : {std::pair{cx + x, cy + y}, std::pair{cx + x, cy - y},
                                         std::pair{cx - x, cy + y}, std::pair{cx - x, cy - y}}) {
                if (clip.Holds(mx, my)) {
                    set(mx, my);
                } else {
                    cut = true;
                }
            }
            continue;
        }
        for (const int64_t row : {cy - y, cy + y}) {
            const int64_t from = std::max(cx - x, clip.left), to = std::min(cx + x, clip.right);
            if (row < clip.top || row > clip.bottom || from > to) {
                cut = true;
                continue;
            }
            cut = cut || from != cx - x || to != cx + x;
            for (int64_t px = from; px <= to; px++) {
                set(px, row);
            }
        }
    }
    if (drawn) {
        e.result = cut ? RAS_DRAWN_CLIPPED : RAS_DRAWN_WHOLE;
    }
    return e;
}

using Operation = int32_t (*)(const RAS_PANE *, int32_t, int32_t, int32_t, int32_t, int32_t);

struct Kind {
    const char *name;
    Operation op;
    bool filled;
};
const Kind kKinds[] = {{"outline", RAS_ellipse_draw, false}, {"fill", RAS_ellipse_fill, true}};

// The rows of the window's rectangle (x0, y0) to (x1, y1), '#' where the
// pixel differs from 0.
std::vector<std::string> Picture(const TestWindow &win, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1) {
    std::vector<std::string> rows;
    for (int32_t y = y0; y <= y1; y++) {
        std::string row;
        for (int32_t x = x0; x <= x1; x++) {
            row += win.at(x, y) != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Ellipse, SmallOutlinesAndFills) {
    // Each picture is the ellipse's box, 2 rx + 1 by 2 ry + 1, top row first;
    // an empty fill picture stands for the outline's rows filled between
    // their outermost pixels.
    struct Case {
        int32_t rx, ry;
        std::vector<std::string> outline, fill;
    } cases[] = {
        {1, 1, {".#.", "#.#", ".#."}, {".#.", "###", ".#."}},
        {5,
         3,
         {"...#####...", ".##.....##.", "#.........#", "#.........#", "#.........#", ".##.....##.",
          "...#####..."},
         {"...#####...", ".#########.", "###########", "###########", "###########", ".#########.",
          "...#####..."}},
        {4,
         4,
         {"...###...", ".##...##.", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.",
          ".##...##.", "...###..."},
         {}},
        {8,
         2,
         {"...###########...", ".##...........##.", "#...............#", ".##...........##.",
          "...###########..."},
         {}},
        {0, 3, {"#", "#", "#", "#", "#", "#", "#"}, {}},
        {3, 0, {"#######"}, {}},
        {0, 0, {"#"}, {}},
    };
    for (const Case &k : cases) {
        std::vector<std::string> fill = k.fill;
        if (fill.empty()) {
            for (const std::string &row : k.outline) {
                const size_t a = row.find('#'), b = row.rfind('#');
                fill.push_back(std::string(a, '.') + std::string(b - a + 1, '#') +
                               std::string(row.size() - b - 1, '.'));
            }
        }
        for (const Kind &kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + " rx " + std::to_string(k.rx) + " ry " +
                         std::to_string(k.ry));
            // Centred in a window with a border of one pixel around the box;
            // the pane's corner is not the window's, so that its coordinates
            // count.
            TestWindow win(2 * k.rx + 5, 2 * k.ry + 5);
            const RAS_PANE pane = win.Pane(1, 1, win.width - 1, win.height - 1);
            EXPECT_EQ(kind.op(&pane, k.rx + 1, k.ry + 1, k.rx, k.ry, 0x3C1), RAS_DRAWN_WHOLE);
            EXPECT_EQ(Picture(win, 2, 2, 2 + 2 * k.rx, 2 + 2 * k.ry),
                      kind.filled ? fill : k.outline);
            // Nothing outside the box, and the colour's low 8 bits.
            int32_t set = 0;
            for (uint8_t v : win.Snapshot()) {
                EXPECT_TRUE(v == 0 || v == 0xC1);
                set += v != 0;
            }
            int32_t in_box = 0;
            for (const std::string &row : kind.filled ? fill : k.outline) {
                in_box += int32_t(std::count(row.begin(), row.end(), '#'));
            }
            EXPECT_EQ(set, in_box);
        }
    }
}

TEST(Ellipse, FillIsTheOutlineWithTheSpansBetween) {
    uint32_t seed = 0x0E11195E;
    for (int i = 0; i < 300; i++) {
        const int32_t rx = 1 + int32_t(XorShift32(seed) % 100);
        const int32_t ry = 1 + int32_t(XorShift32(seed) % 100);
        SCOPED_TRACE("rx " + std::to_string(rx) + " ry " + std::to_string(ry));
        TestWindow outline(2 * rx + 1, 2 * ry + 1), fill(2 * rx + 1, 2 * ry + 1);
        const RAS_PANE a = outline.Whole(), b = fill.Whole();
        ASSERT_EQ(RAS_ellipse_draw(&a, rx, ry, rx, ry, 1), RAS_DRAWN_WHOLE);
        ASSERT_EQ(RAS_ellipse_fill(&b, rx, ry, rx, ry, 1), RAS_DRAWN_WHOLE);
        for (int32_t y = 0; y <= 2 * ry; y++) {
            int32_t first = -1, last = -1;
            for (int32_t x = 0; x <= 2 * rx; x++) {
                if (outline.at(x, y) != 0) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            ASSERT_GE(first, 0) << "row " << y << " has no outline pixel";
            for (int32_t x = 0; x <= 2 * rx; x++) {
                ASSERT_EQ(fill.at(x, y) != 0, x >= first && x <= last) << x << "," << y;
            }
        }
    }
}

// Draws the ellipse through the pane and compares the window, and the
// result, with the reference.
void ExpectAsReference(TestWindow &win, const RAS_PANE &pane, int32_t xc, int32_t yc, int32_t rx,
                       int32_t ry, const Kind &kind) {
    const Bytes before = win.Snapshot();
    const Clip clip = ClipOf(pane);
    Expected e{before, RAS_EMPTY_CLIP};
    if (clip.left <= clip.right && clip.top <= clip.bottom) {
        e = ExpectEllipse(before, win.width, clip, int64_t(xc) + pane.x0, int64_t(yc) + pane.y0, rx,
                          ry, kind.filled, 0x5D);
    }
    EXPECT_EQ(kind.op(&pane, xc, yc, rx, ry, 0x15D), e.result);
    EXPECT_TRUE(win.Snapshot() == e.pixels) << "pixels differ from the reference";
}

TEST(Ellipse, ClippedDrawsTheWholeEllipsesPixelsInsideTheClipRectangle) {
    // Random panes over a 40 x 30 window, reaching beyond it on any side,
    // and ellipses from wholly inside the clip rectangle to centred far
    // outside the window; every fifth pane has its corner at the far
    // negative end of the 32-bit range, so that the centre's pane-relative
    // coordinates lie near the positive end and reach the window only in
    // 64 bits.
    uint32_t seed = 0xC11BB0A1;
    const auto draw = [&](int32_t n) { return int32_t(XorShift32(seed) % uint32_t(n)); };
    for (int i = 0; i < 1000; i++) {
        TestWindow win(40, 30, 7);
        RAS_PANE pane = win.Pane(draw(45) - 10, draw(35) - 10, 0, 0);
        pane.x1 = draw(8) == 0 ? INT32_MAX : pane.x0 + 5 + draw(50);
        pane.y1 = draw(8) == 0 ? INT32_MAX : pane.y0 + 5 + draw(40);
        const bool small = i % 4 == 1;
        const int32_t rx = draw(6) == 0 ? 0 : draw(small ? 12 : 150);
        const int32_t ry = draw(6) == 0 ? 0 : draw(small ? 12 : 150);
        // Centres up to a radius and a bit away from the window, so that
        // the outline passes near or through it.
        const auto away = [&](int32_t r) { return (draw(2) == 0 ? 1 : -1) * draw(r + 15); };
        int64_t cx = small ? 5 + draw(30) : draw(40) + away(rx);
        int64_t cy = small ? 5 + draw(20) : draw(30) + away(ry);
        if (i % 5 == 0) {
            pane.x0 = INT32_MIN;
            pane.y0 = INT32_MIN + 20;
            cx = -1 - draw(rx + 15);
            cy = 19 - draw(ry + 15);
        }
        const int32_t xc = int32_t(cx - pane.x0), yc = int32_t(cy - pane.y0);
        for (const Kind &kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + " case " + std::to_string(i) + ": rx " +
                         std::to_string(rx) + " ry " + std::to_string(ry));
            ExpectAsReference(win, pane, xc, yc, rx, ry, kind);
        }
    }
}

TEST(Ellipse, BoxOnTheClipRectanglesEdges) {
    // The ellipse's box on each edge of the clip rectangle and one pixel
    // beyond it, from inside and from outside, with the window going on past
    // the edge, so that a pixel drawn one too far shows. The thin ellipse's outline stops one short
    // of its box at the sides.
    const struct { int32_t rx, ry; } radii[] = {{6, 4}, {9, 7}, {8, 1}, {1, 7}, {0, 4}, {6, 0}};
    for (const auto &r : radii) {
        for (int32_t beyond = 0; beyond <= 1; beyond++) {
            const struct {
                const char *side;
                int64_t cx, cy; // window centre
            } sides[] = {{"left", 5 + r.rx - beyond, 12},
                         {"right", 24 - r.rx + beyond, 12},
                         {"top", 15, 4 + r.ry - beyond},
                         {"bottom", 15, 19 - r.ry + beyond},
                         {"outside left", 5 - r.rx - beyond, 12},
                         {"outside right", 24 + r.rx + beyond, 12},
                         {"outside top", 15, 4 - r.ry - beyond},
                         {"outside bottom", 15, 19 + r.ry + beyond}};
            for (const auto &side : sides) {
                for (const Kind &kind : kKinds) {
                    SCOPED_TRACE(std::string(kind.name) + " rx " + std::to_string(r.rx) + " ry " +
                                 std::to_string(r.ry) + " " + side.side + " beyond " +
                                 std::to_string(beyond));
                    TestWindow win(30, 24);
                    const RAS_PANE pane = win.Pane(5, 4, 24, 19);
                    ExpectAsReference(win, pane, int32_t(side.cx - 5), int32_t(side.cy - 4), r.rx,
                                      r.ry, kind);
                }
            }
        }
    }
}

TEST(Ellipse, LargestRadiiMatchTheReference) {
    // Radii at and near the largest, round and thin, seen through a 48 x 40
    // window placed on the top point, the right-hand point and the part
    // where the outline turns through 45 degrees. The reference also shows
    // that no working value comes near the 64-bit limit.
    const int32_t m = RAS_ELLIPSE_MAX_RADIUS;
    const struct { int32_t rx, ry; } radii[] = {{m, m}, {m, 1}, {1, m}, {m, 777777}, {3, m - 1}};
    for (const auto &r : radii) {
        const Quarter q = ReferenceQuarter(r.rx, r.ry);
        EXPECT_LT(q.largest, Wide(1) << 62);
        EXPECT_LE(q.x.back(), r.rx); // the widest point, as x never decreases
        // The turn: the first point of the reference whose step is no
        // longer along x.
        size_t turn = 1;
        while (turn < q.x.size() && q.x[turn] != q.x[turn - 1]) {
            turn++;
        }
        const struct {
            int64_t x, y; // offset from the centre shown at the window's centre
        } views[] = {{0, -r.ry}, {q.x.back(), 0}, {q.x[turn - 1], -q.y[turn - 1]}};
        for (const auto &v : views) {
            for (const Kind &kind : kKinds) {
                SCOPED_TRACE(std::string(kind.name) + " rx " + std::to_string(r.rx) + " ry " +
                             std::to_string(r.ry) + " at " + std::to_string(v.x) + "," +
                             std::to_string(v.y));
                TestWindow win(48, 40);
                const RAS_PANE pane = win.Pane(-5, -3, 60, 50);
                ExpectAsReference(win, pane, int32_t(24 - v.x + 5), int32_t(20 - v.y + 3), r.rx,
                                  r.ry, kind);
            }
        }
    }
}

TEST(Ellipse, Results) {
    TestWindow win(20, 10, 4);
    const RAS_PANE whole = win.Whole();
    TestWindow none(0, 5);
    const RAS_PANE empty_window = none.Whole();
    const RAS_PANE off_right = win.Pane(25, 0, 30, 9);
    const RAS_PANE inner = win.Pane(8, 3, 11, 6); // inside every ellipse below
    const struct Case {
        const char *name;
        const RAS_PANE *pane;
        int32_t xc, yc, rx, ry;
        int32_t outline, fill;
    } cases[] = {
        {"negative rx", &whole, 10, 5, -1, 3, RAS_BAD_RADIUS, RAS_BAD_RADIUS},
        {"negative ry, zero rx", &whole, 10, 5, 0, INT32_MIN, RAS_BAD_RADIUS, RAS_BAD_RADIUS},
        {"rx above the largest", &whole, 10, 5, RAS_ELLIPSE_MAX_RADIUS + 1, 1, RAS_BAD_RADIUS,
         RAS_BAD_RADIUS},
        {"ry above the largest, zero rx", &whole, 10, 5, 0, INT32_MAX, RAS_BAD_RADIUS,
         RAS_BAD_RADIUS},
        {"bad radius before an empty window", &empty_window, 0, 0, -5, 1, RAS_BAD_RADIUS,
         RAS_BAD_RADIUS},
        {"empty window", &empty_window, 0, 0, 2, 2, RAS_NO_PIXELS, RAS_NO_PIXELS},
        {"empty window, a line", &empty_window, 0, 0, 0, 2, RAS_NO_PIXELS, RAS_NO_PIXELS},
        {"empty clip", &off_right, 0, 0, 2, 2, RAS_EMPTY_CLIP, RAS_EMPTY_CLIP},
        {"inside", &whole, 10, 5, 9, 4, RAS_DRAWN_WHOLE, RAS_DRAWN_WHOLE},
        {"across the left border", &whole, 1, 5, 3, 2, RAS_DRAWN_CLIPPED, RAS_DRAWN_CLIPPED},
        {"box outside", &whole, -10, 5, 3, 2, RAS_NOT_DRAWN, RAS_NOT_DRAWN},
        {"pane inside the ellipse", &inner, 2, 2, 9, 5, RAS_NOT_DRAWN, RAS_DRAWN_CLIPPED},
        {"line inside", &whole, 10, 5, 0, 4, RAS_DRAWN_WHOLE, RAS_DRAWN_WHOLE},
        {"line across", &whole, 10, 5, 12, 0, RAS_DRAWN_CLIPPED, RAS_DRAWN_CLIPPED},
        {"line outside", &whole, 10, 12, 5, 0, RAS_NOT_DRAWN, RAS_NOT_DRAWN},
    };
    for (const Case &k : cases) {
        for (const Kind &kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + ": " + k.name);
            std::fill(win.pixels.get(), win.pixels.get() + win.size(), 4);
            const int32_t r = kind.op(k.pane, k.xc, k.yc, k.rx, k.ry, 9);
            EXPECT_EQ(r, kind.filled ? k.fill : k.outline);
            const bool untouched = std::all_of(win.pixels.get(), win.pixels.get() + win.size(),
                                               [](uint8_t v) { return v == 4; });
            EXPECT_EQ(untouched, r < 0 || r == RAS_NOT_DRAWN);
        }
    }
}

} // namespace
