// Tests of shape drawing and the shape table queries.
//
// The drawing tests cut shapes out of random pictures with the encoder and
// draw them back through all kinds of panes, comparing every pixel of the
// destination window with a naive reference that works from the source
// picture pixel by pixel. A fault in the encoder or in any of the drawer's
// clipping paths shows up as a wrong, missing or extra pixel.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The visible pixels of a source pane, as the encoder should see them: their
// colours and positions relative to the hot spot, and the box around them.
struct Visible {
    struct Pixel {
        int64_t x, y;
        uint8_t c;
    };
    std::vector<Pixel> pixels;
    int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
};

Visible VisiblePixels(const RAS_PANE &pane, int32_t transparent, int32_t hot_x, int32_t hot_y) {
    Visible v;
    const RAS_WINDOW &w = *pane.window;
    const int64_t hx = int64_t(hot_x) + pane.x0, hy = int64_t(hot_y) + pane.y0;
    for (int64_t y = std::max(pane.y0, 0); y <= std::min(pane.y1, w.y_max); y++) {
        for (int64_t x = std::max(pane.x0, 0); x <= std::min(pane.x1, w.x_max); x++) {
            const uint8_t c = w.buffer[y * (int64_t(w.x_max) + 1) + x];
            if (c == uint8_t(transparent)) {
                continue;
            }
            v.pixels.push_back({x - hx, y - hy, c});
            v.min_x = std::min(v.min_x, x - hx);
            v.max_x = std::max(v.max_x, x - hx);
            v.min_y = std::min(v.min_y, y - hy);
            v.max_y = std::max(v.max_y, y - hy);
        }
    }
    return v;
}

// What drawing the shape of v with its hot spot at pane-relative (x, y)
// must give: the result, and the window's pixels afterwards. With a
// translation table every pixel is written as its entry for the colour.
int32_t ReferenceDraw(const Visible &v, const RAS_PANE &pane, int32_t x, int32_t y, Bytes &window,
                      const uint8_t *translation = nullptr) {
    const RAS_WINDOW &w = *pane.window;
    Clip clip;
    if (const int32_t r = ClipOf(pane, &clip); r != 0) {
        return r;
    }
    if (v.pixels.empty()) {
        return RAS_EMPTY_SHAPE;
    }
    const int64_t hx = int64_t(x) + pane.x0, hy = int64_t(y) + pane.y0;
    if (v.max_x + hx < clip.left || v.min_x + hx > clip.right || v.max_y + hy < clip.top ||
        v.min_y + hy > clip.bottom) {
        return RAS_OUTSIDE;
    }
    for (const Visible::Pixel &p : v.pixels) {
        const int64_t wx = p.x + hx, wy = p.y + hy;
        if (clip.Holds(wx, wy)) {
            window[size_t(wy * (int64_t(w.x_max) + 1) + wx)] = translation ? translation[p.c] : p.c;
        }
    }
    return 0;
}

// Where two window snapshots first differ, for a failure message.
std::string FirstDifference(const Bytes &got, const Bytes &want, int32_t width) {
    size_t i = 0;
    while (got[i] == want[i]) {
        i++;
    }
    return "first wrong pixel at window " + std::to_string(i % size_t(width)) + "," +
           std::to_string(i / size_t(width)) + " is " + std::to_string(got[i]) + ", want " +
           std::to_string(want[i]);
}

