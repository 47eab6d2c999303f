// Tests of the rectangle hatching: the checkerboard's phase, anchored at the
// clipped rectangle's bottom-left corner, and its clipping.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The window points that differ from the starting value 0.
Points Changed(const TestWindow &win) {
    // The scan goes row by row from y = 0, so the list comes out ordered by y, then x. Expected
    // lists must be put in that order before they are compared with it.
    Points p;
    for (int32_t y = 0; y < win.height; y++) {
        for (int32_t x = 0; x < win.width; x++) {
            if (win.at(x, y) != 0) {
                p.emplace_back(x, y);
            }
        }
    }
    return p;
}

TEST(RectangleHash, SmallCases) {
    // An 8 x 5 window of 0, hatched with colour 0x1FF (255 written).
    struct Case {
        const char *name;
        int32_t px0, py0, px1, py1; // the pane
        // Both corners are inclusive, so x0 = x1 and y0 = y1 is a rectangle of one pixel, and an
        // x1 of x0 - 1 is already empty.
        int32_t x0, y0, x1, y1;     // the rectangle, pane-relative
        int32_t result;
        // These are not pane-relative. With the pane at (-3, -2), the rectangle (0, 0)-(5, 4)
        // covers window columns -3 to 2 and rows -2 to 2; clipping leaves (0, 0)-(2, 2), whose
        // bottom-left corner (0, 2) is set. Anchored at the unclipped corner (-3, 2), that pixel
        // would stay 0.
        Points set; // window points
    } cases[] = {
        {"five by four",
         0,
         0,
         7,
         4,
         1,
         0,
         5,
         3,
         0,
         {{2, 0}, {4, 0}, {1, 1}, {3, 1}, {5, 1}, {2, 2}, {4, 2}, {1, 3}, {3, 3}, {5, 3}}},
        {"one pixel", 0, 0, 7, 4, 6, 2, 6, 2, 0, {{6, 2}}},
        {"one column", 0, 0, 7, 4, 7, 0, 7, 4, 0, {{7, 0}, {7, 2}, {7, 4}}},
        {"one row", 0, 0, 7, 4, 2, 1, 6, 1, 0, {{2, 1}, {4, 1}, {6, 1}}},
        {"clipped by the window: the phase follows the clipped corner",
         -3,
         -2,
         7,
         4,
         0,
         0,
         5,
         4,
         0,
         {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}}},
        {"clipped by the pane",
         2,
         1,
         5,
         3,
         -1,
         -1,
         9,
         9,
         0,
         {{2, 1}, {4, 1}, {3, 2}, {5, 2}, {2, 3}, {4, 3}}},
        {"outside the pane's clip rectangle", 0, 0, 3, 4, 4, 0, 6, 4, RAS_EMPTY_RECTANGLE, {}},
        {"x1 left of x0", 0, 0, 7, 4, 3, 0, 2, 4, RAS_EMPTY_RECTANGLE, {}},
        {"y1 above y0", 0, 0, 7, 4, 0, 3, 7, 2, RAS_EMPTY_RECTANGLE, {}},
        {"corners at the 32-bit extremes",
         1,
         1,
         7,
         4,
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         0,
         {{2, 1},
          {4, 1},
          {6, 1},
          {1, 2},
          {3, 2},
          {5, 2},
          {7, 2},
          {2, 3},
          {4, 3},
          {6, 3},
          {1, 4},
          {3, 4},
          {5, 4},
          {7, 4}}},
        {"far beyond the window", 0, 0, 7, 4, INT32_MAX, 0, INT32_MAX, 4, RAS_EMPTY_RECTANGLE, {}},
        {"pane outside the window", 8, 0, 12, 4, 0, 0, 1, 1, RAS_EMPTY_CLIP, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow win(8, 5);
        const RAS_PANE pane = win.Pane(k.px0, k.py0, k.px1, k.py1);
        EXPECT_EQ(RAS_rectangle_hash(&pane, k.x0, k.y0, k.x1, k.y1, 0x1FF), k.result);
        Points want = k.set;
        // Compares with the coordinates swapped, because the default order of pairs would put x
        // first and disagree with the row-by-row order of Changed.
        std::sort(want.begin(), want.end(), [](auto a, auto b) {
            return std::pair(a.second, a.first) < std::pair(b.second, b.first);
        });
        EXPECT_EQ(Changed(win), want);
        // Changed only shows that a pixel is no longer 0. This loop pins the value down: of 0x1FF
        // only the low eight bits are stored.
        for (auto [x, y] : want) {
            EXPECT_EQ(win.at(x, y), 255);
        }
    }
    // A window whose limits of 7 and -1 leave it no rows has its own result code, even though the
    // pane and rectangle have area. The guard byte is the whole pixel memory and must stay 0.
    uint8_t guard = 0;
    RAS_WINDOW none{&guard, 7, -1, nullptr, nullptr};
    const RAS_PANE empty{&none, 0, 0, 7, 4};
    EXPECT_EQ(RAS_rectangle_hash(&empty, 0, 0, 1, 1, 1), RAS_NO_PIXELS);
    EXPECT_EQ(guard, 0);
}

