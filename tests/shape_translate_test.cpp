// Tests of the colour-translated shape operations: the lookaside table, the
// remap of stored colours and the visible rectangle. The translated draw is
// tested beside the plain draw by the drawing tests, on hand-made shapes and
// over random shapes and panes.
#include "raster.h"
#include "shape_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A translation table that adds k to every colour.
void LookasidePlus(uint8_t k) {
    // The test sees the translation only through what the library later draws or stores, so the
    // array can be a local that dies on return.
    uint8_t t[256];
    for (int i = 0; i < 256; i++) {
        // The sum wraps modulo 256: with k = 3, colour 250 becomes 253 and colour 253 becomes 0.
        t[i] = uint8_t(i + k);
    }
    RAS_shape_lookaside(t);
}

// Run only in a process of its own (see the next test): there no
// RAS_shape_lookaside has run yet, so the table holds 0 for every colour.
TEST(ShapeTranslate, DISABLED_FreshProcessDrawsZero) {
    // One row of four pixels: 4, 7 is a run of two pixels of colour 7, then 5, 8, 9 is a literal
    // of the two colours 8 and 9, and 0 ends the row. No stored colour is 0, so zeros in the
    // window can come only from the table.
    const Bytes shape = ShapeRecord(0, 0, 3, 0, {4, 7, 5, 8, 9, 0});
    const auto table = HeapCopy(ShapeTable({shape}, {{0, -1}}));
    // One pixel wider than the shape and filled with 0xAA, so that zeros drawn can be told from
    // nothing drawn.
    TestWindow dest(5, 1, 0xAA);
    RAS_PANE pane = dest.Whole();
    EXPECT_EQ(RAS_shape_translate_draw(&pane, table.get(), 0, 0, 0), 0);
    EXPECT_EQ(dest.Snapshot(), (Bytes{0, 0, 0, 0, 0xAA}));
}

TEST(ShapeTranslate, AllZeroBeforeTheFirstLookaside) {
    char self[4096];
    // readlink writes no terminating zero, so one byte is held back for it. On failure it returns
    // -1, which must be caught before n is used as an index.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const RunResult r = ::Run({self, "--gtest_also_run_disabled_tests",
                               "--gtest_filter=ShapeTranslate.DISABLED_FreshProcessDrawsZero"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A filter that matches no test can also end with exit code 0, so the output must show that
    // one test really ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(ShapeTranslate, LookasideCopiesTheTable) {
    const Bytes shape = ShapeRecord(0, 0, 1, 0, {4, 7, 0});
    const auto table = HeapCopy(ShapeTable({shape}, {{0, -1}}));
    TestWindow dest(3, 1, 0xAA);
    uint8_t t[256];
    std::memset(t, 42, sizeof t);
    RAS_shape_lookaside(t);
    // Overwritten after the call but before the draw: a library that had kept the pointer would
    // now draw 9 instead of 42.
    std::memset(t, 9, sizeof t);
    RAS_PANE pane = dest.Whole();
    EXPECT_EQ(RAS_shape_translate_draw(&pane, table.get(), 0, 0, 0), 0);
    EXPECT_EQ(dest.Snapshot(), (Bytes{42, 42, 0xAA}));
}

// Random shapes cut out of random pictures, with a colour record behind
// them, and a random table.
struct RandomShape {
    Bytes table;
    // Byte offset of the shape record from the start of the table.
    size_t shape_at;
};

RandomShape MakeRandomShape(uint32_t &rng) {
    // Widths run from 1 to 300. A run's control byte is twice its length, so one run holds at most
    // 127 pixels and wide rows need several controls.
    const int32_t w = 1 + int32_t(XorShift32(rng) % 300), h = 1 + int32_t(XorShift32(rng) % 6);
    TestWindow src(w, h);
    const uint32_t density = 1 + XorShift32(rng) % 4;
    for (size_t i = 0; i < src.size(); i++) {
        const uint32_t r = XorShift32(rng);
        // Between one and four pixels in five get a random colour, the rest the transparent 0. The
        // random colour may itself be 0, which makes that pixel transparent too.
        src.pixels[i] = r % 5 < density ? uint8_t(r >> 8) : 0;
    }
    // From -300 to 299, so the hot spot often lies outside the picture and the box gets negative
    // or large coordinates.
    const int32_t hot_x = int32_t(XorShift32(rng) % 600) - 300;
    const int32_t hot_y = int32_t(XorShift32(rng) % 20) - 10;
    const Bytes shape = ScanShape(src.Whole(), 0, hot_x, hot_y);
    const Bytes colours = ColourRecord({3, 1, 2, 3});
    return {ShapeTable({shape, colours}, {{0, 1}}), BlockOffsets({shape, colours}, 1)[0]};
}

