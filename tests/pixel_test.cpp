// Tests of the pixel operations, the pane wipe and the colour scan: the pane
// conventions (pane-relative coordinates, the clip rectangle, the shared
// results) and the order in which the colour scan lists colours.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

namespace {

// The starting value of pixel (x, y) of a numbered window, i being
// y * width + x: distinct for every address.
uint8_t Initial(int32_t i) {
    return uint8_t(i * 7 + 3);
}

// Gives every pixel of the window its starting value.
void Number(TestWindow &win) {
    for (int32_t i = 0; i < win.width * win.height; i++) {
        win.pixels[size_t(i)] = Initial(i);
    }
}

TEST(Pixel, PaneRelativePointsAndClipRectangle) {
    // 8 x 4 window. Pane A reaches left of the window and below it: its clip
    // rectangle is columns 0 to 5, rows 1 to 3. Pane B reaches above and
    // right of the window: clip columns 3 to 7, rows 0 to 2. Pane C starts
    // so far left that a 32-bit sum of pane corner and point would wrap.
    TestWindow win(8, 4);
    Number(win);
    const RAS_PANE a = win.Pane(-2, 1, 5, 9);
    const RAS_PANE b = win.Pane(3, -1, 20, 2);
    const RAS_PANE c = win.Pane(INT32_MIN, 0, 5, 3);
    struct Case {
        const char *name;
        const RAS_PANE *pane;
        int32_t x, y;
        int32_t wx, wy; // window point, or -1 when the result is -3
    } cases[] = {
        {"A inside", &a, 3, 0, 1, 1},
        {"A clip top-left corner", &a, 2, 0, 0, 1},
        {"A clip bottom-right corner", &a, 7, 2, 5, 3},
        {"A window column -1", &a, 1, 0, -1, -1},
        {"A right of pane, inside window", &a, 8, 1, -1, -1},
        {"A window row 0, above pane", &a, 2, -1, -1, -1},
        {"A window row 4, below window", &a, 2, 3, -1, -1},
        {"B inside", &b, 0, 1, 3, 0},
        {"B clip bottom-right corner", &b, 4, 3, 7, 2},
        {"B left of pane, inside window", &b, -1, 1, -1, -1},
        {"B window column 8", &b, 5, 1, -1, -1},
        {"B window row -1", &b, 0, 0, -1, -1},
        {"B below pane, inside window", &b, 0, 4, -1, -1},
        {"B far away", &b, INT32_MAX, INT32_MIN, -1, -1},
        {"C point at -2^32 + 0", &c, INT32_MIN, 0, -1, -1},
        {"C point at window column -1", &c, INT32_MAX, 0, -1, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes before = win.Snapshot();
        if (k.wx < 0) {
            EXPECT_EQ(RAS_pixel_read(k.pane, k.x, k.y), RAS_OUTSIDE);
            EXPECT_EQ(RAS_pixel_write(k.pane, k.x, k.y, 0x55), RAS_OUTSIDE);
            EXPECT_EQ(win.Snapshot(), before);
            continue;
        }
        const uint8_t old = win.at(k.wx, k.wy);
        EXPECT_EQ(RAS_pixel_read(k.pane, k.x, k.y), old);
        // Only the low 8 bits of the colour are stored.
        EXPECT_EQ(RAS_pixel_write(k.pane, k.x, k.y, 0x1FF), old);
        EXPECT_EQ(RAS_pixel_read(k.pane, k.x, k.y), 255);
        EXPECT_EQ(RAS_pixel_write(k.pane, k.x, k.y, int32_t(0xABCDEF00u | old)), 255);
        EXPECT_EQ(win.Snapshot(), before) << "a pixel other than the point changed";
    }
}

TEST(Pixel, WindowWithoutPixelsAndEmptyClip) {
    TestWindow win(8, 4);
    Number(win);
    uint8_t guard = 0x5A;
    RAS_WINDOW no_columns{&guard, -1, 3, nullptr, nullptr};
    RAS_WINDOW no_rows{&guard, 7, -1, nullptr, nullptr};
    struct Case {
        const char *name;
        RAS_PANE pane;
        int32_t result;
    } cases[] = {
        {"x_max -1", {&no_columns, 0, 0, 7, 3}, RAS_NO_PIXELS},
        {"y_max -1", {&no_rows, 0, 0, 7, 3}, RAS_NO_PIXELS},
        {"pane left of window", win.Pane(-5, 0, -1, 3), RAS_EMPTY_CLIP},
        {"pane right of window", win.Pane(8, 0, 12, 3), RAS_EMPTY_CLIP},
        {"pane above window", win.Pane(0, -4, 7, -1), RAS_EMPTY_CLIP},
        {"pane below window", win.Pane(0, 4, 7, 6), RAS_EMPTY_CLIP},
        {"x1 left of x0", win.Pane(4, 0, 3, 3), RAS_EMPTY_CLIP},
        {"y1 above y0", win.Pane(0, 2, 7, 1), RAS_EMPTY_CLIP},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes before = win.Snapshot();
        // The point (0, 0) would lie inside the window for every pane here.
        EXPECT_EQ(RAS_pixel_read(&k.pane, 0, 0), k.result);
        EXPECT_EQ(RAS_pixel_write(&k.pane, 0, 0, 1), k.result);
        EXPECT_EQ(RAS_pane_wipe(&k.pane, 1), k.result);
        EXPECT_EQ(win.Snapshot(), before);
        EXPECT_EQ(guard, 0x5A);
    }
}

TEST(PaneWipe, FillsExactlyTheClipRectangle) {
    struct Case {
        const char *name;
        int32_t width, height;
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {"reaching left and below", 8, 4, -2, 1, 5, 9},
        {"inside", 8, 4, 2, 1, 4, 2},
        {"one pixel", 8, 4, 7, 3, 7, 3},
        {"whole window", 8, 4, 0, 0, 7, 3},
        {"all columns, some rows", 13, 7, -3, 2, 20, 4},
        {"all columns but the first", 8, 4, 1, 1, 12, 2},
        {"wide rows, odd start", 301, 5, 3, -1, 290, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow win(k.width, k.height);
        Number(win);
        const RAS_PANE pane = win.Pane(k.x0, k.y0, k.x1, k.y1);
        EXPECT_EQ(RAS_pane_wipe(&pane, 0x3C1), 0);
        for (int32_t y = 0; y < k.height; y++) {
            for (int32_t x = 0; x < k.width; x++) {
                const bool inside = x >= k.x0 && x <= k.x1 && y >= k.y0 && y <= k.y1;
                const uint8_t want = inside ? 0xC1 : Initial(y * k.width + x);
                ASSERT_EQ(win.at(x, y), want) << "at " << x << "," << y;
            }
        }
    }
}

// Fills a window with rows of colours given top to bottom.
void Fill(TestWindow &win, std::initializer_list<uint8_t> pixels) {
    std::copy(pixels.begin(), pixels.end(), win.pixels.get());
}

TEST(WindowOfTwoToThe31Rows, WipeColourScanAndShapeScan) {
    // One column of 2^31 rows: the wipe of the whole window is 2^31 rows
    // high, and the last row of the colour scan and of the shape encoder is
    // INT32_MAX; neither may be taken as a signed 32-bit sum. The shape of
    // the last three rows is that of the same rows in a small window.
    if (sizeof(void *) < 8) {
        GTEST_SKIP() << "a window of 2 GiB is larger than any object where pointers are 32 bits";
    }
    HugeWindow tall(1, int64_t(INT32_MAX) + 1);
    if (!tall.ok) {
        GTEST_SKIP() << "the host cannot map a window of 2 GiB";
    }
    const RAS_PANE whole = tall.Pane(0, 0, 0, INT32_MAX);
    EXPECT_EQ(RAS_pane_wipe(&whole, 0x109), 0);
    EXPECT_EQ(tall.at(0, 0), 9);
    EXPECT_EQ(tall.at(0, INT32_MAX), 9);

    TestWindow small(1, 3);
    const uint8_t column[3] = {5, 0, 7};
    for (int32_t i = 0; i < 3; i++) {
        tall.at(0, INT32_MAX - 2 + i) = column[i];
        small.at(0, i) = column[i];
    }
    const RAS_PANE bottom = tall.Pane(0, INT32_MAX - 2, 0, INT32_MAX);
    int32_t list[256];
    ASSERT_EQ(RAS_color_scan(&bottom, list), 3);
    EXPECT_EQ(std::vector<int32_t>(list, list + 3), (std::vector<int32_t>{5, 0, 7}));

    const RAS_PANE three = small.Whole();
    const int32_t size = RAS_shape_scan(&three, 0, 0, 1, nullptr);
    ASSERT_EQ(RAS_shape_scan(&bottom, 0, 0, 1, nullptr), size);
    Bytes want(static_cast<size_t>(size)), got(static_cast<size_t>(size));
    RAS_shape_scan(&three, 0, 0, 1, want.data());
    EXPECT_EQ(RAS_shape_scan(&bottom, 0, 0, 1, got.data()), size);
    EXPECT_EQ(got, want);
}

TEST(ColorScan, ListsColoursRowByRowFromTheRight) {
    TestWindow win(4, 3);
    Fill(win, {1, 2, 3, 4, 5, 1, 2, 6, 7, 7, 7, 7});
    struct Case {
        const char *name;
        RAS_PANE pane;
        std::vector<int32_t> colours;
    } cases[] = {
        {"whole window", win.Pane(0, 0, 3, 2), {4, 3, 2, 1, 6, 5, 7}},
        {"inner rectangle", win.Pane(1, 1, 2, 2), {2, 1, 7}},
        {"one pixel", win.Pane(3, 1, 3, 1), {6}},
        {"one colour", win.Pane(0, 2, 3, 2), {7}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        int32_t list[257];
        std::fill(std::begin(list), std::end(list), -7);
        const int32_t n = int32_t(k.colours.size());
        EXPECT_EQ(RAS_color_scan(&k.pane, list), n);
        EXPECT_EQ(std::vector<int32_t>(list, list + n), k.colours);
        EXPECT_TRUE(std::all_of(list + n, std::end(list), [](int32_t v) { return v == -7; }));
        EXPECT_EQ(RAS_color_scan(&k.pane, nullptr), n);
    }
}

TEST(ColorScan, AllColoursAndFreshFlagsOnEveryCall) {
    // A 16 x 17 window holding every colour in a scrambled order, with the
    // last row repeating colours already met.
    TestWindow win(16, 17);
    std::vector<int32_t> order(256);
    std::iota(order.begin(), order.end(), 0);
    uint32_t rng = 0xC0105CA1;
    for (size_t i = 255; i > 0; i--) {
        std::swap(order[i], order[XorShift32(rng) % (i + 1)]);
    }
    for (int32_t i = 0; i < 256; i++) {
        win.pixels[size_t(i)] = uint8_t(order[size_t(i)]);
    }
    for (int32_t x = 0; x < 16; x++) {
        win.at(x, 16) = uint8_t(x * 13);
    }
    // Expected: each row of 16 read from its right end.
    std::vector<int32_t> want;
    for (int32_t y = 0; y < 16; y++) {
        for (int32_t x = 15; x >= 0; x--) {
            want.push_back(order[size_t(y * 16 + x)]);
        }
    }
    const RAS_PANE all = win.Pane(0, 0, 15, 16);
    int32_t list[256];
    ASSERT_EQ(RAS_color_scan(&all, list), 256);
    EXPECT_EQ(std::vector<int32_t>(list, list + 256), want);
    EXPECT_EQ(RAS_color_scan(&all, nullptr), 256);

    // A later scan does not see the colours of the earlier one.
    const RAS_PANE last_row = win.Pane(4, 16, 4, 16);
    ASSERT_EQ(RAS_color_scan(&last_row, list), 1);
    EXPECT_EQ(list[0], 52);
}

} // namespace