// Random panes and rectangles on windows wide enough for whole 8-byte runs
// at every alignment: exactly the pixels of the checkerboard of the clipped
// rectangle change, the others keep their values.
TEST(RectangleHash, ClippedCheckerboardOnlyChangesItsPixels) {
    uint32_t rng = 0xC4ECCE55;
    // Both ends are inclusive and hi must not be below lo: with hi = lo - 1 the divisor would be
    // 0. The remainder is taken unsigned, so the offset added to lo is never negative.
    auto pick = [&](int32_t lo, int32_t hi) {
        return lo + int32_t(XorShift32(rng) % uint32_t(hi - lo + 1));
    };
    int failures = 0;
    for (int trial = 0; trial < 2000 && failures < 5; trial++) {
        const int32_t width = pick(1, 45), height = pick(1, 6);
        TestWindow win(width, height);
        // Random contents make a stray write visible anywhere in the window, which a uniform
        // background would hide for a colour equal to it.
        for (size_t i = 0; i < win.size(); i++) {
            win.pixels[i] = uint8_t(XorShift32(rng));
        }
        const RAS_PANE pane =
            win.Pane(pick(-5, width), pick(-3, height), pick(-1, width + 5), pick(-1, height + 3));
        // The upper corner is drawn from x0 - 1 and y0 - 1, so some rectangles are empty by one
        // pixel; others start or end outside the window.
        const int32_t x0 = pick(-8, width + 2), y0 = pick(-3, height + 1);
        const int32_t x1 = pick(x0 - 1, width + 8), y1 = pick(y0 - 1, height + 3);
        const uint8_t color = uint8_t(XorShift32(rng));

        Bytes want = win.Snapshot();
        // The rectangle moves from pane to window coordinates, then is cut to the pane and the
        // window. A rectangle from 0 to 5 in a pane from -3 to 7 on an 8-wide window gives left =
        // max(-3, -3, 0) = 0 and right = min(2, 7, 7) = 2.
        const int32_t left = std::max({x0 + pane.x0, pane.x0, 0}),
                      right = std::min({x1 + pane.x0, pane.x1, width - 1});
        const int32_t top = std::max({y0 + pane.y0, pane.y0, 0}),
                      bottom = std::min({y1 + pane.y0, pane.y1, height - 1});
        int32_t result = 0;
        // Pane and window are intersected first, without the rectangle, because an empty clip
        // takes precedence when the rectangle is empty too.
        if (std::max(pane.x0, 0) > std::min(pane.x1, width - 1) ||
            std::max(pane.y0, 0) > std::min(pane.y1, height - 1)) {
            result = RAS_EMPTY_CLIP;
        } else if (right < left || bottom < top) {
            result = RAS_EMPTY_RECTANGLE;
        } else {
            for (int32_t y = top; y <= bottom; y++) {
                for (int32_t x = left; x <= right; x++) {
                    // Neither difference is negative inside the loops, so the parity test holds.
                    // With left = 2 and bottom = 3, (2, 3) gives 0 and (3, 2) gives 2, both
                    // coloured, while (3, 3) gives 1 and keeps its value.
                    if ((x - left + bottom - y) % 2 == 0) {
                        want[size_t(y * width + x)] = color;
                    }
                }
            }
        }
        const int32_t got = RAS_rectangle_hash(&pane, x0, y0, x1, y1, color);
        const bool same = got == result && win.Snapshot() == want;
        EXPECT_TRUE(same) << width << " x " << height << " window, pane (" << pane.x0 << ", "
                          << pane.y0 << ")-(" << pane.x1 << ", " << pane.y1 << "), rectangle ("
                          << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << "): result " << got
                          << ", expected " << result;
        // Adds one for a failed trial; the loop condition ends the test at five, so that one fault
        // does not flood the log.
        failures += !same;
    }
}

} // namespace