TEST(ShapeTranslate, RemapTranslatesEveryStoredColourAndNothingElse) {
    uint32_t rng = 0x5EED0003;
    for (int iter = 0; iter < 300; iter++) {
        SCOPED_TRACE(iter);
        const RandomShape s = MakeRandomShape(rng);
        uint8_t t[256];
        // Values may repeat or be 0, so different colours can merge. A stored pixel translated to
        // 0 must still decode as a stored pixel.
        for (uint8_t &v : t) {
            v = uint8_t(XorShift32(rng));
        }
        RAS_shape_lookaside(t);
        // The remap writes in place, so it works on a copy and s.table stays as the reference.
        const auto table = HeapCopy(s.table);
        ASSERT_EQ(RAS_shape_check(table.get(), int32_t(s.table.size()), 0), 0);
        EXPECT_EQ(RAS_shape_remap_colors(table.get(), 0), 0);

        // Decoded before and after: the same pixels, each translated.
        const size_t size = s.table.size() - s.shape_at;
        std::vector<int64_t> before, after;
        const int64_t used_before = ReferenceShapePixels(
            s.table.data() + s.shape_at, size, [&](int64_t dx, int64_t dy, uint8_t c) {
                // Stores the translated colour here but the raw colour after the remap, so the
                // lists match only if each stored colour was translated exactly once.
                before.insert(before.end(), {dx, dy, t[c]});
            });
        const int64_t used_after = ReferenceShapePixels(table.get() + s.shape_at, size,
                                                        [&](int64_t dx, int64_t dy, uint8_t c) {
                                                            after.insert(after.end(), {dx, dy, c});
                                                        });
        EXPECT_EQ(used_after, used_before);
        EXPECT_EQ(after, before);
        // The header, the control bytes (compared through the decode) and the
        // offset table and colour record stay as they were.
        EXPECT_EQ(0, std::memcmp(table.get(), s.table.data(), s.shape_at + RAS_SHAPE_HEADER));
        // The reference decoder returns the bytes the shape takes up, header included, so this is
        // the first byte behind the shape.
        const size_t end = s.shape_at + size_t(used_before);
        EXPECT_EQ(0, std::memcmp(table.get() + end, s.table.data() + end, s.table.size() - end));
    }
}

TEST(ShapeTranslate, RemapTwiceAppliesTheTableTwiceAndIdentityChangesNothing) {
    // Row one is a run of five pixels of colour 7. Row two skips three pixels, then has a literal
    // of three: 8, 9 and 250.
    const Bytes shape = ShapeRecord(0, 0, 6, 1, {10, 7, 0, 1, 3, 7, 8, 9, 250, 0});
    const Bytes original = ShapeTable({shape}, {{0, -1}});
    const auto table = HeapCopy(original);
    LookasidePlus(0);
    RAS_shape_remap_colors(table.get(), 0);
    EXPECT_EQ(Bytes(table.get(), table.get() + original.size()), original);
    LookasidePlus(3);
    RAS_shape_remap_colors(table.get(), 0);
    RAS_shape_remap_colors(table.get(), 0);
    Bytes want = original;
    // The offset table takes 16 bytes: 4 of version text, 4 of entry count and 8 for the single
    // entry. The shape's header follows, then its rows.
    const size_t rows = 16 + RAS_SHAPE_HEADER;
    want[rows + 1] = 13;                                          // the run's colour
    // Offsets 6 to 8 follow the run (0, 1), the row end (2), the skip (3, 4) and the literal's
    // control byte (5). Two passes add 6, so 250 gives 256, stored as 0.
    want[rows + 6] = 14, want[rows + 7] = 15, want[rows + 8] = 0; // the literal, 250 wraps
    EXPECT_EQ(Bytes(table.get(), table.get() + original.size()), want);
}

