// font_make.cpp - the font block made from a source font's glyphs.
#include "font_make.h"

#include "font_block.h"
#include "raster.h"

#include <algorithm>
#include <cstring>

// Adds up the size of the whole block first and refuses one above the limit before allocating it,
// then writes the header, the glyph records and the offsets of the 256 codes. Records keep the
// order of font.glyphs, so an index from glyph_of also picks its record's offset. The blank
// record, added only when some code has no glyph, comes last.
std::string MakeFontBlock(const SOURCE_FONT &font, uint8_t foreground, uint8_t background,
                          const FONT_LIMITS &limits, std::vector<uint8_t> &block, int32_t &glyphs) {
    // The blank glyph, of codes without one, is counted before it is made.
    const bool has_blank =
        std::any_of(font.glyph_of.begin(), font.glyph_of.end(), [](int32_t g) { return g < 0; });
    const uint64_t blank_pixels = uint64_t(font.blank_width) * uint64_t(font.height);
    uint64_t size = RAS_FONT_HEADER + (has_blank ? GLYPH_PIXELS + blank_pixels : 0);
    int32_t widest = has_blank ? font.blank_width : 0;
    for (const SOURCE_GLYPH &g : font.glyphs) {
        size += GLYPH_PIXELS + g.bits.size();
        widest = std::max(widest, g.width);
    }
    if (size > limits.block_bytes) {
        return "the block would be " + std::to_string(size) + " bytes, more than " +
               Mebibytes(limits.block_bytes);
    }
    std::vector<const SOURCE_GLYPH *> records;
    for (const SOURCE_GLYPH &g : font.glyphs) {
        records.push_back(&g);
    }
    // Its bits are all zero, so the copy loop below fills it with background. records points to it
    // and into font.glyphs, so neither may move until the records are written.
    const SOURCE_GLYPH blank{font.blank_width,
                             std::vector<uint8_t>(has_blank ? size_t(blank_pixels) : 0)};
    if (has_blank) {
        records.push_back(&blank);
    }
    block.assign(size_t(size), 0);
    uint8_t *b = block.data();
    std::memcpy(b + FONT_MAGIC, FONT_MAGIC_TEXT, 4);
    PutLE32(b + FONT_WIDEST, uint32_t(widest));
    PutLE32(b + FONT_HEIGHT, uint32_t(font.height));
    PutLE32(b + FONT_GLYPHS, uint32_t(records.size()));
    std::vector<uint32_t> offset(records.size());
    uint32_t at = RAS_FONT_HEADER;
    for (size_t i = 0; i < records.size(); i++) {
        offset[i] = at;
        PutLE32(b + at, uint32_t(records[i]->width));
        for (size_t k = 0; k < records[i]->bits.size(); k++) {
            b[at + GLYPH_PIXELS + k] = records[i]->bits[k] ? foreground : background;
        }
        at += uint32_t(GLYPH_PIXELS + records[i]->bits.size());
    }
    // This is the blank record only if some code lacks a glyph; otherwise no code takes this
    // offset. A font without glyphs has only negative codes, so records still holds the blank.
    const uint32_t blank_offset = offset.back();
    for (size_t c = 0; c < 256; c++) {
        const int32_t g = font.glyph_of[c];
        PutLE32(b + FONT_OFFSETS + 4 * c, g < 0 ? blank_offset : offset[size_t(g)]);
    }
    glyphs = int32_t(records.size());
    return "";
}
