// font_block.h - the layout of a font block: where its height, its offset
// table and each glyph's width and pixels lie, and the values that FONTCUT
// writes into the three header fields the drawing operations do not read.
#pragma once

#include "byte_order.h"
#include "raster.h"

#include <cstdint>

// Offsets within the font block and within a glyph.
enum : uint32_t {
    FONT_MAGIC = 0,   // FONTCUT: the four bytes FONT_MAGIC_TEXT
    FONT_WIDEST = 4,  // FONTCUT: the widest glyph's width
    FONT_HEIGHT = 8,  // the rows of every glyph, signed
    FONT_GLYPHS = 12, // FONTCUT: the number of glyphs in the block
    FONT_OFFSETS = 16,
    GLYPH_PIXELS = 4, // the width comes first, then the pixels
};
static_assert(FONT_OFFSETS + 4 * 256 == RAS_FONT_HEADER);

// Format and version of the blocks that FONTCUT writes.
constexpr char FONT_MAGIC_TEXT[4] = {'Q', 'F', 'N', '1'};

inline int32_t FontHeight(const uint8_t *font) {
    return int32_t(GetLE32(font + FONT_HEIGHT));
}

// Offset of code's glyph; code must have an entry in the offset table.
inline uint32_t GlyphOffset(const uint8_t *font, int32_t code) {
    return GetLE32(font + FONT_OFFSETS + 4 * intptr_t(code));
}

inline int32_t GlyphWidth(const uint8_t *glyph) {
    return int32_t(GetLE32(glyph));
}
