// Text drawing and the font check: glyphs cut to the clip rectangle on every
// side, opaque and through a translation table, against a pixel-by-pixel
// reference; the string's advance; and the check on damaged blocks.
#include "byte_order.h"
#include "font_block.h"
#include "raster.h"
#include "test_support.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A font block of the given height in which code c has width width_of(c)
// and pixel (x, y) of value PixelOf(c, x, y); every code has a glyph of its
// own, stored in code order.
uint8_t PixelOf(int32_t c, int32_t x, int32_t y) {
    return uint8_t(c * 31 + x * 7 + y * 13);
}

Bytes TestFont(int32_t height, const std::function<int32_t(int32_t)> &width_of) {
    Bytes font(RAS_FONT_HEADER, 0);
    PutLE32(font.data() + FONT_HEIGHT, uint32_t(height));
    for (int32_t c = 0; c < 256; c++) {
        PutLE32(font.data() + FONT_OFFSETS + 4 * c, uint32_t(font.size()));
        const int32_t w = width_of(c);
        font.resize(font.size() + 4);
        PutLE32(font.data() + font.size() - 4, uint32_t(w));
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < w; x++) {
                font.push_back(PixelOf(c, x, y));
            }
        }
    }
    return font;
}

// A table that makes every third value transparent and moves the others.
Bytes TestTable() {
    Bytes t(256);
    for (int v = 0; v < 256; v++) {
        t[size_t(v)] = v % 3 == 0 ? 255 : uint8_t(v ^ 0x5A);
    }
    return t;
}

// The window after drawing code's glyph at pane point (x, y), pixel by
// pixel: every glyph pixel whose window point lies inside the clip
// rectangle is written (table[v] unless 255). Result as RAS_character_draw.
int32_t ReferenceDraw(const RAS_PANE &pane, int64_t x, int64_t y, const Bytes &font, int32_t code,
                      const uint8_t *table, uint8_t *pixels) {
    const RAS_WINDOW &w = *pane.window;
    Clip clip;
    if (const int32_t r = ClipOf(pane, &clip); r != 0) {
        return r;
    }
    const uint8_t *glyph = font.data() + GlyphOffset(font.data(), code);
    const int32_t width = GlyphWidth(glyph);
    const int32_t height = FontHeight(font.data());
    for (int64_t gy = 0; gy < height; gy++) {
        for (int64_t gx = 0; gx < width; gx++) {
            const int64_t wx = pane.x0 + x + gx, wy = pane.y0 + y + gy;
            if (!clip.Holds(wx, wy)) {
                continue;
            }
            const uint8_t v = glyph[4 + gy * width + gx];
            const uint8_t out = table ? table[v] : v;
            if (!table || out != 255) {
                pixels[wy * (int64_t(w.x_max) + 1) + wx] = out;
            }
        }
    }
    return width;
}

// Fills the window with a pattern unlike any glyph's.
void Scramble(TestWindow &w) {
    for (size_t i = 0; i < w.size(); i++) {
        w.pixels[i] = uint8_t(i * 101 + 7);
    }
}

TEST(Text, GlyphsCutOnEverySideMatchTheReference) {
    // Glyphs from 0 to 11 wide, 5 rows, at every position from wholly left
    // of or above the clip rectangle to wholly right of or below it, in
    // panes inside, across each corner of and around a 13 x 9 window.
    const Bytes font = TestFont(5, [](int32_t c) { return c % 12; });
    const Bytes table = TestTable();
    TestWindow w(13, 9);
    const RAS_PANE panes[] = {
        w.Whole(),
        w.Pane(2, 1, 9, 6),
        w.Pane(-3, -2, 6, 4),
        w.Pane(5, 4, 30, 20),
        w.Pane(-9, -9, 40, 40),
        w.Pane(4, 3, 4, 3),
    };
    for (const RAS_PANE &pane : panes) {
        for (int32_t code : {0, 1, 2, 7, 11, 35}) {
            for (const uint8_t *t : {static_cast<const uint8_t *>(nullptr), table.data()}) {
                for (int32_t y = -8 - pane.y0; y <= 12 - pane.y0; y++) {
                    for (int32_t x = -14 - pane.x0; x <= 16 - pane.x0; x++) {
                        Scramble(w);
                        TestWindow want(13, 9);
                        Scramble(want);
                        const int32_t expected =
                            ReferenceDraw(pane, x, y, font, code, t, want.pixels.get());
                        ASSERT_EQ(RAS_character_draw(&pane, x, y, font.data(), code, t), expected)
                            << "code " << code << " at " << x << "," << y;
                        ASSERT_EQ(w.Snapshot(), want.Snapshot())
                            << "code " << code << " at " << x << "," << y << " pane " << pane.x0
                            << "," << pane.y0 << " table " << (t != nullptr);
                    }
                }
            }
        }
    }
}

