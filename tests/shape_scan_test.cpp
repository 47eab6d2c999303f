// Tests of the shape encoder against a plain pixel-by-pixel encoder and a
// decoder that expands the encoded rows back into pixels.
#include "raster.h"
#include "shape_reference.h"
#include "shape_scan_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace {

// The whole shape: clip, header, box search pixel by pixel, rows. Returns
// the error code instead when the encoder must refuse.
std::pair<int32_t, Bytes> ReferenceShape(const RAS_PANE &pane, int32_t transparent, int32_t hot_x,
                                         int32_t hot_y) {
    const RAS_WINDOW &w = *pane.window;
    Clip clip;
    if (const int32_t r = ClipOf(pane, &clip); r != 0) {
        return {r, {}};
    }
    const uint8_t t = uint8_t(transparent);
    auto px = [&](int64_t x, int64_t y) { return w.buffer[y * (int64_t(w.x_max) + 1) + x]; };
    int64_t bl = INT32_MAX, bt = INT32_MAX, br = -INT32_MAX, bb = -INT32_MAX;
    for (int64_t y = clip.top; y <= clip.bottom; y++) {
        for (int64_t x = clip.left; x <= clip.right; x++) {
            if (px(x, y) != t) {
                bl = std::min<int64_t>(bl, x);
                br = std::max<int64_t>(br, x);
                bt = std::min<int64_t>(bt, y);
                bb = std::max<int64_t>(bb, y);
            }
        }
    }
    Bytes out;
    AppendLE32(out, uint32_t((int64_t(pane.x1) - pane.x0) & 0xFFFF) << 16 |
                        uint32_t((int64_t(pane.y1) - pane.y0) & 0xFFFF));
    AppendLE32(out, uint32_t(hot_x & 0xFFFF) << 16 | uint32_t(hot_y & 0xFFFF));
    const int64_t hx = int64_t(hot_x) + pane.x0, hy = int64_t(hot_y) + pane.y0;
    if (bt > bb) {
        AppendLE32(out, uint32_t(INT32_MAX));
        AppendLE32(out, uint32_t(INT32_MAX));
        AppendLE32(out, uint32_t(-INT32_MAX));
        AppendLE32(out, uint32_t(-INT32_MAX));
        return {int32_t(out.size()), out};
    }
    AppendLE32(out, uint32_t(bl - hx));
    AppendLE32(out, uint32_t(bt - hy));
    AppendLE32(out, uint32_t(br - hx));
    AppendLE32(out, uint32_t(bb - hy));
    for (int64_t y = bt; y <= bb; y++) {
        Bytes row;
        for (int64_t x = bl; x <= br; x++) {
            row.push_back(px(x, y));
        }
        ReferenceRow(out, row.data(), int32_t(row.size()), t).Encode();
    }
    return {int32_t(out.size()), out};
}

// Runs the encoder twice, size first, then into a buffer of exactly that
// size (so AddressSanitizer sees any write past it). Returns the result of
// the sizing call and the bytes written; checks that both calls agree.
std::pair<int32_t, Bytes> Encode(const RAS_PANE &pane, int32_t transparent, int32_t hot_x,
                                 int32_t hot_y) {
    int32_t size = RAS_shape_scan(&pane, transparent, hot_x, hot_y, nullptr);
    if (size < 0) {
        return {size, {}};
    }
    Bytes shape(size_t(size), 0xA5);
    EXPECT_EQ(RAS_shape_scan(&pane, transparent, hot_x, hot_y, shape.data()), size);
    return {size, shape};
}