// Draws entry n of table and compares result and window with the reference.
// Then draws it translated over the same window: through the identity table
// it must give what RAS_shape_draw gave, through any other table the same
// pixels each translated. The tables take turns from call to call. Returns
// the result.
int32_t ExpectDrawMatches(const Visible &v, TestWindow &dest, const RAS_PANE &pane,
                          const uint8_t *table, int32_t n, int32_t x, int32_t y) {
    const Bytes before = dest.Snapshot();
    Bytes want = before;
    const int32_t expected = ReferenceDraw(v, pane, x, y, want);
    const int32_t r = RAS_shape_draw(&pane, table, n, x, y);
    EXPECT_EQ(r, expected) << "at " << x << "," << y;
    const Bytes drawn = dest.Snapshot();
    if (drawn != want) {
        ADD_FAILURE() << "drawn at " << x << "," << y << ": "
                      << FirstDifference(drawn, want, dest.width);
    }

    static uint32_t turn = 0;
    uint8_t translation[256];
    const uint32_t kind = turn++ % 3;
    for (int i = 0; i < 256; i++) {
        translation[i] = kind == 0 ? uint8_t(i) : kind == 1 ? uint8_t(255 - i) : uint8_t(i * i / 7);
    }
    RAS_shape_lookaside(translation);
    std::memcpy(dest.pixels.get(), before.data(), before.size());
    Bytes want_translated = before;
    ReferenceDraw(v, pane, x, y, want_translated, translation);
    EXPECT_EQ(RAS_shape_translate_draw(&pane, table, n, x, y), expected) << "translated";
    const Bytes got = dest.Snapshot();
    const Bytes &target = kind == 0 ? drawn : want_translated;
    if (got != target) {
        ADD_FAILURE() << "drawn translated (table " << kind << ") at " << x << "," << y << ": "
                      << FirstDifference(got, target, dest.width);
    }
    return r;
}

// Rows made of segments whose lengths sit around the packet limits: runs
// and literals of more than 127 pixels, skips of more than 255.
class RowMaker {
  public:
    RowMaker(uint32_t &rng, uint8_t t) : rng_(rng), t_(t) {}

    uint32_t Below(uint32_t n) { return XorShift32(rng_) % n; }

    uint8_t Visible() {
        for (;;) {
            // A small alphabet makes pairs and triples common.
            uint8_t c = Below(4) == 0 ? uint8_t(XorShift32(rng_)) : uint8_t(t_ + 1 + Below(3));
            if (c != t_) {
                return c;
            }
        }
    }

    void Row(uint8_t *row, int32_t width) {
        static const int32_t runs[] = {1, 2, 3, 4, 126, 127, 128, 129, 254, 255, 256, 300};
        static const int32_t skips[] = {1, 2, 3, 127, 254, 255, 256, 257, 300, 511, 512, 600};
        static const int32_t literals[] = {1, 2, 3, 5, 126, 127, 128, 129, 254, 255, 300};
        int32_t x = 0;
        if (Below(8) == 0) {
            // Noise: transparent and visible pixels mixed at random.
            for (; x < width; x++) {
                row[x] = Below(3) == 0 ? t_ : Visible();
            }
            return;
        }
        while (x < width) {
            const uint32_t kind = Below(3);
            int32_t n = kind == 0   ? skips[Below(std::size(skips))]
                        : kind == 1 ? runs[Below(std::size(runs))]
                                    : literals[Below(std::size(literals))];
            n = std::min(n, width - x);
            if (kind == 2) {
                for (int32_t i = 0; i < n; i++, x++) {
                    uint8_t c = Visible();
                    while (x > 0 && c == row[x - 1]) {
                        c = Visible();
                    }
                    row[x] = c;
                }
            } else {
                std::memset(row + x, kind == 0 ? t_ : Visible(), size_t(n));
                x += n;
            }
        }
    }

  private:
    uint32_t &rng_;
    uint8_t t_;
};

// Where a box of length n lands relative to a clip range [lo, hi]: inside,
// across the low edge, across the high edge, across both, or wholly below
// or above the range. Returns the box's first coordinate.
int64_t PlaceBox(uint32_t &rng, int64_t n, int64_t lo, int64_t hi) {
    auto between = [&](int64_t a, int64_t b) {
        return a + int64_t(XorShift32(rng) % uint32_t(b - a + 1));
    };
    for (int attempt = 0; attempt < 8; attempt++) {
        int64_t a, b;
        switch (XorShift32(rng) % 6) {
        case 0: // inside
            a = lo, b = hi - n + 1;
            break;
        case 1: // across the low edge only
            a = lo - n + 1, b = std::min(lo - 1, hi - n + 1);
            break;
        case 2: // across the high edge only
            a = std::max(lo, hi - n + 2), b = hi;
            break;
        case 3: // across both
            a = hi - n + 2, b = lo - 1;
            break;
        case 4: // wholly below
            return lo - n - between(0, 300);
        default: // wholly above
            return hi + 1 + between(0, 300);
        }
        if (a <= b) {
            return between(a, b);
        }
    }
    return between(lo - n - 2, hi + 2);
}

