// font.cpp - bitmap text: a font's height, a glyph's width, and drawing one
// character or a string through a pane, either copying the glyph's bytes as
// they are or passing them through a colour translation table in which 255
// leaves the window's pixel alone.
//
// The font block is trusted here (RAS_font_check vets one from outside);
// every coordinate sum is taken in 64 bits, so that no position in the
// 32-bit range overflows while a glyph is cut to the clip rectangle.
#include "clip.h"
#include "font_block.h"
#include "raster.h"
#include "transparent_bytes.h"

#include <bit>
#include <cstring>

namespace {

// Copies n bytes, sizeof(WORD) <= n <= 2 * sizeof(WORD), as two words that
// may overlap.
template <typename WORD> inline void CopyShortSpan(uint8_t *dst, const uint8_t *src, intptr_t n) {
    WORD head, tail;
    std::memcpy(&head, src, sizeof head);
    std::memcpy(&tail, src + n - intptr_t(sizeof tail), sizeof tail);
    std::memcpy(dst, &head, sizeof head);
    std::memcpy(dst + n - intptr_t(sizeof tail), &tail, sizeof tail);
}

// Copies n bytes, n >= 1. Glyph rows are short, so a row of up to 16 bytes
// takes one or two moves of a fixed size instead of a call into the C
// library.
inline void CopySpan(uint8_t *dst, const uint8_t *src, intptr_t n) {
    if (n == 8) {
        std::memcpy(dst, src, 8);
    } else if (n > 16) {
        std::memcpy(dst, src, size_t(n));
    } else if (n > 8) {
        CopyShortSpan<uint64_t>(dst, src, n);
    } else if (n >= 4) {
        CopyShortSpan<uint32_t>(dst, src, n);
    } else if (n >= 2) {
        CopyShortSpan<uint16_t>(dst, src, n);
    } else {
        *dst = *src;
    }
}

// Where byte k of eight bytes in memory lies in a 64-bit word moved to or
// from them with memcpy.
constexpr int ByteShift(int k) {
    return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

// Writes table[v] for each of the n source bytes v, except where that is
// 255. Eight bytes at a time are translated into one 64-bit word, blended
// with the window's eight bytes through a mask of the bytes that are 255,
// and stored back whole, so that no byte needs a branch.
inline void TranslateSpan(uint8_t *dst, const uint8_t *src, intptr_t n, const uint8_t *table) {
    intptr_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t t = 0, out;
        for (int k = 0; k < 8; k++) {
            t |= uint64_t(table[src[i + k]]) << ByteShift(k);
        }
        const uint64_t keep = TransparentBytes(t);
        std::memcpy(&out, dst + i, 8);
        out = (out & keep) | (t & ~keep);
        std::memcpy(dst + i, &out, 8);
    }
    for (; i < n; i++) {
        const uint8_t v = table[src[i]];
        if (v != TRANSPARENT) {
            dst[i] = v;
        }
    }
}

// Cuts a run of n pixels starting at *pos to the range low..high: first
// the part beyond high, then the part before low, whose length goes to
// *skip while *pos moves up to low. Result: the pixels left, 0 or less when
// none are.
inline int64_t CutRun(int64_t *pos, int64_t n, int64_t low, int64_t high, int64_t *skip) {
    if (*pos + n - 1 > high) {
        n = high - *pos + 1;
    }
    *skip = 0;
    if (*pos < low) {
        *skip = low - *pos;
        n -= *skip;
        *pos = low;
    }
    return n;
}

// Draws code's glyph with its top-left pixel at window point (x, y), cut to
// the clip rectangle: columns beyond its right edge, then columns before its
// left edge, then rows below its bottom, then rows above its top. Result:
// the glyph's width, whatever of it was drawn.
inline int32_t DrawGlyph(const RAS_WINDOW *window, const RAS_CLIP &clip, int64_t x, int64_t y,
                         const RAS_FONT *font, int32_t code, const uint8_t *table) {
    const uint8_t *glyph = font + GlyphOffset(font, code);
    const int32_t width = GlyphWidth(glyph);
    int64_t skip_cols, skip_rows;
    const int64_t cols = CutRun(&x, width, clip.left, clip.right, &skip_cols);
    if (cols <= 0) {
        return width;
    }
    const int64_t rows = CutRun(&y, FontHeight(font), clip.top, clip.bottom, &skip_rows);
    if (rows <= 0) {
        return width;
    }

    // Both cuts leave the first visible byte inside the glyph.
    const uint8_t *src = glyph + GLYPH_PIXELS + skip_rows * width + skip_cols;
    uint8_t *dst = WindowAt(window, int32_t(x), int32_t(y));
    const intptr_t stride = intptr_t(window->x_max) + 1;
    if (!table) {
        for (int64_t r = 0; r < rows; r++, src += width, dst += stride) {
            CopySpan(dst, src, intptr_t(cols));
        }
    } else {
        for (int64_t r = 0; r < rows; r++, src += width, dst += stride) {
            TranslateSpan(dst, src, intptr_t(cols), table);
        }
    }
    return width;
}

} // namespace

int32_t RAS_font_height(const RAS_FONT *font) {
    return FontHeight(font);
}

int32_t RAS_character_width(const RAS_FONT *font, int32_t code) {
    return GlyphWidth(font + GlyphOffset(font, code));
}

int32_t RAS_character_draw(const RAS_PANE *pane, int32_t x, int32_t y, const RAS_FONT *font,
                           int32_t code, const uint8_t *table) {
    RAS_CLIP clip;
    if (const int32_t r = PaneClip(pane, &clip); r < 0) {
        return r;
    }
    return DrawGlyph(pane->window, clip, int64_t(x) + pane->x0, int64_t(y) + pane->y0, font, code,
                     table);
}

int32_t RAS_string_draw(const RAS_PANE *pane, int32_t x, int32_t y, const RAS_FONT *font,
                        const char *text, const uint8_t *table) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    if (*p == 0) {
        return 0;
    }
    // The clip rectangle is the same for every character; when there is
    // none, each character's result is that of the pane, and so is the
    // last one's.
    RAS_CLIP clip;
    if (const int32_t r = PaneClip(pane, &clip); r < 0) {
        return r;
    }
    // The pen position is kept in 64 bits, so a long text that runs past
    // the 32-bit range keeps moving right instead of wrapping around.
    int64_t pen = int64_t(x) + pane->x0;
    const int64_t top = int64_t(y) + pane->y0;
    int32_t result = 0;
    for (; *p != 0; p++) {
        result = DrawGlyph(pane->window, clip, pen, top, font, *p, table);
        pen += result;
    }
    return result;
}
