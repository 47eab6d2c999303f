// Tests of the stencil builder: masks of every run shape built and decoded
// back with a plain decoder, the exact bytes of a small stencil, and the
// results for windows without pixels and for stencils too large to address.
#include "raster.h"
#include "stencil_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Builds the mask's stencil, the size asked for first and the stencil then
// written into a heap block of exactly that size; checks that both calls
// give the size and that the decoded stencil copies exactly the mask's
// non-zero pixels, laid out tightly.
void RequireRoundTrip(const TestWindow &mask) {
    const int32_t size = RAS_stencil_build(&mask.window, nullptr);
    ASSERT_GE(size, 5);
    std::unique_ptr<uint8_t[]> stencil(new uint8_t[size_t(size)]);
    ASSERT_EQ(RAS_stencil_build(&mask.window, stencil.get()), size);
    const ReferenceStencil d = DecodeStencil(stencil.get(), size_t(size), mask.width, mask.height);
    ASSERT_TRUE(d.readable);
    EXPECT_TRUE(d.tight);
    for (int32_t y = 0; y < mask.height; y++) {
        for (int32_t x = 0; x < mask.width; x++) {
            ASSERT_EQ(d.copy[size_t(y) * size_t(mask.width) + size_t(x)],
                      mask.at(x, y) != 0 ? 1 : 0)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(StencilBuild, RoundTrips) {
    // Runs of these lengths, copy and leave in turn, make one row of the
    // run-length window; each next row starts with the other kind.
    static const int32_t kLengths[] = {127, 128, 254, 255, 1, 126, 381, 2};
    int32_t runs_width = 0;
    for (int32_t n : kLengths) {
        runs_width += n;
    }
    struct Case {
        const char *name;
        int32_t width, height;
        std::function<uint8_t(int32_t x, int32_t y)> pixel;
    } cases[] = {
        {"all zero", 300, 3, [](int32_t, int32_t) { return uint8_t(0); }},
        {"all non-zero, every value", 256, 4,
         [](int32_t x, int32_t y) { return uint8_t((x + y) % 255 + 1); }},
        {"alternating pixels", 131, 5, [](int32_t x, int32_t y) { return uint8_t((x + y) & 1); }},
        {"one pixel copied", 1, 1, [](int32_t, int32_t) { return uint8_t(9); }},
        {"one pixel left", 1, 1, [](int32_t, int32_t) { return uint8_t(0); }},
        {"one column", 1, 7, [](int32_t, int32_t y) { return uint8_t(y % 3 == 0 ? 0 : 200); }},
        {"a row of exactly 127", 127, 2, [](int32_t, int32_t y) { return uint8_t(y); }},
        {"a row of exactly 128", 128, 2, [](int32_t, int32_t y) { return uint8_t(y); }},
        {"runs of 127, 128, 254, 255 and others", runs_width, 2,
         [](int32_t x, int32_t y) {
             int32_t kind = y;
             for (int32_t n : kLengths) {
                 if (x < n) {
                     break;
                 }
                 x -= n;
                 kind++;
             }
             return uint8_t(kind % 2 ? 0x80 : 0);
         }},
        // Non-zero bytes across an 8-byte word's edge, with and without a
        // zero byte above the first one, so that the word-wise spans stop at
        // the right byte.
        {"zero bytes inside words", 40, 16,
         [](int32_t x, int32_t y) {
             return uint8_t(x == y || x == y + 1 + (y % 3) || x == 39 - y ? 0 : 0x01);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow mask(c.width, c.height);
        for (int32_t y = 0; y < c.height; y++) {
            for (int32_t x = 0; x < c.width; x++) {
                mask.at(x, y) = c.pixel(x, y);
            }
        }
        RequireRoundTrip(mask);
    }
}

TEST(StencilBuild, RandomScreenMask) {
    // Even rows change kind almost every pixel, odd rows in runs of 1 to
    // 400 pixels, with random non-zero values.
    TestWindow mask(1024, 768);
    uint32_t seed = 0x9E3779B9u;
    for (int32_t y = 0; y < mask.height; y++) {
        bool copy = false;
        int32_t left = 0;
        for (int32_t x = 0; x < mask.width; x++) {
            const uint32_t r = XorShift32(seed);
            if (y % 2 == 0) {
                copy = r % 3 != 0;
            } else if (left-- == 0) {
                copy = !copy;
                left = int32_t(r % 400);
            }
            mask.at(x, y) = copy ? uint8_t(r >> 24 | 1) : 0;
        }
    }
    RequireRoundTrip(mask);
}

TEST(StencilBuild, ExactBytes) {
    // Row 0: 10 copied, 5 left, 285 copied; row 1: 300 copied. The mask's
    // own stencil and shadow fields are not followed.
    TestWindow mask(300, 2, 0x41);
    for (int32_t x = 10; x < 15; x++) {
        mask.at(x, 0) = 0;
    }
    uint8_t unrelated = 0;
    mask.window.stencil = &unrelated + 1;
    mask.window.shadow = &unrelated + 1;
    const Bytes want = {8,    0,    0,    0,    13,   0, 0, 0, // directory
                        0x8A, 0x05, 0xFF, 0xFF, 0x9F, // 10 copy, 5 leave, 127 + 127 + 31 copy
                        0xFF, 0xFF, 0xAE};            // 127 + 127 + 46 copy
    ASSERT_EQ(RAS_stencil_build(&mask.window, nullptr), int32_t(want.size()));
    Bytes got(want.size() + 4, 0xEE);
    ASSERT_EQ(RAS_stencil_build(&mask.window, got.data()), int32_t(want.size()));
    EXPECT_EQ(Bytes(got.begin(), got.begin() + ptrdiff_t(want.size())), want);
    EXPECT_EQ(Bytes(got.begin() + ptrdiff_t(want.size()), got.end()), Bytes(4, 0xEE));
}

TEST(StencilBuild, Results) {
    // A window without pixels, also at the 32-bit extremes; nothing read or
    // written.
    uint8_t pixel = 1;
    Bytes out(16, 0xEE);
    const struct {
        int32_t x_max, y_max;
    } empty[] = {{-1, 0}, {0, -1}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    for (const auto &e : empty) {
        const RAS_WINDOW w{&pixel, e.x_max, e.y_max, nullptr, nullptr};
        EXPECT_EQ(RAS_stencil_build(&w, nullptr), RAS_NO_PIXELS) << e.x_max << " " << e.y_max;
        EXPECT_EQ(RAS_stencil_build(&w, out.data()), RAS_NO_PIXELS) << e.x_max << " " << e.y_max;
    }
    EXPECT_EQ(out, Bytes(16, 0xEE));

    // 2^29 rows of one pixel: the directory alone takes 2 GB. The mask's
    // pages are mapped but never written, so they read as zero without
    // taking memory.
    const size_t rows = size_t(1) << 29;
    void *map = mmap(nullptr, rows, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const RAS_WINDOW tall{static_cast<uint8_t *>(map), 0, int32_t(rows - 1), nullptr, nullptr};
    EXPECT_EQ(RAS_stencil_build(&tall, nullptr), RAS_TOO_LARGE);
    EXPECT_EQ(RAS_stencil_build(&tall, out.data()), RAS_TOO_LARGE);
    munmap(map, rows);
    // Decided from the window's size, no pixel read: the largest window,
    // and 2^28 rows of 508 pixels, whose directory entries and four run
    // bytes a row come to exactly 2^31 bytes.
    const RAS_WINDOW huge[] = {{&pixel, INT32_MAX, INT32_MAX, nullptr, nullptr},
                               {&pixel, 507, (1 << 28) - 1, nullptr, nullptr}};
    for (const RAS_WINDOW &w : huge) {
        EXPECT_EQ(RAS_stencil_build(&w, nullptr), RAS_TOO_LARGE) << w.x_max << " " << w.y_max;
        EXPECT_EQ(RAS_stencil_build(&w, out.data()), RAS_TOO_LARGE) << w.x_max << " " << w.y_max;
    }
    EXPECT_EQ(out, Bytes(16, 0xEE));
}

} // namespace
