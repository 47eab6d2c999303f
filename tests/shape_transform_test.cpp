// Shape transform: the identity path, exact quarter turns and mirrors, the
// doubled row, a reused image, results, the drawing against a per-pixel
// reference of its steps, and a property run over random angles, scales and
// positions that nothing is read outside the image or written outside the
// clip rectangle.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr uint8_t kTransparent = 0;
// What the target windows are filled with; no shape holds this colour.
constexpr uint8_t kUntouched = 0xEE;

// A shape cut from a w x h picture of colours 1 to 255 (255 included, so
// that its not being drawn shows) with transparent runs, hot spot (hx, hy)
// relative to the picture's top-left corner, whose first and last rows and
// columns each hold a visible pixel so that the shape's box is the picture.
struct TestShape {
    int32_t w, h, hx, hy;
    Bytes pixels;
    std::unique_ptr<uint8_t[]> table;

    TestShape(int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, uint32_t seed)
        : w(width), h(height), hx(hot_x), hy(hot_y), pixels(size_t(width) * size_t(height)) {
        uint32_t rng = seed;
        for (uint8_t &p : pixels) {
            const uint32_t r = XorShift32(rng);
            p = r % 5 == 0 ? kTransparent : uint8_t(1 + (r >> 8) % 255);
            p = p == kUntouched ? kUntouched - 1 : p;
        }
        for (int32_t x = 0; x < w; x++) {
            pixels[size_t(x)] = pixels[size_t(h - 1) * size_t(w) + size_t(x)] =
                uint8_t(1 + x % 200);
        }
        TestWindow pic(w, h);
        std::memcpy(pic.pixels.get(), pixels.data(), pixels.size());
        table = HeapCopy(
            ShapeTable({ScanShape(pic.Pane(0, 0, w - 1, h - 1), kTransparent, hx, hy)}, {{0, -1}}));
    }
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    // An image buffer of exactly W x H bytes.
    std::unique_ptr<uint8_t[]> Buffer() const {
        return std::make_unique<uint8_t[]>(size_t(w) * size_t(h));
    }
};

TEST(ShapeTransform, IdentityIsThePlainOrTranslatedDrawAndLeavesTheBuffer) {
    const TestShape s(9, 7, 4, 3, 0x1D3A71u);
    uint8_t xlat[256];
    for (int i = 0; i < 256; i++) {
        xlat[i] = uint8_t(i * 7 + 3);
    }
    RAS_shape_lookaside(xlat);
    struct Place {
        int32_t x, y;
    };
    // Inside, clipped on each side, and wholly outside (RAS_OUTSIDE).
    static const Place places[] = {{10, 8}, {1, 8}, {18, 2}, {10, -1}, {10, 15}, {-20, 5}};
    for (const int32_t flags : {0, RAS_TRANSFORM_TRANSLATE}) {
        for (const Place &p : places) {
            SCOPED_TRACE("flags " + std::to_string(flags) + " at " + std::to_string(p.x) + "," +
                         std::to_string(p.y));
            TestWindow got(24, 16, 0x77), want(24, 16, 0x77);
            const RAS_PANE got_pane = got.Pane(0, 0, 20, 13), want_pane = want.Pane(0, 0, 20, 13);
            auto buffer = s.Buffer();
            std::memset(buffer.get(), 0x5C, size_t(s.w) * size_t(s.h));
            const int32_t r = RAS_shape_transform(&got_pane, s.table.get(), 0, p.x, p.y,
                                                  buffer.get(), 0, 0x10000, 0x10000, flags);
            const int32_t expected =
                flags ? RAS_shape_translate_draw(&want_pane, s.table.get(), 0, p.x, p.y)
                      : RAS_shape_draw(&want_pane, s.table.get(), 0, p.x, p.y);
            EXPECT_EQ(r, expected);
            EXPECT_EQ(got.Snapshot(), want.Snapshot());
            EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + size_t(s.w) * size_t(s.h),
                                    [](uint8_t b) { return b == 0x5C; }));
        }
    }
    // An empty shape gives the plain draw's result.
    const auto empty = HeapCopy(ShapeTable({ShapeRecord(0, 0, -1, -1)}, {{0, -1}}));
    TestWindow win(8, 8);
    const RAS_PANE pane = win.Whole();
    EXPECT_EQ(RAS_shape_transform(&pane, empty.get(), 0, 2, 2, nullptr, 0, 0x10000, 0x10000, 0),
              RAS_EMPTY_SHAPE);
}