TEST(ShapeDraw, DrawsExactlyTheVisiblePixelsInsideTheClip) {
    uint32_t rng = 0xD7A3C0DE;
    auto below = [&](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    auto between = [&](int64_t a, int64_t b) {
        return a + int64_t(XorShift32(rng) % uint32_t(b - a + 1));
    };
    static const int32_t src_widths[] = {1, 2, 3, 5, 17, 130, 260, 300, 520, 700};
    static const int32_t dest_widths[] = {1, 2, 3, 8, 40, 150, 300, 600};
    // Tallies that show the generator reaches every result and every
    // combination of clipped sides (left, right, top, bottom) for drawn shapes.
    int results[5] = {};
    int sides[16] = {};

    // Entry 0 is a decoy, so that drawing entry 1 shows that n is honoured.
    TestWindow decoy_pic(3, 3, 0xEE);
    const Bytes decoy = ScanShape(decoy_pic.Pane(0, 0, 2, 2), 0, 1, 1);

    for (int iter = 0; iter < 4000; iter++) {
        // The source picture and the rectangle cut out of it.
        const uint8_t t = uint8_t(XorShift32(rng));
        const int32_t transparent = below(2) ? int32_t(uint32_t(t) | (XorShift32(rng) << 8)) : t;
        const int32_t sw = src_widths[below(std::size(src_widths))] + below(3);
        const int32_t sh = 1 + below(8);
        TestWindow src(sw, sh);
        RowMaker rows(rng, t);
        for (int32_t y = 0; y < sh; y++) {
            rows.Row(&src.at(0, y), sw);
        }
        if (below(30) == 0) {
            std::memset(src.pixels.get(), t, src.size()); // empty shape
        }
        RAS_PANE src_pane = src.Pane(0, 0, sw - 1, sh - 1);
        if (below(2)) {
            src_pane = src.Pane(between(-3, sw / 2), between(-3, sh / 2), between(sw / 2, sw + 3),
                                between(sh / 2, sh + 3));
        }
        const int32_t hot_x =
            below(10) == 0 ? int32_t(between(-1000000, 1000000)) : int32_t(between(-sw, 2 * sw));
        const int32_t hot_y = int32_t(between(-sh - 3, 2 * sh + 3));
        const Bytes shape = ScanShape(src_pane, transparent, hot_x, hot_y);
        ASSERT_FALSE(shape.empty());
        const Visible v = VisiblePixels(src_pane, transparent, hot_x, hot_y);
        const auto table = HeapCopy(ShapeTable({decoy, shape}, {{0, -1}, {1, -1}}));

        // The destination window; before each draw it is filled with noise
        // in which the transparent colour is common.
        const int32_t dw =
            below(40) == 0 ? 0 : dest_widths[below(std::size(dest_widths))] + below(2);
        const int32_t dh = below(40) == 0 ? 0 : 1 + below(10);
        TestWindow dest(dw, dh);
        const int32_t dx = std::max(dw, 1), dy = std::max(dh, 1);
        RAS_PANE pane;
        switch (below(6)) {
        case 0: // the whole window
            pane = dest.Pane(0, 0, dw - 1, dh - 1);
            break;
        case 1: // smaller than the window
            pane = dest.Pane(between(0, dx / 2), between(0, dy / 2), between(dx / 2, dx - 1),
                             between(dy / 2, dy - 1));
            break;
        case 2: // beyond the window on every side
            pane =
                dest.Pane(-between(1, 50), -between(1, 5), dx + between(0, 50), dy + between(0, 5));
            break;
        case 3: // offset beyond the window across one corner
            pane = dest.Pane(between(-dx, dx - 1), between(-dy, dy - 1), dx + between(0, dx),
                             dy + between(0, dy));
            if (below(2)) {
                pane = dest.Pane(-between(1, dx), -between(1, dy), between(0, dx - 1),
                                 between(0, dy - 1));
            }
            break;
        case 4: // wholly outside the window
            pane = below(2) ? dest.Pane(dx, 0, dx + 10, dy - 1) : dest.Pane(0, -8, dx - 1, -1);
            break;
        default: // right edge left of the left edge
            pane = dest.Pane(2, 0, 1, dy - 1);
            break;
        }
        const Clip clip = ClipOf(pane);

        for (int place = 0; place < 6; place++) {
            int64_t x = between(-20, 20), y = between(-5, 5);
            if (!v.pixels.empty() && clip.left <= clip.right && clip.top <= clip.bottom) {
                // Put the box where the placement wants it, in window
                // coordinates, and turn that into the hot spot's position.
                const int64_t bl = PlaceBox(rng, v.max_x - v.min_x + 1, clip.left, clip.right);
                const int64_t bt = PlaceBox(rng, v.max_y - v.min_y + 1, clip.top, clip.bottom);
                x = bl - v.min_x - pane.x0;
                y = bt - v.min_y - pane.y0;
            }
            if (below(50) == 0) {
                x = below(2) ? INT32_MIN : INT32_MAX;
            }
            x = std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
            y = std::clamp<int64_t>(y, INT32_MIN, INT32_MAX);
            for (size_t i = 0; i < dest.size(); i++) {
                dest.pixels[i] = below(3) == 0 ? t : uint8_t(XorShift32(rng));
            }
            SCOPED_TRACE(testing::Message()
                         << "iteration " << iter << ", window " << dw << "x" << dh << ", pane "
                         << pane.x0 << "," << pane.y0 << "-" << pane.x1 << "," << pane.y1);
            const int32_t r =
                ExpectDrawMatches(v, dest, pane, table.get(), 1, int32_t(x), int32_t(y));
            if (HasFailure()) {
                return;
            }
            results[-std::clamp(r, -4, 0)]++;
            if (r == 0) {
                const int64_t hx = x + pane.x0, hy = y + pane.y0;
                sides[(v.min_x + hx < clip.left) | (v.max_x + hx > clip.right) << 1 |
                      (v.min_y + hy < clip.top) << 2 | (v.max_y + hy > clip.bottom) << 3]++;
            }
        }
    }
    for (int i = 0; i < 5; i++) {
        EXPECT_GT(results[i], 0) << "result " << -i << " never seen";
    }
    for (int i = 0; i < 16; i++) {
        EXPECT_GT(sides[i], 0) << "clipped sides " << i << " never seen";
    }
}

TEST(ShapeDraw, LongPacketsCutAtEveryColumn) {
    // Two rows with runs and literals longer than 127 pixels and skips
    // longer than 255, and a third whose pixels all lie at the left end.
    // Every column of the box in turn becomes the clip's left edge, its
    // right edge, and both ends of a narrow clip.
    const uint8_t t = 0;
    const int32_t w = 1700;
    TestWindow src(w, 3);
    int32_t x = 0;
    auto run = [&](int32_t y, int32_t n, uint8_t c) {
        std::memset(&src.at(x, y), c, size_t(n));
        x += n;
    };
    auto literal = [&](int32_t y, int32_t n) {
        for (int32_t i = 0; i < n; i++) {
            src.at(x++, y) = uint8_t(1 + i % 5);
        }
    };
    run(0, 300, 9), run(0, 600, t), literal(0, 300), run(0, 256, t), run(0, 130, 4),
        literal(0, 114);
    x = 0;
    literal(1, 129), run(1, 256, t), run(1, 255, 7), run(1, 1, t), literal(1, 255), run(1, 511, t),
        run(1, 128, 3), run(1, 165, t);
    x = 0;
    literal(2, 3);
    const RAS_PANE src_pane = src.Pane(0, 0, w - 1, 2);
    const Bytes shape = ScanShape(src_pane, t, 0, 0);
    const Visible v = VisiblePixels(src_pane, t, 0, 0);
    ASSERT_EQ(v.max_x - v.min_x + 1, w);
    const auto table = HeapCopy(ShapeTable({shape}, {{0, -1}}));

    // The window holds the transparent colour and colours the shape does
    // not use, so that every missing or extra write shows.
    TestWindow dest(w, 3);
    uint32_t rng = 0xC011;
    auto draw = [&](const RAS_PANE &pane, int32_t x, int32_t y) {
        for (size_t i = 0; i < dest.size(); i++) {
            dest.pixels[i] = uint8_t(XorShift32(rng) % 2 ? 0xF0 + i % 16 : t);
        }
        ExpectDrawMatches(v, dest, pane, table.get(), 0, x, y);
    };
    for (int32_t c = 0; c < w; c++) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        draw(dest.Pane(c, 0, w - 1, 2), -c, 0);
        draw(dest.Pane(0, 0, c, 2), 0, 0);
        draw(dest.Pane(c, 0, c + 2, 1), -c, -1);
        // The same cuts with the shape moved rather than the pane.
        draw(dest.Pane(0, 0, w - 1, 2), -c, 0);
        draw(dest.Pane(0, 0, w - 1, 2), c, 1);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(ShapeDraw, ResultsOfHandMadeShapes) {
    // Row 0: a run of 5; row 1: a skip of 3 and a literal of 2. The hot spot
    // is the box's top-left corner. Entry 1 is an empty shape.
    const Bytes shape = ShapeRecord(0, 0, 4, 1, {10, 6, 0, 1, 3, 5, 8, 9, 0});
    const Bytes empty = ShapeRecord(INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX);
    const auto table = HeapCopy(ShapeTable({shape, empty}, {{0, -1}, {1, -1}}));
    TestWindow dest(10, 4);
    uint8_t guard = 0;
    RAS_WINDOW no_pixels{&guard, -1, 5, nullptr, nullptr};
    struct Case {
        const char *name;
        RAS_PANE pane;
        int32_t n, x, y;
        int32_t result;
        const char *rows; // the window afterwards, '.' for untouched
    } cases[] = {
        {"inside", dest.Pane(0, 0, 9, 3), 0, 1, 1, 0,
         ".........."
         ".66666...."
         "....89...."
         ".........."},
        {"run across the left edge by 2", dest.Pane(2, 0, 9, 3), 0, -2, 0, 0,
         "..666....."
         "...89....."
         ".........."
         ".........."},
        {"literal across the right edge", dest.Pane(-4, 2, 6, 5), 0, 7, 0, 0,
         ".........."
         ".........."
         "...6666..."
         "......8..."},
        {"cut by the pane, not the window", dest.Pane(3, 1, 6, 2), 0, 0, 0, 0,
         ".........."
         "...6666..."
         "......8..."
         ".........."},
        {"surrounds the clip", dest.Pane(2, 1, 3, 1), 0, -2, 0, 0,
         ".........."
         "..66......"
         ".........."
         ".........."},
        {"top row above the clip", dest.Pane(0, 0, 9, 3), 0, 5, -1, 0,
         "........89"
         ".........."
         ".........."
         ".........."},
        {"wholly left", dest.Pane(0, 0, 9, 3), 0, -5, 0, RAS_OUTSIDE, nullptr},
        {"wholly right", dest.Pane(0, 0, 9, 3), 0, 10, 0, RAS_OUTSIDE, nullptr},
        {"wholly above", dest.Pane(0, 0, 9, 3), 0, 0, -2, RAS_OUTSIDE, nullptr},
        {"wholly below", dest.Pane(0, 0, 9, 3), 0, 0, 4, RAS_OUTSIDE, nullptr},
        {"right of a small pane", dest.Pane(3, 1, 6, 2), 0, 4, 0, RAS_OUTSIDE, nullptr},
        {"far away", dest.Pane(-5, -5, 9, 3), 0, INT32_MAX, INT32_MIN, RAS_OUTSIDE, nullptr},
        {"empty shape", dest.Pane(0, 0, 9, 3), 1, 0, 0, RAS_EMPTY_SHAPE, nullptr},
        {"empty clip before empty shape", dest.Pane(0, 4, 9, 9), 1, 0, 0, RAS_EMPTY_CLIP, nullptr},
        {"no pixels before empty clip", {&no_pixels, 0, 20, 9, 3}, 0, 0, 0, RAS_NO_PIXELS, nullptr},
    };
    // Each case is drawn plain, then translated through a table that adds 1
    // to every colour, the window's 0xAA and the transparent 0 included: the
    // same pixels must change, each one colour higher.
    uint8_t plus_one[256];
    for (int i = 0; i < 256; i++) {
        plus_one[i] = uint8_t(i + 1);
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        for (int translated = 0; translated < 2; translated++) {
            std::memset(dest.pixels.get(), 0xAA, dest.size());
            if (translated) {
                RAS_shape_lookaside(plus_one);
                EXPECT_EQ(RAS_shape_translate_draw(&k.pane, table.get(), k.n, k.x, k.y), k.result);
            } else {
                EXPECT_EQ(RAS_shape_draw(&k.pane, table.get(), k.n, k.x, k.y), k.result);
            }
            Bytes want(dest.size(), 0xAA);
            for (size_t i = 0; k.rows && i < want.size(); i++) {
                if (k.rows[i] != '.') {
                    want[i] = uint8_t(k.rows[i] - '0' + translated);
                }
            }
            EXPECT_EQ(dest.Snapshot(), want) << (translated ? "translated" : "plain");
            EXPECT_EQ(guard, 0);
        }
    }
}

TEST(ShapeQuery, HeaderFieldsAndPackedValues) {
    // Entry 1 holds the shape of interest; entry 0 differs in every field.
    const Bytes a = ShapeRecord(1, 1, 1, 1, {3, 7, 0}, 0x11112222, 0x33334444);
    const Bytes b = ShapeRecord(-3, -2, 5, 1, {0, 0, 0, 0}, 0x000E0008, 0xFFFB0003);
    const Bytes table = ShapeTable({a, b}, {{0, -1}, {1, -1}});
    EXPECT_EQ(RAS_shape_count(table.data()), 2u);
    EXPECT_EQ(RAS_shape_bounds(table.data(), 1), 0x000E0008u);
    EXPECT_EQ(RAS_shape_origin(table.data(), 1), 0xFFFB0003u);
    EXPECT_EQ(RAS_shape_bounds(table.data(), 0), 0x11112222u);
    EXPECT_EQ(RAS_shape_resolution(table.data(), 1), 9u << 16 | 4u);
    EXPECT_EQ(RAS_shape_resolution(table.data(), 0), 1u << 16 | 1u);
    const uint32_t minxy = RAS_shape_minxy(table.data(), 1);
    EXPECT_EQ(int16_t(minxy >> 16), -3);
    EXPECT_EQ(int16_t(minxy & 0xFFFF), -2);
    EXPECT_EQ(minxy, 0xFFFDFFFEu);
    EXPECT_EQ(RAS_shape_minxy(table.data(), 0), 0x00010001u);

    // Halves are reduced to 16 bits without spilling into each other.
    const Bytes wide = ShapeRecord(-70000, 0, 70000, 65536);
    const Bytes wide_table = ShapeTable({wide}, {{0, -1}});
    EXPECT_EQ(RAS_shape_resolution(wide_table.data(), 0), uint32_t(140001) << 16 | 1u);
    EXPECT_EQ(RAS_shape_minxy(wide_table.data(), 0), uint32_t(-70000) << 16);
}

TEST(ShapeQuery, ListsFirstEntriesOfEachShapeAndColourRecord) {
    const Bytes a = ShapeRecord(0, 0, 0, 0, {3, 1, 0});
    const Bytes b = ShapeRecord(0, 0, 0, 0, {3, 2, 0});
    const Bytes c = ShapeRecord(0, 0, 0, 0, {3, 3, 0});
    const Bytes r1 = ColourRecord({1, 10, 11, 12});
    const Bytes r2 = ColourRecord({2, 20, 21, 22});
    // Blocks: 0 A, 1 B, 2 C, 3 R1, 4 R2.
    const Bytes table = ShapeTable({a, b, c, r1, r2}, {{0, 3}, {1, 3}, {0, -1}, {2, 4}, {1, 4}});
    int32_t list[6];
    std::fill(std::begin(list), std::end(list), -9);
    EXPECT_EQ(RAS_shape_list(table.data(), nullptr), 3);
    EXPECT_EQ(RAS_shape_list(table.data(), list), 3);
    EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t>{0, 1, 3, -9}));
    std::fill(std::begin(list), std::end(list), -9);
    EXPECT_EQ(RAS_shape_palette_list(table.data(), nullptr), 3);
    EXPECT_EQ(RAS_shape_palette_list(table.data(), list), 3);
    EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t>{0, 2, 3, -9}));

    // No record at all still counts as one value; no entries give nothing.
    const Bytes plain = ShapeTable({a, b}, {{0, -1}, {1, -1}, {0, -1}});
    EXPECT_EQ(RAS_shape_palette_list(plain.data(), list), 1);
    EXPECT_EQ(list[0], 0);
    const Bytes none = ShapeTable({}, {});
    std::fill(std::begin(list), std::end(list), -9);
    EXPECT_EQ(RAS_shape_count(none.data()), 0u);
    EXPECT_EQ(RAS_shape_list(none.data(), list), 0);
    EXPECT_EQ(RAS_shape_palette_list(none.data(), list), 0);
    EXPECT_EQ(list[0], -9);
}

