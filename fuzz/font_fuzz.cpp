// Fuzz target for the font check: any byte string as a font block. A block
// that passes RAS_font_check is drawn with every byte code, as characters
// and as one string, opaque and through a translation table, through panes
// inside, across and beyond a small window; a few codes are also drawn at
// every position that puts the glyph just inside, on or across an edge of
// the clip rectangle. The check is meant to make all of that safe, so
// AddressSanitizer must see no read outside the block and no write outside
// the window; every draw must also give the result and the pixels of a
// plain per-pixel reference, or the target aborts.
//
// The block and the window live in heap blocks of exactly their size.
#include "font_block.h"
#include "fuzz_support.h"
#include "raster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kWidth = 23, kHeight = 17;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// Codes drawn at every edge position.
constexpr int32_t kSweptCodes[] = {0, 'A', 255};

// Every third value transparent, the others moved.
const uint8_t *Table() {
    static const auto table = [] {
        std::unique_ptr<uint8_t[]> t(new uint8_t[256]);
        for (int v = 0; v < 256; v++) {
            t[size_t(v)] = v % 3 == 0 ? 255 : uint8_t(v ^ 0x5A);
        }
        return t;
    }();
    return table.get();
}

struct Clip {
    int64_t left, top, right, bottom;
};

// The clip rectangle; false when the pane has none (result in *r).
bool ClipOf(const RAS_PANE &pane, Clip *c, int32_t *r) {
    const RAS_WINDOW &w = *pane.window;
    if (w.x_max < 0 || w.y_max < 0) {
        *r = RAS_NO_PIXELS;
        return false;
    }
    *c = Clip{std::max(pane.x0, 0), std::max(pane.y0, 0), std::min(pane.x1, w.x_max),
              std::min(pane.y1, w.y_max)};
    if (c->right < c->left || c->bottom < c->top) {
        *r = RAS_EMPTY_CLIP;
        return false;
    }
    return true;
}

// Draws code's glyph at window point (x, y) into pixels pixel by pixel,
// over the window points where glyph and clip rectangle meet. Result as
// RAS_character_draw.
int32_t ReferenceGlyph(const RAS_PANE &pane, const Clip &c, int64_t x, int64_t y,
                       const uint8_t *font, int32_t code, const uint8_t *table, uint8_t *pixels) {
    const uint8_t *glyph = font + GlyphOffset(font, code);
    const int64_t width = GlyphWidth(glyph), height = FontHeight(font);
    const int64_t stride = int64_t(pane.window->x_max) + 1;
    for (int64_t wy = std::max(c.top, y); wy <= std::min(c.bottom, y + height - 1); wy++) {
        for (int64_t wx = std::max(c.left, x); wx <= std::min(c.right, x + width - 1); wx++) {
            const uint8_t v = glyph[GLYPH_PIXELS + (wy - y) * width + (wx - x)];
            const uint8_t out = table ? table[v] : v;
            if (!table || out != 255) {
                pixels[wy * stride + wx] = out;
            }
        }
    }
    return int32_t(width);
}

// The pixels of both windows start as the canary pattern.
void Reset(uint8_t *pixels, uint8_t *want) {
    std::memcpy(pixels, CanaryPattern(), kPixels);
    std::memcpy(want, CanaryPattern(), kPixels);
}

// Draws code at pane point (x, y) both ways and compares.
void DrawOne(const RAS_PANE &pane, int64_t x, int64_t y, const uint8_t *font, int32_t code,
             const uint8_t *table, uint8_t *pixels, uint8_t *want) {
    const int32_t px = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    const int32_t py = int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    Reset(pixels, want);
    Clip c;
    int32_t expected;
    if (ClipOf(pane, &c, &expected)) {
        expected = ReferenceGlyph(pane, c, int64_t(px) + pane.x0, int64_t(py) + pane.y0, font, code,
                                  table, want);
    }
    Require(RAS_character_draw(&pane, px, py, font, code, table) == expected);
    Require(std::memcmp(pixels, want, kPixels) == 0);
}