// Turns and mirrors that move every pixel exactly: the pixel at offset
// (dx, dy) from the hot spot lands at offset to(dx, dy).
struct ExactCase {
    const char *name;
    int32_t angle;
    RAS_FIXED x_scale, y_scale;
    std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> to;
};

TEST(ShapeTransform, QuarterTurnsFullTurnAndMirrorsMoveEveryPixelExactly) {
    const ExactCase cases[] = {
        {"full turn", 3600, 0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{dx, dy};
         }},
        {"quarter turn", 900, 0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{-dy, dx};
         }},
        {"half turn", 1800, 0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{-dx, -dy};
         }},
        {"three quarters", 2700, 0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{dy, -dx};
         }},
        {"minus a quarter", -900, 0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{dy, -dx};
         }},
        {"mirror x", 0, -0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{-dx, dy};
         }},
        {"mirror y", 0, 0x10000, -0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{dx, -dy};
         }},
        {"mirror x, quarter turn", 900, -0x10000, 0x10000,
         [](int32_t dx, int32_t dy) {
             return std::pair{-dy, -dx};
         }},
    };
    const TestShape s(13, 6, 5, 2, 0xC0FFEEu);
    const int32_t x = 20, y = 19;
    for (const ExactCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow got(40, 40, kUntouched);
        Bytes want = got.Snapshot();
        for (int32_t py = 0; py < s.h; py++) {
            for (int32_t px = 0; px < s.w; px++) {
                const uint8_t v = s.at(px, py);
                if (v != kTransparent && v != 255) {
                    const auto [tx, ty] = c.to(px - s.hx, py - s.hy);
                    want[size_t(y + ty) * 40 + size_t(x + tx)] = v;
                }
            }
        }
        const RAS_PANE pane = got.Whole();
        auto buffer = s.Buffer();
        EXPECT_EQ(RAS_shape_transform(&pane, s.table.get(), 0, x, y, buffer.get(), c.angle,
                                      c.x_scale, c.y_scale, 0),
                  0);
        EXPECT_EQ(got.Snapshot(), want);
    }
    // The quarter turn lands the image's top-right corner, (w - 1 - hx, -hy)
    // from the hot spot, at (hy, w - 1 - hx).
    TestWindow win(40, 40, kUntouched);
    const RAS_PANE pane = win.Whole();
    auto buffer = s.Buffer();
    RAS_shape_transform(&pane, s.table.get(), 0, x, y, buffer.get(), 900, 0x10000, 0x10000, 0);
    EXPECT_EQ(win.at(x + s.hy, y + s.w - 1 - s.hx), s.at(s.w - 1, 0));
}

TEST(ShapeTransform, DoubleWidthDrawsEachInnerPixelTwice) {
    // Rows c0 .. c4, hot spot on the top-left pixel: the corners are the
    // centres of the corner pixels, so 5 pixels become 9.
    TestWindow pic(5, 3);
    const uint8_t c[5] = {11, 22, 33, 44, 55};
    for (int32_t y = 0; y < 3; y++) {
        std::memcpy(&pic.at(0, y), c, 5);
    }
    const auto table =
        HeapCopy(ShapeTable({ScanShape(pic.Pane(0, 0, 4, 2), kTransparent, 0, 0)}, {{0, -1}}));
    TestWindow win(16, 6);
    const RAS_PANE pane = win.Whole();
    auto buffer = std::make_unique<uint8_t[]>(15);
    ASSERT_EQ(
        RAS_shape_transform(&pane, table.get(), 0, 3, 1, buffer.get(), 0, 0x20000, 0x10000, 0), 0);
    const Bytes row = {0, 0, 0, 11, 22, 22, 33, 33, 44, 44, 55, 55, 0, 0, 0, 0};
    for (int32_t y = 0; y < 6; y++) {
        const Bytes got(&win.at(0, y), &win.at(0, y) + 16);
        EXPECT_EQ(got, y >= 1 && y <= 3 ? row : Bytes(16, 0)) << "row " << y;
    }
}