// Expands a shape back into pixels keyed by their position relative to the
// hot spot, checking that its rows fill the shape exactly, stay inside the
// box and store no transparent pixel. Positions wrap around in 32 bits like
// the header fields.
std::map<std::pair<int32_t, int32_t>, uint8_t> Decode(const Bytes &shape, uint8_t t) {
    std::map<std::pair<int32_t, int32_t>, uint8_t> out;
    const uint32_t min_x = GetLE32(shape.data() + 8), min_y = GetLE32(shape.data() + 12);
    if (shape.size() == size_t(RAS_SHAPE_HEADER)) {
        EXPECT_EQ(min_x, 0x7FFFFFFFu);
        EXPECT_EQ(GetLE32(shape.data() + 20), uint32_t(-0x7FFFFFFF));
        return out;
    }
    // The box's size, as the encoder wrote it, wraps around like its fields.
    const uint32_t width = GetLE32(shape.data() + 16) - min_x + 1,
                   height = GetLE32(shape.data() + 20) - min_y + 1;
    const int64_t used = ReferenceShapeRows(
        shape.data(), shape.size(), width, height, [&](int64_t dx, int64_t dy, uint8_t c) {
            EXPECT_NE(c, t) << "transparent colour stored";
            out[{int32_t(min_x + uint32_t(dx)), int32_t(min_y + uint32_t(dy))}] = c;
        });
    EXPECT_EQ(used, int64_t(shape.size())) << "the rows do not fill the shape exactly";
    return out;
}

// Checks that the shape reproduces exactly the visible pixels of the clip
// rectangle, placed relative to the hot spot.
void ExpectReproduces(const Bytes &shape, const RAS_PANE &pane, uint8_t t, int32_t hot_x,
                      int32_t hot_y) {
    auto decoded = Decode(shape, t);
    const RAS_WINDOW &w = *pane.window;
    const int64_t hx = int64_t(hot_x) + pane.x0, hy = int64_t(hot_y) + pane.y0;
    size_t visible = 0;
    for (int32_t y = std::max(pane.y0, 0); y <= std::min(pane.y1, w.y_max); y++) {
        for (int32_t x = std::max(pane.x0, 0); x <= std::min(pane.x1, w.x_max); x++) {
            uint8_t c = w.buffer[int64_t(y) * (w.x_max + 1) + x];
            if (c == t) {
                continue;
            }
            visible++;
            // Positions are compared in 32 bits, as the header stores them.
            auto it = decoded.find({int32_t(uint32_t(x - hx)), int32_t(uint32_t(y - hy))});
            ASSERT_NE(it, decoded.end()) << "pixel " << x << "," << y << " lost";
            ASSERT_EQ(it->second, c) << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(decoded.size(), visible);
}

// The rows of a shape, header dropped.
Bytes Rows(const Bytes &shape) {
    return Bytes(shape.begin() + RAS_SHAPE_HEADER, shape.end());
}

Bytes Repeat(size_t n, uint8_t c) {
    return Bytes(n, c);
}

TEST(ShapeScan, SingleRowExamples) {
    // Each row is the whole box; transparent colour 0.
    struct Case {
        const char *name;
        Bytes row;
        Bytes encoded;
    } cases[] = {
        {"single pixel", {7}, {3, 7, 0}},
        {"pair is a run", {7, 7}, {4, 7, 0}},
        {"pair inside literal", {1, 2, 2, 3}, {9, 1, 2, 2, 3, 0}},
        {"triple at row end", {1, 2, 2, 2}, {3, 1, 6, 2, 0}},
        {"gap of two", {1, 0, 0, 2}, {3, 1, 1, 2, 3, 2, 0}},
        {"run of 200", Repeat(200, 9), {254, 9, 146, 9, 0}},
        {"run of 127", Repeat(127, 9), {254, 9, 0}},
        {"run of 128", Repeat(128, 9), {254, 9, 2, 9, 0}},
        {"run of 254", Repeat(254, 9), {254, 9, 254, 9, 0}},
        {"pair then transparent", {1, 2, 2, 0, 3}, {7, 1, 2, 2, 1, 1, 3, 3, 0}},
        {"triple inside literal", {1, 2, 2, 2, 3}, {3, 1, 6, 2, 3, 3, 0}},
        {"run then literal", {5, 5, 5, 1, 2}, {6, 5, 5, 1, 2, 0}},
        {"run then pair", {5, 5, 1, 1}, {4, 5, 4, 1, 0}},
        {"gap of 255", Cat({{4}, Repeat(255, 0), {6}}), {3, 4, 1, 255, 3, 6, 0}},
        {"gap of 256", Cat({{4}, Repeat(256, 0), {6}}), {3, 4, 1, 255, 1, 1, 3, 6, 0}},
        {"gap of 510", Cat({{4}, Repeat(510, 0), {6}}), {3, 4, 1, 255, 1, 255, 3, 6, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = int32_t(c.row.size());
        TestWindow pic(n, 1);
        std::copy(c.row.begin(), c.row.end(), pic.pixels.get());
        RAS_PANE pane = pic.Pane(0, 0, n - 1, 0);
        auto [size, shape] = Encode(pane, 0, 0, 0);
        ASSERT_EQ(size, int32_t(RAS_SHAPE_HEADER + c.encoded.size()));
        EXPECT_EQ(Rows(shape), c.encoded);
        EXPECT_EQ(GetLE32(shape.data()), uint32_t(n - 1) << 16);
        EXPECT_EQ(GetLE32(shape.data() + 8), 0u);
        EXPECT_EQ(GetLE32(shape.data() + 16), uint32_t(n - 1));
    }
}

TEST(ShapeScan, LiteralsSplitAt127) {
    // 300 pixels with no two neighbours equal: literals of 127, 127 and 46.
    TestWindow pic(300, 1);
    for (int32_t x = 0; x < 300; x++) {
        pic.at(x, 0) = uint8_t(1 + x % 7);
    }
    auto [size, shape] = Encode(pic.Pane(0, 0, 299, 0), 0, 0, 0);
    ASSERT_EQ(size, RAS_SHAPE_HEADER + 3 + 300 + 1);
    Bytes rows = Rows(shape);
    EXPECT_EQ(rows[0], 255);
    EXPECT_EQ(rows[128], 255);
    EXPECT_EQ(rows[256], 2 * 46 + 1);
    EXPECT_EQ(rows.back(), 0);
}

TEST(ShapeScan, LeadingGapOf300) {
    // The first row widens the box to column 0; the second starts with 300
    // transparent pixels, stored as skips of 255 and 45.
    TestWindow pic(301, 3);
    pic.at(0, 0) = 5;
    pic.at(300, 1) = 6;
    auto [size, shape] = Encode(pic.Pane(0, 0, 300, 2), 0, 0, 0);
    ASSERT_GT(size, 0);
    EXPECT_EQ(Rows(shape), (Bytes{3, 5, 0, 1, 255, 1, 45, 3, 6, 0}));
    EXPECT_EQ(GetLE32(shape.data() + 20), 1u) << "the empty last row lies outside the box";
}

TEST(ShapeScan, BoxDropsTransparentBorderAndKeepsEmptyRowsInside) {
    TestWindow pic(8, 6, 3); // transparent colour 3
    pic.at(2, 1) = 9;
    pic.at(5, 4) = 8;
    auto [size, shape] = Encode(pic.Pane(0, 0, 7, 5), 0x7FFFFF03, 1, 1);
    ASSERT_GT(size, 0);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 8)), 1);  // min_x = 2 - 1
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 12)), 0); // min_y = 1 - 1
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 16)), 4);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 20)), 3);
    EXPECT_EQ(Rows(shape), (Bytes{3, 9, 0, 0, 0, 1, 3, 3, 8, 0}));
}