// Draws the string of codes 1 to 255 at pane point (x, y) both ways and
// compares: each character starts where the one before ended.
void DrawString(const RAS_PANE &pane, int32_t x, int32_t y, const uint8_t *font,
                const uint8_t *table, uint8_t *pixels, uint8_t *want) {
    char text[256];
    for (int k = 1; k < 256; k++) {
        text[k - 1] = char(k);
    }
    text[255] = 0;
    Reset(pixels, want);
    Clip c;
    int32_t expected;
    if (ClipOf(pane, &c, &expected)) {
        int64_t pen = int64_t(x) + pane.x0;
        for (int k = 1; k < 256; k++) {
            expected = ReferenceGlyph(pane, c, pen, int64_t(y) + pane.y0, font, k, table, want);
            pen += expected;
        }
    }
    Require(RAS_string_draw(&pane, x, y, font, text, table) == expected);
    Require(std::memcmp(pixels, want, kPixels) == 0);
}

void Draws(const uint8_t *font) {
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[kPixels]);
    std::unique_ptr<uint8_t[]> want(new uint8_t[kPixels]);
    FUZZ_PANES fuzz_panes;
    FuzzPanes(&fuzz_panes, pixels.get(), kWidth, kHeight);
    const int64_t height = FontHeight(font);
    const uint8_t *const tables[] = {nullptr, Table()};
    for (const RAS_PANE &pane : fuzz_panes.panes) {
        // The clip rectangle, or the window's corner when it has none, in
        // window coordinates.
        const int64_t x0 = pane.x0, y0 = pane.y0;
        const int64_t left = std::max<int64_t>(x0, 0), top = std::max<int64_t>(y0, 0);
        const int64_t right = std::max<int64_t>(std::min(pane.x1, pane.window->x_max), left);
        const int64_t bottom = std::max<int64_t>(std::min(pane.y1, pane.window->y_max), top);
        // Positions that put the glyph's left edge at these offsets from
        // the clip's left or its right edge at these from the clip's right,
        // and likewise for top and bottom, so that the glyph often ends
        // exactly on an edge or one pixel beyond it.
        const auto xs = [&](int64_t width) {
            return std::array<int64_t, 10>{
                left - 300,        left - 9,           left - 1,      left,
                left + 2,          left + 9,           right - width, right - width + 1,
                right - width + 2, right - width + 131};
        };
        const std::array<int64_t, 7> ys{top - 5,
                                        top - 1,
                                        top,
                                        top + 3,
                                        bottom - height,
                                        bottom - height + 1,
                                        bottom - height + 2};
        for (const uint8_t *table : tables) {
            // Every code once, each at another of the positions.
            for (int32_t code = 0; code < 256; code++) {
                const auto x = xs(GlyphWidth(font + GlyphOffset(font, code)));
                DrawOne(pane, x[size_t(code) % x.size()] - x0,
                        ys[size_t(code / 10) % ys.size()] - y0, font, code, table, pixels.get(),
                        want.get());
            }
            // A few codes at all of them.
            for (const int32_t code : kSweptCodes) {
                for (const int64_t x : xs(GlyphWidth(font + GlyphOffset(font, code)))) {
                    for (const int64_t y : ys) {
                        DrawOne(pane, x - x0, y - y0, font, code, table, pixels.get(), want.get());
                    }
                }
            }
            DrawString(pane, int32_t(left - 5 - x0), int32_t(top - y0), font, table, pixels.get(),
                       want.get());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (size_t(1) << 20)) {
        return 0;
    }
    const std::unique_ptr<uint8_t[]> font = WritableCopy(data, size);
    const int32_t r = RAS_font_check(font.get(), int32_t(size));
    Require(r == 0 || r == RAS_BAD_IMAGE);
    if (size < size_t(RAS_FONT_HEADER)) {
        Require(r == RAS_BAD_IMAGE);
        return 0;
    }
    if (r == 0) {
        Draws(font.get());
    }
    return 0;
}