TEST(ShapeTransform, ReusedImageAndTranslatedColours) {
    const TestShape s(10, 8, 3, 3, 0x51DEu);
    const size_t size = size_t(s.w) * size_t(s.h);
    auto draw = [&](uint8_t *buffer, int32_t angle, int32_t flags) {
        TestWindow win(36, 30, kUntouched);
        const RAS_PANE pane = win.Pane(2, 1, 33, 27);
        EXPECT_EQ(RAS_shape_transform(&pane, s.table.get(), 0, 15, 13, buffer, angle, 0x16000,
                                      0xE000, flags),
                  0);
        return win.Snapshot();
    };
    // An image left by one call serves another angle as a fresh one would.
    auto kept = s.Buffer();
    draw(kept.get(), 300, 0);
    const Bytes image(kept.get(), kept.get() + size);
    for (const int32_t angle : {0, 450, 1234, -3001}) {
        auto fresh = s.Buffer();
        EXPECT_EQ(draw(kept.get(), angle, RAS_TRANSFORM_IMAGE_READY), draw(fresh.get(), angle, 0));
    }
    EXPECT_EQ(Bytes(kept.get(), kept.get() + size), image);

    // Whatever the buffer holds is the image: all 9 fills the turned
    // rectangle, a full turn at scale 1 exactly the shape's box.
    std::memset(kept.get(), 9, size);
    TestWindow win(30, 30, kUntouched);
    const RAS_PANE pane = win.Whole();
    RAS_shape_transform(&pane, s.table.get(), 0, 12, 12, kept.get(), 3600, 0x10000, 0x10000,
                        RAS_TRANSFORM_IMAGE_READY);
    for (int32_t y = 0; y < 30; y++) {
        for (int32_t x = 0; x < 30; x++) {
            const bool in_box =
                x >= 12 - s.hx && x < 12 - s.hx + s.w && y >= 12 - s.hy && y < 12 - s.hy + s.h;
            ASSERT_EQ(win.at(x, y), in_box ? 9 : kUntouched) << x << "," << y;
        }
    }

    // Translated: the image holds the table's colours, and one of 255 is not
    // drawn.
    uint8_t xlat[256];
    for (int i = 0; i < 256; i++) {
        xlat[i] = uint8_t(255 - i);
    }
    RAS_shape_lookaside(xlat);
    TestWindow tw(30, 30, kUntouched);
    const RAS_PANE tpane = tw.Whole();
    auto buffer = s.Buffer();
    ASSERT_EQ(RAS_shape_transform(&tpane, s.table.get(), 0, 12, 12, buffer.get(), 3600, 0x10000,
                                  0x10000, RAS_TRANSFORM_TRANSLATE),
              0);
    for (int32_t y = 0; y < s.h; y++) {
        for (int32_t x = 0; x < s.w; x++) {
            const uint8_t v = s.at(x, y);
            const uint8_t want = v == kTransparent || xlat[v] == 255 ? kUntouched : xlat[v];
            ASSERT_EQ(tw.at(12 - s.hx + x, 12 - s.hy + y), want) << x << "," << y;
        }
    }
}