TEST(ShapeScan, NoVisiblePixelGivesEmptyBox) {
    TestWindow pic(5, 4, 0x20);
    for (int32_t hot : {0, 100, -100, INT32_MAX}) {
        auto [size, shape] = Encode(pic.Pane(-1, 1, 9, 3), 0x120, hot, -hot);
        ASSERT_EQ(size, RAS_SHAPE_HEADER);
        EXPECT_EQ(GetLE32(shape.data() + 8), 0x7FFFFFFFu);
        EXPECT_EQ(GetLE32(shape.data() + 12), 0x7FFFFFFFu);
        EXPECT_EQ(GetLE32(shape.data() + 16), uint32_t(-0x7FFFFFFF));
        EXPECT_EQ(GetLE32(shape.data() + 20), uint32_t(-0x7FFFFFFF));
        EXPECT_EQ(GetLE32(shape.data()), 10u << 16 | 2u);
    }
}

TEST(ShapeScan, PaneBeyondWindowKeepsItsOwnCorners) {
    // Window 10 x 6; pane (-2, -1) to (12, 7), hot spot (-5, 3): the hot spot
    // lies at window point (-7, 2).
    TestWindow pic(10, 6);
    pic.at(0, 0) = 4;
    pic.at(9, 5) = 6;
    const RAS_PANE pane = pic.Pane(-2, -1, 12, 7);
    auto [size, shape] = Encode(pane, 0, -5, 3);
    ASSERT_GT(size, 0);
    EXPECT_EQ(GetLE32(shape.data()), 14u << 16 | 8u);
    EXPECT_EQ(GetLE32(shape.data() + 4), 0xFFFB0003u);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 8)), 7);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 12)), -2);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 16)), 16);
    EXPECT_EQ(int32_t(GetLE32(shape.data() + 20)), 3);
    ExpectReproduces(shape, pane, 0, -5, 3);
}