// One case of the text operations on a 10 x 6 window, opaque or with the
// table, against the pixel-by-pixel reference for each character.
struct TextCase {
    const char *what;
    RAS_PANE pane; // window filled in by the test
    int32_t x, y;
    std::string text;
    bool translated;
    int32_t result;
    std::vector<int32_t> starts; // pane x of each character
};

TEST(Text, StringsAdvanceByTheGlyphWidths) {
    // Code c is c % 6 wide, 3 rows high; codes 3, 5, 2 are 3, 5 and 2 wide.
    const Bytes font = TestFont(3, [](int32_t c) { return c % 6; });
    const Bytes table = TestTable();
    const TextCase cases[] = {
        {"codes 3, 5, 2", {nullptr, 0, 0, 9, 5}, 1, 1, "\3\5\2", false, 2, {1, 4, 9}},
        {"translated", {nullptr, 0, 0, 9, 5}, 1, 1, "\3\5\2", true, 2, {1, 4, 9}},
        {"width 0 does not advance", {nullptr, 0, 0, 9, 5}, 0, 0, "\3\6\2", false, 2, {0, 3, 3}},
        {"ending on width 0", {nullptr, 0, 0, 9, 5}, 0, 0, "\2\14", false, 0, {0, 2}},
        {"running off the right", {nullptr, 0, 0, 9, 5}, 6, 2, "\5\5\4", false, 4, {6, 11, 16}},
        {"starting left of the pane", {nullptr, 2, 1, 9, 5}, -9, 0, "\5\5\5", true, 5, {-9, -4, 1}},
        {"below the window", {nullptr, 0, 0, 9, 5}, 0, 6, "\5\4", false, 4, {0, 5}},
        {"10 and 13 are glyphs", {nullptr, 0, 0, 9, 5}, 0, 0, "\n\r", false, 1, {0, 4}},
        {"empty text", {nullptr, 0, 0, 9, 5}, 0, 0, "", false, 0, {}},
        {"empty text, empty clip", {nullptr, 20, 0, 29, 5}, 0, 0, "", false, 0, {}},
        // No clip rectangle: each character gives -2, so the pen moves back.
        {"empty clip", {nullptr, 20, 0, 29, 5}, 0, 0, "\3\5\2", false, RAS_EMPTY_CLIP, {}},
        {"no pixels", {nullptr, 0, 0, 9, 5}, 0, 0, "\3", false, RAS_NO_PIXELS, {}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        const bool no_pixels = c.result == RAS_NO_PIXELS;
        TestWindow w(no_pixels ? 0 : 10, 6);
        TestWindow want(no_pixels ? 0 : 10, 6);
        Scramble(w);
        Scramble(want);
        RAS_PANE pane = c.pane;
        pane.window = &w.window;
        const uint8_t *t = c.translated ? table.data() : nullptr;
        ASSERT_EQ(RAS_string_draw(&pane, c.x, c.y, font.data(), c.text.c_str(), t), c.result);
        if (c.result >= 0) {
            ASSERT_EQ(c.starts.size(), c.text.size());
            RAS_PANE want_pane = c.pane;
            want_pane.window = &want.window;
            for (size_t i = 0; i < c.text.size(); i++) {
                ReferenceDraw(want_pane, c.starts[i], c.y, font, uint8_t(c.text[i]), t,
                              want.pixels.get());
            }
        }
        EXPECT_EQ(w.Snapshot(), want.Snapshot());
    }
}

TEST(Text, OpaqueCopiesZerosAndTheTableLeaves255Alone) {
    // One glyph 4 x 2: 0 1 255 2 / 3 0 4 255.
    Bytes font = TestFont(2, [](int32_t) { return 4; });
    uint8_t *g = font.data() + GlyphOffset(font.data(), 'A') + 4;
    const uint8_t pixels[8] = {0, 1, 255, 2, 3, 0, 4, 255};
    std::copy(pixels, pixels + 8, g);
    Bytes table(256);
    for (int v = 0; v < 256; v++) {
        table[size_t(v)] = uint8_t(v + 10); // 245 becomes 255: transparent
    }
    table[0] = 255;
    table[1] = 200;
    TestWindow w(4, 2, 99);
    RAS_PANE pane = w.Whole();
    ASSERT_EQ(RAS_character_draw(&pane, 0, 0, font.data(), 'A', table.data()), 4);
    EXPECT_EQ(w.Snapshot(), (Bytes{99, 200, 9, 12, 13, 99, 14, 9}));
    ASSERT_EQ(RAS_character_draw(&pane, 0, 0, font.data(), 'A', nullptr), 4);
    EXPECT_EQ(w.Snapshot(), Bytes(pixels, pixels + 8));
}

TEST(Text, PositionsAnywhereInThe32BitRange) {
    const Bytes font = TestFont(3, [](int32_t) { return 4; });
    TestWindow w(8, 4);
    TestWindow want(8, 4);
    // A pane whose left edge lies far left of the window: pane x 2^31 - 1
    // is window column 0, so the character is drawn there.
    RAS_PANE far = w.Pane(-INT32_MAX, 0, 7, 3);
    RAS_PANE want_far = want.Pane(-INT32_MAX, 0, 7, 3);
    ASSERT_EQ(RAS_character_draw(&far, INT32_MAX, 1, font.data(), 'x', nullptr), 4);
    ReferenceDraw(want_far, INT32_MAX, 1, font, 'x', nullptr, want.pixels.get());
    EXPECT_EQ(w.Snapshot(), want.Snapshot());

    // A string that starts 5 columns left of the window's edge from pane x
    // 2^31 - 5 keeps advancing past the 32-bit range: its second character
    // lands at window column -1 and its third at column 3.
    RAS_PANE from_min = w.Pane(INT32_MIN + 1, 0, 7, 3);
    RAS_PANE want_from_min = want.Pane(INT32_MIN + 1, 0, 7, 3);
    ASSERT_EQ(RAS_string_draw(&from_min, INT32_MAX - 5, 0, font.data(), "abc", nullptr), 4);
    for (int64_t i = 0; i < 3; i++) {
        ReferenceDraw(want_from_min, int64_t(INT32_MAX) - 5 + 4 * i, 0, font, 'a' + int32_t(i),
                      nullptr, want.pixels.get());
    }
    EXPECT_EQ(w.Snapshot(), want.Snapshot());

    // The extremes themselves draw nothing and give the width.
    const Bytes before = w.Snapshot();
    RAS_PANE whole = w.Whole();
    for (int32_t x : {INT32_MIN, INT32_MAX}) {
        for (int32_t y : {INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(RAS_character_draw(&whole, x, y, font.data(), 'q', nullptr), 4);
            EXPECT_EQ(RAS_string_draw(&whole, x, y, font.data(), "qq", nullptr), 4);
        }
    }
    EXPECT_EQ(w.Snapshot(), before);
}

TEST(Text, HeightAndWidthQueries) {
    const Bytes font = TestFont(7, [](int32_t c) { return c / 2; });
    EXPECT_EQ(RAS_font_height(font.data()), 7);
    EXPECT_EQ(RAS_character_width(font.data(), 0), 0);
    EXPECT_EQ(RAS_character_width(font.data(), 'A'), 'A' / 2);
    EXPECT_EQ(RAS_character_width(font.data(), 255), 127);
}

TEST(FontCheck, EveryTruncationIsRefused) {
    const Bytes font = ReadFile(FONT_8X8_PATH);
    ASSERT_GT(font.size(), size_t(RAS_FONT_HEADER));
    ASSERT_EQ(RAS_font_check(HeapCopy(font).get(), int32_t(font.size())), 0);
    // The block's last glyph ends at its last byte, so every shorter block
    // misses some of it.
    for (size_t n = 0; n < font.size(); n++) {
        ASSERT_EQ(RAS_font_check(HeapCopy(font, n).get(), int32_t(n)), RAS_BAD_IMAGE) << n;
    }
    EXPECT_EQ(RAS_font_check(font.data(), -1), RAS_BAD_IMAGE);
}

TEST(FontCheck, DamagedOffsetsWidthsAndHeights) {
    // Codes 0 to 255 are 2 wide, 3 high, each 10 bytes, the last ending at
    // the block's end.
    const Bytes good = TestFont(3, [](int32_t) { return 2; });
    const uint32_t size = uint32_t(good.size());
    const uint32_t last = GlyphOffset(good.data(), 255);
    struct Damage {
        const char *what;
        uint32_t at; // where the 32-bit value goes
        uint32_t value;
        int32_t result;
        bool zero_tail = false; // the block's last 4 bytes set to 0 first
    };
    const Damage cases[] = {
        {"offset past the end", FONT_OFFSETS + 4 * 'A', size, RAS_BAD_IMAGE},
        {"width field across the end", FONT_OFFSETS + 4 * 'A', size - 3, RAS_BAD_IMAGE},
        {"offset 2^32 - 1", FONT_OFFSETS + 4 * 0, 0xFFFFFFFF, RAS_BAD_IMAGE},
        {"pixels across the end", last, 3, RAS_BAD_IMAGE},
        {"negative width", last, uint32_t(-1), RAS_BAD_IMAGE},
        {"width 2^31 - 1", last, INT32_MAX, RAS_BAD_IMAGE},
        {"negative height", FONT_HEIGHT, uint32_t(-3), RAS_BAD_IMAGE},
        {"height above the largest", FONT_HEIGHT, RAS_FONT_MAX_SIDE + 1, RAS_BAD_IMAGE},
        // Offsets may point anywhere inside: into the header, or all codes
        // at one glyph; a glyph of width 0 may sit in the last 4 bytes.
        {"glyph in the offset table", FONT_OFFSETS + 4 * 'B', FONT_OFFSETS, 0},
        {"shared glyph", FONT_OFFSETS + 4 * 'C', last, 0},
        {"width 0 at the end", FONT_OFFSETS + 4 * 'D', size - 4, 0, true},
        {"height 0", FONT_HEIGHT, 0, 0},
        {"unread fields", FONT_MAGIC, 0xDEADBEEF, 0},
        {"unread fields", FONT_WIDEST, 0xFFFFFFFF, 0},
        {"unread fields", FONT_GLYPHS, 0x80000000, 0},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        Bytes font = good;
        if (d.zero_tail) {
            PutLE32(font.data() + size - 4, 0);
        }
        PutLE32(font.data() + d.at, d.value);
        EXPECT_EQ(RAS_font_check(HeapCopy(font).get(), int32_t(font.size())), d.result);
    }

    // The largest sides pass when the block holds their pixels.
    Bytes wide(RAS_FONT_HEADER + 4 + RAS_FONT_MAX_SIDE, 0);
    PutLE32(wide.data() + FONT_HEIGHT, 1);
    for (int c = 0; c < 256; c++) {
        PutLE32(wide.data() + FONT_OFFSETS + 4 * c, RAS_FONT_HEADER);
    }
    PutLE32(wide.data() + RAS_FONT_HEADER, RAS_FONT_MAX_SIDE);
    EXPECT_EQ(RAS_font_check(HeapCopy(wide).get(), int32_t(wide.size())), 0);
    PutLE32(wide.data() + RAS_FONT_HEADER, RAS_FONT_MAX_SIDE + 1);
    wide.push_back(0);
    EXPECT_EQ(RAS_font_check(HeapCopy(wide).get(), int32_t(wide.size())), RAS_BAD_IMAGE);
}

TEST(Text, TheDefaultFontsDrawEveryCode) {
    // Both default fonts pass the check; the 8 x 8 one is 8 x 8 for every
    // code, and a line of every code in a pane that cuts it on all four
    // sides draws exactly the reference's pixels.
    for (const char *path : {FONT_8X8_PATH, FONT_8X16_PATH}) {
        SCOPED_TRACE(path);
        const Bytes font = ReadFile(path);
        ASSERT_EQ(RAS_font_check(font.data(), int32_t(font.size())), 0);
        const int32_t height = RAS_font_height(font.data());
        EXPECT_EQ(height, std::string(path) == FONT_8X8_PATH ? 8 : 16);
        std::string text;
        for (int c = 1; c < 256; c++) {
            text += char(c);
            EXPECT_EQ(RAS_character_width(font.data(), c), 8);
        }
        const Bytes table = TestTable();
        for (const uint8_t *t : {static_cast<const uint8_t *>(nullptr), table.data()}) {
            TestWindow w(700, 40);
            TestWindow want(700, 40);
            Scramble(w);
            Scramble(want);
            // Cut: 2 columns on the left, 2 rows at the top, 1 row at the
            // bottom, and from window column 691 on.
            RAS_PANE pane = w.Pane(-5, -3, 690, height - 4);
            RAS_PANE want_pane = want.Pane(-5, -3, 690, height - 4);
            ASSERT_EQ(RAS_string_draw(&pane, 3, 1, font.data(), text.c_str(), t), 8);
            for (int c = 1; c < 256; c++) {
                ReferenceDraw(want_pane, 3 + 8 * (c - 1), 1, font, c, t, want.pixels.get());
            }
            EXPECT_EQ(w.Snapshot(), want.Snapshot());
        }
    }
}

} // namespace