TEST(ShapeTransform, Results) {
    const TestShape s(6, 5, 2, 2, 0xABCDu);
    const size_t size = size_t(s.w) * size_t(s.h);
    TestWindow win(20, 20, kUntouched);
    TestWindow none(0, 5);
    struct Case {
        const char *name;
        RAS_PANE pane;
        int32_t x, y, angle;
        RAS_FIXED x_scale, y_scale;
        int32_t result;
    };
    const Case cases[] = {
        {"drawn", win.Whole(), 10, 10, 450, 0x18000, 0x18000, 0},
        {"no pixels", none.Whole(), 2, 2, 450, 0x10000, 0x10000, RAS_NO_PIXELS},
        {"empty clip", win.Pane(25, 0, 30, 19), 2, 2, 450, 0x10000, 0x10000, RAS_EMPTY_CLIP},
        {"wholly left", win.Whole(), -10, 10, 300, 0x10000, 0x10000, RAS_OUTSIDE},
        {"wholly below", win.Whole(), 10, 40, 300, 0x10000, 0x10000, RAS_OUTSIDE},
        {"no height", win.Whole(), 10, 10, 0, 0x10000, 0, RAS_OUTSIDE},
        {"scale 0", win.Whole(), 10, 10, 450, 0, 0, RAS_OUTSIDE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = win.Snapshot();
        auto buffer = s.Buffer();
        std::memset(buffer.get(), 0x5C, size);
        EXPECT_EQ(RAS_shape_transform(&c.pane, s.table.get(), 0, c.x, c.y, buffer.get(), c.angle,
                                      c.x_scale, c.y_scale, 0),
                  c.result);
        if (c.result != 0) {
            EXPECT_EQ(win.Snapshot(), before);
        }
        // The image is drawn before the pane is looked at.
        for (int32_t y = 0; y < s.h; y++) {
            for (int32_t x = 0; x < s.w; x++) {
                const uint8_t v = s.at(x, y);
                ASSERT_EQ(buffer[size_t(y) * size_t(s.w) + size_t(x)], v == kTransparent ? 255 : v);
            }
        }
    }
}

// The transform's drawing computed as the steps say, in 32-bit values, for
// transforms small enough that no difference leaves 16 bits: corners from
// RAS_point_transform, each sample's position computed on its own from its
// span's start and step, and each pixel tested against the clip rectangle
// and the image on its own. Returns false for a polygon whose rounded
// corners fold it so that a chain meets an upward edge before its first
// row, for which the steps do not say what to draw.
struct RefChain {
    int32_t x, u, v, dx, du, dv, rows, end, dir;
};

bool ReferenceTransform(TestWindow *win, const RAS_PANE &pane, const TestShape &s,
                        const uint8_t *image, int32_t x, int32_t y, int32_t angle, RAS_FIXED xs,
                        RAS_FIXED ys) {
    const int32_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
    const int32_t right = std::min(pane.x1, win->window.x_max);
    const int32_t bottom = std::min(pane.y1, win->window.y_max);
    const int32_t cx = s.hx, cy = s.hy;
    const RAS_POINT centre{cx, cy};
    struct C {
        int32_t x, y, u, v;
    } k[4] = {{0, 0, 0, 0}, {0, 0, s.w - 1, 0}, {0, 0, s.w - 1, s.h - 1}, {0, 0, 0, s.h - 1}};
    int all = 0xF, t = 0, max_y = INT32_MIN;
    for (int i = 0; i < 4; i++) {
        RAS_POINT p{k[i].u, k[i].v};
        RAS_point_transform(&p, &p, &centre, angle, xs, ys);
        k[i].x = p.x + x - cx + pane.x0;
        k[i].y = p.y + y - cy + pane.y0;
        all &=
            (k[i].x < left) | (k[i].x > right) << 1 | (k[i].y < top) << 2 | (k[i].y > bottom) << 3;
        if (k[i].y <= k[t].y) {
            t = i;
        }
        max_y = std::max(max_y, k[i].y);
    }
    if (all || k[t].y == max_y) {
        return true;
    }
    auto start = [&](RefChain &c, int from) {
        const int to = (from + c.dir) & 3;
        const int32_t dy = std::max(k[to].y - k[from].y, 1);
        c = RefChain{k[from].x * 65536 + 0x8000,
                     k[from].u * 65536 + 0x8000,
                     k[from].v * 65536 + 0x8000,
                     int32_t(int16_t(k[to].x - k[from].x)) * 65536 / dy,
                     int32_t(int16_t(k[to].u - k[from].u)) * 65536 / dy,
                     int32_t(int16_t(k[to].v - k[from].v)) * 65536 / dy,
                     dy,
                     to,
                     c.dir};
    };
    const int32_t first = std::max(k[t].y, top);
    RefChain chains[2];
    chains[0].dir = -1;
    chains[1].dir = 1;
    for (RefChain &c : chains) {
        int from = t;
        for (int i = 0;; i++) {
            const int to = (from + c.dir) & 3;
            const int32_t dy = k[to].y - k[from].y;
            if (dy < 0 || i == 3) {
                return false;
            }
            if (dy > 0 && !(k[from].y < top && k[to].y <= top)) {
                break;
            }
            from = to;
        }
        start(c, from);
        if (first > k[from].y) {
            const int32_t skip = first - k[from].y;
            c.x += skip * c.dx;
            c.u += skip * c.du;
            c.v += skip * c.dv;
            c.rows -= skip;
        }
    }
    const int32_t last = std::min(bottom, max_y);
    for (int32_t row = first; row <= last; row++) {
        const RefChain &a = chains[0].x < chains[1].x ? chains[0] : chains[1];
        const RefChain &b = chains[0].x < chains[1].x ? chains[1] : chains[0];
        int32_t xa = a.x >> 16, xb = b.x >> 16;
        if (xa <= right && xb >= left) {
            const int32_t n = xb - xa;
            const int32_t du = n > 0 ? (b.u - a.u) / n : 0, dv = n > 0 ? (b.v - a.v) / n : 0;
            int32_t u = a.u, v = a.v;
            if (xa < left) {
                u += (left - xa) * du;
                v += (left - xa) * dv;
                xa = left;
            }
            xb = std::min(xb, right);
            for (int32_t i = 0; i <= xb - xa; i++) {
                const int32_t iu = (u + i * du) >> 16, iv = (v + i * dv) >> 16;
                if (iu >= 0 && iu < s.w && iv >= 0 && iv < s.h && image[iv * s.w + iu] != 255) {
                    win->at(xa + i, row) = image[iv * s.w + iu];
                }
            }
        }
        for (RefChain &c : chains) {
            if (--c.rows > 0) {
                c.x += c.dx;
                c.u += c.du;
                c.v += c.dv;
            } else {
                start(c, c.end);
            }
        }
    }
    return true;
}

TEST(ShapeTransform, SamplesAsTheStepsComputeThem) {
    uint32_t rng = 0x0DDBA11u;
    auto below = [&](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    int compared = 0;
    for (int iter = 0; iter < 1500; iter++) {
        const int32_t w = 1 + below(30), h = 1 + below(30);
        const TestShape s(w, h, below(uint32_t(w)), below(uint32_t(h)), XorShift32(rng));
        auto scale = [&] {
            const RAS_FIXED m = 0x4000 + below(0x40000);
            return below(4) == 0 ? -m : m;
        };
        const RAS_FIXED xs = scale(), ys = scale();
        const int32_t angle = below(7200) - 3600;
        TestWindow got(70, 50, kUntouched), want(70, 50, kUntouched);
        const int32_t x0 = below(12) - 4, y0 = below(10) - 4;
        const int32_t x1 = 50 + below(30), y1 = 35 + below(20);
        const RAS_PANE got_pane = got.Pane(x0, y0, x1, y1), want_pane = want.Pane(x0, y0, x1, y1);
        const int32_t x = below(90) - 15, y = below(70) - 15;
        SCOPED_TRACE("shape " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                     std::to_string(x) + "," + std::to_string(y) + " angle " +
                     std::to_string(angle) + " scales " + std::to_string(xs) + "," +
                     std::to_string(ys));
        auto buffer = s.Buffer();
        RAS_shape_transform(&got_pane, s.table.get(), 0, x, y, buffer.get(), angle, xs, ys, 0);
        if (ReferenceTransform(&want, want_pane, s, buffer.get(), x, y, angle, xs, ys)) {
            compared++;
            ASSERT_EQ(got.Snapshot(), want.Snapshot());
        }
    }
    EXPECT_GT(compared, 1400);
}

// Random angles, scales (0.1 to 8 either way, 0, and the extremes) and
// positions (near the pane, and far beyond): nothing outside the clip
// rectangle changes, every written pixel is one of the shape's colours other
// than 255, and the image is read only inside its exact-size heap block.
TEST(ShapeTransform, NeverStraysOutsideTheClipOrTheImage) {
    uint32_t rng = 0x7F4A7C15;
    auto below = [&](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    auto scale = [&]() -> RAS_FIXED {
        switch (below(12)) {
        case 0:
            return 0;
        case 1:
            return below(2) ? INT32_MAX : INT32_MIN;
        case 2:
            return RAS_FIXED(below(0x100000)) - 0x80000;
        default: {
            const RAS_FIXED m = 6554 + below(0x80000 - 6554);
            return below(3) == 0 ? -m : m;
        }
        }
    };
    auto position = [&](int32_t lo, int32_t hi) {
        switch (below(20)) {
        case 0:
            return INT32_MIN + below(100);
        case 1:
            return INT32_MAX - below(100);
        case 2:
            return int32_t(XorShift32(rng));
        default:
            return lo + below(uint32_t(hi - lo + 1));
        }
    };
    int drawn = 0, changed = 0;
    for (int iter = 0; iter < 3000; iter++) {
        const int32_t w = 1 + below(below(4) == 0 ? 80 : 24),
                      h = 1 + below(below(4) == 0 ? 80 : 24);
        const TestShape s(w, h, below(uint32_t(w + 6)) - 3, below(uint32_t(h + 6)) - 3,
                          XorShift32(rng));
        std::set<uint8_t> colours(s.pixels.begin(), s.pixels.end());
        colours.erase(255);
        colours.erase(kTransparent);

        // A 64 x 48 window; the pane leaves a guard band inside it, or
        // reaches past the window's edges.
        TestWindow win(64, 48, kUntouched);
        const RAS_PANE pane =
            below(3) ? win.Pane(4 + below(8), 3 + below(8), 50 + below(10), 36 + below(8))
                     : win.Pane(-5 - below(9), -4 - below(9), 64 + below(9), 48 + below(9));
        const int32_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
        const int32_t right = std::min(pane.x1, 63), bottom = std::min(pane.y1, 47);
        const int32_t x = position(-30, 90), y = position(-30, 80);
        const int32_t angle = below(8) == 0 ? int32_t(XorShift32(rng)) : below(9000) - 3600;
        const RAS_FIXED xs = scale(), ys = scale();
        const int32_t flags = below(4) == 0 ? RAS_TRANSFORM_TRANSLATE : 0;
        SCOPED_TRACE("shape " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                     std::to_string(x) + "," + std::to_string(y) + " angle " +
                     std::to_string(angle) + " scales " + std::to_string(xs) + "," +
                     std::to_string(ys));
        auto buffer = s.Buffer();
        if (flags) {
            uint8_t xlat[256];
            for (int i = 0; i < 256; i++) {
                xlat[i] = uint8_t(i);
            }
            RAS_shape_lookaside(xlat);
        }
        const int32_t r =
            RAS_shape_transform(&pane, s.table.get(), 0, x, y, buffer.get(), angle, xs, ys, flags);
        ASSERT_TRUE(r == 0 || r == RAS_OUTSIDE) << r;
        drawn += r == 0;
        for (int32_t py = 0; py < 48; py++) {
            for (int32_t px = 0; px < 64; px++) {
                const uint8_t v = win.at(px, py);
                if (v == kUntouched) {
                    continue;
                }
                changed++;
                ASSERT_EQ(r, 0);
                ASSERT_TRUE(px >= left && px <= right && py >= top && py <= bottom)
                    << px << "," << py;
                ASSERT_TRUE(colours.count(v)) << int(v);
            }
        }
    }
    // The run reaches drawn and rejected polygons alike.
    EXPECT_GT(drawn, 1000) << drawn;
    EXPECT_GT(changed, 100000) << changed;
}

} // namespace