TEST(ShapeVisibleRectangle, HandMadeShapes) {
    // Only a run of 3 at (2, 1) from the hot spot: the box is (2, 1)-(4, 1)
    // after two rows that hold nothing.
    const Bytes run = ShapeRecord(0, -1, 4, 1, {0, 0, 1, 2, 6, 5, 0});
    const Bytes blank = ShapeRecord(0, 0, 3, 1, {0, 0});
    // The box's last row, 1, lies above its first, 3, so there is no row data at all.
    const Bytes no_rows = ShapeRecord(0, 3, 3, 1);
    const Bytes no_width = ShapeRecord(3, 0, 1, 1, {0, 0});
    const auto table =
        HeapCopy(ShapeTable({run, blank, no_rows, no_width}, {{0, -1}, {1, -1}, {2, -1}, {3, -1}}));
    // The start values of a minimum and maximum search, which remain when rows exist but no pixel
    // is visible.
    const int32_t lo = INT32_MAX, hi = INT32_MIN;
    // Mirroring maps a coordinate c to twice the position minus c, and the two ends swap. For the
    // run at x = 10, 12 to 14 becomes 20 - 14 = 6 to 20 - 12 = 8. Without rows the zero rectangle
    // is mirrored the same way: at (5, 7) it becomes (10, 14).
    struct Case {
        const char *name;
        int32_t n, x, y, flags;
        int32_t want[4];
    } cases[] = {
        {"run", 0, 10, 20, 0, {12, 21, 14, 21}},
        {"run mirrored in x", 0, 10, 20, RAS_MIRROR_X, {6, 21, 8, 21}},
        {"run mirrored in y", 0, 10, 20, RAS_MIRROR_Y, {12, 19, 14, 19}},
        {"run mirrored in both", 0, -3, 0, RAS_MIRROR_X | RAS_MIRROR_Y, {-7, -1, -5, -1}},
        {"only transparent pixels", 1, 5, 5, 0, {lo, lo, hi, hi}},
        {"no rows", 2, 5, 5, 0, {0, 0, 0, 0}},
        {"no rows mirrored", 2, 5, 7, RAS_MIRROR_X | RAS_MIRROR_Y, {10, 14, 10, 14}},
        {"rows without width", 3, 5, 5, 0, {lo, lo, hi, hi}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Filled with values no case expects, so a rectangle left unwritten fails, even where
        // zeros are wanted.
        int32_t got[4] = {1, 2, 3, 4};
        EXPECT_EQ(RAS_shape_visible_rectangle(table.get(), k.n, k.x, k.y, k.flags, got), 0);
        EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(k.want, k.want + 4));
    }
}

TEST(ShapeVisibleRectangle, CoversExactlyTheDecodedPixels) {
    uint32_t rng = 0x5EED0004;
    for (int iter = 0; iter < 300; iter++) {
        SCOPED_TRACE(iter);
        const RandomShape s = MakeRandomShape(rng);
        const uint8_t *shape = s.table.data() + s.shape_at;
        // The cast to int32_t restores the sign before widening; without it a stored -5 would
        // become 4294967291.
        const int64_t min_x = int32_t(GetLE32(shape + 8)), min_y = int32_t(GetLE32(shape + 12));
        const int32_t x = int32_t(XorShift32(rng) % 2000) - 1000;
        const int32_t y = int32_t(XorShift32(rng) % 2000) - 1000;
        int64_t want[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        int64_t pixels = 0;
        ReferenceShapePixels(shape, s.table.size() - s.shape_at,
                             [&](int64_t dx, int64_t dy, uint8_t) {
                                 pixels++;
                                 // The decoder counts dx and dy from the box's top-left corner, so
                                 // the box minimum and the draw position are both added.
                                 const int64_t px = x + min_x + dx, py = y + min_y + dy;
                                 want[0] = std::min(want[0], px), want[1] = std::min(want[1], py);
                                 want[2] = std::max(want[2], px), want[3] = std::max(want[3], py);
                             });
        if (pixels == 0) {
            continue; // the hand-made shapes cover the rectangles of empty shapes
        }
        const int32_t flags = int32_t(XorShift32(rng) % 4);
        if (flags & RAS_MIRROR_X) {
            // Both ends are computed before either is stored, because each new end comes from the
            // opposite old one.
            const int64_t a = 2 * int64_t(x) - want[2], b = 2 * int64_t(x) - want[0];
            want[0] = a, want[2] = b;
        }
        if (flags & RAS_MIRROR_Y) {
            const int64_t a = 2 * int64_t(y) - want[3], b = 2 * int64_t(y) - want[1];
            want[1] = a, want[3] = b;
        }
        int32_t got[4];
        RAS_shape_visible_rectangle(s.table.data(), 0, x, y, flags, got);
        // Compared as 64-bit values, so an expected edge outside the int32_t range could not be
        // cut down to a false match.
        EXPECT_EQ(std::vector<int64_t>(got, got + 4), std::vector<int64_t>(want, want + 4));
    }
}

} // namespace