TEST(ShapeScan, ErrorsWriteNothing) {
    TestWindow pic(6, 4, 1);
    TestWindow no_columns(0, 4);
    TestWindow no_rows(6, 0);
    struct Case {
        const char *name;
        RAS_PANE pane;
        int32_t result;
    } cases[] = {
        {"window without columns", no_columns.Pane(0, 0, 5, 3), RAS_NO_PIXELS},
        {"window without rows", no_rows.Pane(0, 0, 5, 3), RAS_NO_PIXELS},
        {"pane right of window", pic.Pane(6, 0, 9, 3), RAS_EMPTY_CLIP},
        {"pane left of window", pic.Pane(-5, 0, -1, 3), RAS_EMPTY_CLIP},
        {"pane above window", pic.Pane(0, -3, 5, -1), RAS_EMPTY_CLIP},
        {"pane below window", pic.Pane(0, 4, 5, 9), RAS_EMPTY_CLIP},
        {"right edge left of left edge", pic.Pane(3, 0, 2, 3), RAS_EMPTY_CLIP},
        {"bottom edge above top edge", pic.Pane(0, 2, 5, 1), RAS_EMPTY_CLIP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(64, 0xA5);
        EXPECT_EQ(RAS_shape_scan(&c.pane, 0, 0, 0, nullptr), c.result);
        EXPECT_EQ(RAS_shape_scan(&c.pane, 0, 0, 0, buffer.data()), c.result);
        EXPECT_EQ(buffer, Bytes(64, 0xA5));
    }
}

// Rows built from segments whose lengths sit at the packet limits.
class RowMaker {
  public:
    RowMaker(uint32_t seed, uint8_t t) : rng_(seed | 1), t_(t) {}

    uint32_t Next() { return XorShift32(rng_); }
    uint32_t Below(uint32_t n) { return Next() % n; }

    uint8_t Visible() {
        for (;;) {
            // A small alphabet makes pairs and triples common.
            uint8_t c = Below(4) == 0 ? uint8_t(Next()) : uint8_t(t_ + 1 + Below(3));
            if (c != t_) {
                return c;
            }
        }
    }

    Bytes Row(int32_t width) {
        static const int32_t run_lengths[] = {1,   2,   3,   4,   126, 127, 128,
                                              129, 253, 254, 255, 256, 257, 381};
        static const int32_t skip_lengths[] = {1, 2, 3, 254, 255, 256, 257, 509, 510, 511, 512};
        static const int32_t literal_lengths[] = {1, 2, 3, 5, 126, 127, 128, 129, 254, 255};
        Bytes row;
        switch (Below(6)) {
        case 0: // transparent only
            return Bytes(size_t(width), t_);
        case 1: // noise over transparent and three colours
            for (int32_t x = 0; x < width; x++) {
                row.push_back(Below(3) == 0 ? t_ : uint8_t(t_ + 1 + Below(3)));
            }
            return row;
        default:
            break;
        }
        while (int32_t(row.size()) < width) {
            switch (Below(4)) {
            case 0:
                row.resize(row.size() + size_t(skip_lengths[Below(std::size(skip_lengths))]), t_);
                break;
            case 1:
                row.resize(row.size() + size_t(run_lengths[Below(std::size(run_lengths))]),
                           Visible());
                break;
            default: {
                // Neighbours differ, with an occasional pair or triple.
                int32_t n = literal_lengths[Below(std::size(literal_lengths))];
                for (int32_t i = 0; i < n; i++) {
                    uint8_t c = Visible();
                    while (!row.empty() && c == row.back()) {
                        c = Visible();
                    }
                    row.push_back(c);
                    if (Below(8) == 0) {
                        row.insert(row.end(), 1 + Below(2), c);
                    }
                }
            }
            }
        }
        row.resize(size_t(width));
        return row;
    }

  private:
    uint32_t rng_;
    uint8_t t_;
};

TEST(ShapeScan, MatchesReferenceOnRandomPictures) {
    uint32_t rng = 0x5EED1234;
    auto below = [&](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    static const int32_t widths[] = {1, 2, 3, 4, 7, 16, 130, 257, 300, 520, 800};
    for (int iter = 0; iter < 4000; iter++) {
        const uint8_t t = uint8_t(XorShift32(rng));
        // Only the low 8 bits of the transparent colour count.
        const int32_t transparent = int32_t(uint32_t(t) | (XorShift32(rng) & 0xFFFFFF00u));
        RowMaker rows(XorShift32(rng), t);
        const int32_t width = widths[below(std::size(widths))] + below(3);
        const int32_t height = 1 + below(7);
        TestWindow pic(width, height);
        for (int32_t y = 0; y < height; y++) {
            Bytes row = rows.Row(width);
            std::copy(row.begin(), row.end(), pic.pixels.get() + ptrdiff_t(y) * width);
        }
        // Pane corners anywhere around the window, sometimes beyond it.
        int32_t x0 = below(4) == 0 ? -below(6) : below(width + 2);
        int32_t y0 = below(3) == 0 ? -below(4) : below(height + 1);
        int32_t x1 = x0 + below(width + 8) - 1;
        int32_t y1 = y0 + below(height + 4) - 1;
        // Now and then corners at the ends of the 32-bit range.
        switch (below(16)) {
        case 0:
            x0 = INT32_MIN + below(3);
            break;
        case 1:
            y0 = INT32_MIN + below(3);
            break;
        case 2:
            x1 = INT32_MAX - below(3);
            y1 = INT32_MAX - below(3);
            break;
        default:
            break;
        }
        int32_t hot_x, hot_y;
        switch (below(3)) {
        case 0:
            hot_x = below(2 * width + 20) - width - 10;
            hot_y = below(2 * height + 20) - height - 10;
            break;
        case 1:
            hot_x = int32_t(XorShift32(rng));
            hot_y = int32_t(XorShift32(rng));
            break;
        default:
            hot_x = below(2) ? INT32_MIN : INT32_MAX;
            hot_y = below(2) ? INT32_MIN : INT32_MAX;
        }
        const RAS_PANE pane = pic.Pane(x0, y0, x1, y1);
        SCOPED_TRACE(testing::Message() << "iteration " << iter << ": " << width << "x" << height
                                        << " pane " << x0 << "," << y0 << "-" << x1 << "," << y1
                                        << " hot " << hot_x << "," << hot_y << " t " << int(t));
        auto [want_size, want] = ReferenceShape(pane, transparent, hot_x, hot_y);
        auto [size, shape] = Encode(pane, transparent, hot_x, hot_y);
        ASSERT_EQ(size, want_size);
        if (size < 0) {
            continue;
        }
        ASSERT_EQ(shape, want);
        ExpectReproduces(shape, pane, t, hot_x, hot_y);
    }
}

TEST(ShapeScan, TooLargeShapeIsRefused) {
    // Rows of 4095 pixels alternating 7 and transparent cost 8191 bytes
    // each. After 262176 of them, a last row holding a literal of 5 pixels
    // (7 bytes with its end byte) makes the shape exactly INT32_MAX bytes;
    // a literal of 6 makes it 2 GB.
    const int32_t width = 4095, rows = 262177;
    TestWindow pic(width, rows);
    for (int32_t x = 0; x < width; x += 2) {
        pic.at(x, 0) = 7;
    }
    for (int32_t y = 1; y < rows - 1; y++) {
        std::copy_n(pic.pixels.get(), width, pic.pixels.get() + ptrdiff_t(y) * width);
    }
    const RAS_PANE pane = pic.Pane(0, 0, width - 1, rows - 1);
    const uint8_t last_row[] = {7, 8, 7, 8, 7};
    std::copy(std::begin(last_row), std::end(last_row), &pic.at(0, rows - 1));
    EXPECT_EQ(RAS_shape_scan(&pane, 0, 0, 0, nullptr), INT32_MAX);
    pic.at(5, rows - 1) = 8;
    EXPECT_EQ(RAS_shape_scan(&pane, 0, 0, 0, nullptr), RAS_TOO_LARGE);
}

} // namespace
