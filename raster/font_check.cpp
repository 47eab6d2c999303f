// font_check.cpp - the check of a font block that comes from outside.
//
// The text operations trust their font. Before an application draws with a
// font it has loaded from disk, this check looks at everything that they
// read for any byte code: the height, the 256 offsets and each glyph's width
// and pixels, and refuses the block when any of it lies outside.
#include "font_block.h"
#include "raster.h"

int32_t RAS_font_check(const RAS_FONT *font, int32_t length) {
    if (length < RAS_FONT_HEADER) {
        return RAS_BAD_IMAGE;
    }
    const int64_t height = FontHeight(font);
    if (height < 0 || height > RAS_FONT_MAX_SIDE) {
        return RAS_BAD_IMAGE;
    }
    for (int32_t code = 0; code < 256; code++) {
        const int64_t at = GlyphOffset(font, code);
        if (at + GLYPH_PIXELS > length) {
            return RAS_BAD_IMAGE;
        }
        const int64_t width = GlyphWidth(font + at);
        if (width < 0 || width > RAS_FONT_MAX_SIDE || at + GLYPH_PIXELS + width * height > length) {
            return RAS_BAD_IMAGE;
        }
    }
    return 0;
}