TEST(ShapeQuery, ColourRecords) {
    const Bytes shape = ShapeRecord(0, 0, 0, 0, {3, 1, 0});
    const Bytes r1 = ColourRecord({5, 1, 2, 3, 255, 63, 62, 61, 0, 7, 8, 9});
    const Bytes r2 = ColourRecord({9, 40, 41, 42});
    // Entries 0 and 2 share R1; entry 1 has no record; entry 3 has R2.
    Bytes table = ShapeTable({shape, r1, r2}, {{0, 1}, {0, -1}, {0, 1}, {0, 2}});

    // Counts and items; a null array only counts and writes nothing.
    uint8_t items[16];
    std::fill(std::begin(items), std::end(items), 0xCC);
    EXPECT_EQ(RAS_shape_colors(table.data(), 1, items), 0);
    EXPECT_EQ(RAS_shape_colors(table.data(), 0, nullptr), 3);
    EXPECT_EQ(Bytes(std::begin(items), std::end(items)), Bytes(16, 0xCC));
    EXPECT_EQ(RAS_shape_colors(table.data(), 2, items), 3);
    EXPECT_EQ(Bytes(items, items + 13), Bytes({5, 1, 2, 3, 255, 63, 62, 61, 0, 7, 8, 9, 0xCC}));

    // The palette receives the named entries only.
    Bytes palette(768, 0xAA);
    RAS_shape_palette(table.data(), 1, palette.data());
    EXPECT_EQ(palette, Bytes(768, 0xAA)) << "entry without a record";
    RAS_shape_palette(table.data(), 0, palette.data());
    Bytes want(768, 0xAA);
    std::memcpy(&want[15], "\x01\x02\x03", 3);
    std::memcpy(&want[765], "\x3F\x3E\x3D", 3);
    std::memcpy(&want[0], "\x07\x08\x09", 3);
    EXPECT_EQ(palette, want);

    // Setting through entry 2 changes what entry 0 sees, not entry 3; the
    // count stays. A null array or an entry without a record change nothing.
    const Bytes before = table;
    EXPECT_EQ(RAS_shape_set_colors(table.data(), 2, nullptr), 3);
    EXPECT_EQ(RAS_shape_set_colors(table.data(), 1, items), 0);
    EXPECT_EQ(table, before);
    const uint8_t changed[12] = {6, 30, 31, 32, 200, 1, 1, 1, 4, 0, 0, 0};
    EXPECT_EQ(RAS_shape_set_colors(table.data(), 2, changed), 3);
    EXPECT_EQ(RAS_shape_colors(table.data(), 0, items), 3);
    EXPECT_EQ(Bytes(items, items + 12), Bytes(changed, changed + 12));
    EXPECT_EQ(RAS_shape_colors(table.data(), 3, items), 1);
    EXPECT_EQ(Bytes(items, items + 4), Bytes({9, 40, 41, 42}));
    std::fill(palette.begin(), palette.end(), 0xAA);
    RAS_shape_palette(table.data(), 0, palette.data());
    EXPECT_EQ(Bytes(palette.begin() + 18, palette.begin() + 21), Bytes({30, 31, 32}));
    EXPECT_EQ(palette[15], 0xAA) << "colour 5 is no longer named";
    // Only the record's items changed.
    for (size_t i = 0; i < table.size(); i++) {
        if (table[i] != before[i]) {
            const size_t items_at = 8 + 8 * 4 + shape.size() + 4;
            EXPECT_GE(i, items_at);
            EXPECT_LT(i, items_at + 12);
        }
    }
}

} // namespace
