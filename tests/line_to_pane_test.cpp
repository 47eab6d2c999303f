// Tests of the row transfer: where the bytes land, what is cut away and
// what the call returns.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 8, kHeight = 4;
constexpr uint8_t kBlank = 0xEE;

// A source byte's value is its index plus 1, so the window shows which
// source bytes were copied.
Bytes Source(int32_t count) {
    Bytes s;
    for (int32_t i = 0; i < count; i++) {
        s.push_back(uint8_t(i + 1));
    }
    return s;
}

TEST(LineToPane, ClipsAndReports) {
    // Window 8 x 4. A result of kAddress means the window address of the
    // first byte written (window column first_x of the target row); any
    // other result is the value returned with nothing written.
    constexpr intptr_t kAddress = INTPTR_MAX;
    struct Case {
        const char *name;
        int32_t x0, y0, x1, y1;
        int32_t y, count;
        intptr_t result;
        int32_t first_x, first_source, written; // where the copy lands
    } cases[] = {
        {"whole row", 0, 0, 7, 3, 2, 8, kAddress, 0, 0, 8},
        {"shorter than the row", 0, 0, 7, 3, 0, 3, kAddress, 0, 0, 3},
        {"x0 negative skips source bytes", -3, 0, 7, 3, 1, 8, kAddress, 0, 3, 5},
        {"right cut at the pane", 2, 0, 5, 3, 0, 10, kAddress, 2, 0, 4},
        {"right cut at the window", 6, 0, 12, 3, 3, 5, kAddress, 6, 0, 2},
        {"cut on both sides", -2, 0, 3, 3, 1, 10, kAddress, 0, 2, 4},
        {"cut on both sides by the window", -10, 0, 9, 3, 0, 30, kAddress, 0, 10, 8},
        {"pane inside the window", 2, 1, 4, 2, 1, 8, kAddress, 2, 0, 3},
        {"pane reaching above", 0, -2, 7, 3, 3, 4, kAddress, 0, 0, 4},
        {"count 0", 0, 0, 7, 3, 2, 0, kAddress, 0, 0, 0},
        // Nothing written: the values the cuts leave.
        {"count 0 with x0 negative", -3, 0, 7, 3, 0, 0, -3, 0, 0, 0},
        {"all bytes left of the window", -10, 0, 7, 3, 0, 5, -10, 0, 0, 0},
        {"row below the window", 0, 0, 7, 9, 4, 8, -1, 0, 0, 0},
        {"row far below the window", 0, 0, 7, 9, 6, 8, -3, 0, 0, 0},
        {"row below the pane", 0, 0, 7, 1, 2, 8, -1, 0, 0, 0},
        {"row above the pane", 0, 1, 7, 3, -1, 8, -1, 0, 0, 0},
        {"row above the window", 0, -2, 7, 3, 1, 8, -1, 0, 0, 0},
        {"pane right of the window", 9, 0, 12, 3, 0, 4, RAS_EMPTY_CLIP, 0, 0, 0},
        {"pane left of the window", -5, 0, -1, 3, 0, 4, RAS_EMPTY_CLIP, 0, 0, 0},
        {"pane below the window", 0, 4, 7, 6, 0, 4, RAS_EMPTY_CLIP, 0, 0, 0},
        {"pane with x1 left of x0", 5, 0, 4, 3, 0, 4, RAS_EMPTY_CLIP, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Exact-size buffers, so AddressSanitizer sees a stray access.
        TestWindow win(kWidth, kHeight, kBlank);
        const RAS_PANE pane = win.Pane(c.x0, c.y0, c.x1, c.y1);
        Bytes source = Source(c.count);
        auto heap_source = HeapCopy(source);

        intptr_t r = RAS_line_to_pane(&pane, c.y, heap_source.get(), c.count);

        Bytes want(kWidth * kHeight, kBlank);
        if (c.result == kAddress) {
            const int32_t row = c.y + c.y0;
            EXPECT_EQ(r, intptr_t(&win.at(c.first_x, row)));
            for (int32_t i = 0; i < c.written; i++) {
                want[size_t(row * kWidth + c.first_x + i)] = source[size_t(c.first_source + i)];
            }
        } else {
            EXPECT_EQ(r, c.result);
        }
        EXPECT_EQ(win.Snapshot(), want);
    }
}

TEST(LineToPane, WindowWithoutPixels) {
    uint8_t pixel = kBlank;
    const uint8_t source[4] = {1, 2, 3, 4};
    for (auto [x_max, y_max] : {std::pair{-1, 3}, std::pair{7, -1}, std::pair{-1, -1}}) {
        RAS_WINDOW window{&pixel, x_max, y_max, nullptr, nullptr};
        const RAS_PANE pane{&window, 0, 0, 7, 3};
        EXPECT_EQ(RAS_line_to_pane(&pane, 0, source, 4), RAS_NO_PIXELS);
    }
    EXPECT_EQ(pixel, kBlank);
}

TEST(LineToPane, FarCornersDoNotOverflow) {
    // Pane corners and rows at the ends of the 32-bit range: the cuts are
    // computed without wrapping around, so nothing is written and the
    // result is negative at every word size. A distance that fits the
    // result is returned as it is; one beyond it (only where pointers are 32
    // bits wide) is held at INTPTR_MIN.
    TestWindow win(kWidth, kHeight, kBlank);
    const Bytes source = Source(8);
    const auto distance = [](int64_t d) {
        return d < int64_t(INTPTR_MIN) ? INTPTR_MIN : intptr_t(d);
    };
    const struct {
        const char *name;
        int32_t x0, y0, y;
        int64_t result;
    } cases[] = {
        {"far left", INT32_MIN, 0, 0, INT32_MIN},
        {"row INT32_MIN", 0, -5, INT32_MIN, int64_t(INT32_MIN) - 5},
        {"row INT32_MAX", 0, -5, INT32_MAX, 3 - (int64_t(INT32_MAX) - 5)},
        {"row INT32_MIN of a pane at row INT32_MIN", 0, INT32_MIN, INT32_MIN,
         2 * int64_t(INT32_MIN)},
        {"row INT32_MIN + 5 of a pane at row -5", 0, -5, INT32_MIN + 5, INT32_MIN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RAS_PANE pane = win.Pane(c.x0, c.y0, INT32_MAX, 3);
        const intptr_t r = RAS_line_to_pane(&pane, c.y, source.data(), 8);
        EXPECT_LT(r, 0);
        EXPECT_EQ(r, distance(c.result));
    }
    EXPECT_EQ(win.Snapshot(), Bytes(kWidth * kHeight, kBlank));
}

#if INTPTR_MAX == INT32_MAX
TEST(LineToPane, WindowAbove2GB) {
    // A 32-bit process whose window lies above 2 GB: a copy returns its
    // address, negative as a signed value, so that the sign alone no longer
    // tells a copy from a refusal; the refusals themselves stay negative.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void *hint = reinterpret_cast<void *>(uintptr_t(0xC0000000u));
    void *block = mmap(hint, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    if (uintptr_t(block) < 0x80000000u) {
        munmap(block, page);
        GTEST_SKIP() << "the host placed the block below 2 GB in spite of the hint";
    }
    uint8_t *pixels = static_cast<uint8_t *>(block);
    std::fill(pixels, pixels + kWidth * kHeight, kBlank);
    RAS_WINDOW window{pixels, kWidth - 1, kHeight - 1, nullptr, nullptr};
    const RAS_PANE pane{&window, 0, -5, kWidth - 1, kHeight - 1};
    const Bytes source = Source(kWidth);

    const intptr_t copied = RAS_line_to_pane(&pane, 6, source.data(), kWidth);
    EXPECT_LT(copied, 0);
    EXPECT_EQ(copied, intptr_t(pixels + kWidth));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), pixels + kWidth));
    EXPECT_EQ(RAS_line_to_pane(&pane, INT32_MIN, source.data(), kWidth), INTPTR_MIN);
    EXPECT_EQ(RAS_line_to_pane(&pane, 9, source.data(), kWidth), -1);
    munmap(block, page);
}
#endif

} // namespace
