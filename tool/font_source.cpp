// font_source.cpp - the budget of a font source's glyphs, and the helpers
// that its readers share.
#include "font_source.h"

#include "font_block.h"
#include "raster.h"

// Keeps the running size of a font's glyphs and stores them by code. The console font readers
// reserve a glyph before building its bits, so an oversized font is refused before that memory is
// taken. The blank glyph is not counted here; MakeFontBlock adds it.
std::string ReserveGlyph(SOURCE_FONT &font, uint64_t pixels, const FONT_LIMITS &limits) {
    font.pixels += GLYPH_PIXELS + pixels;
    if (font.pixels + RAS_FONT_HEADER > limits.block_bytes) {
        return "the glyphs take more than the " + Mebibytes(limits.block_bytes) +
               " that a block may hold";
    }
    return "";
}

void KeepGlyph(SOURCE_FONT &font, size_t code, SOURCE_GLYPH g) {
    font.glyph_of[code] = int32_t(font.glyphs.size());
    font.glyphs.push_back(std::move(g));
}

bool WholeNumber(std::string_view text, int64_t low, int64_t high, int64_t &value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        i++;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v stays below about 10 times 2^40 and cannot overflow,
        // however long the text.
        if (v > (int64_t(1) << 40)) {
            return false;
        }
    }
    value = negative ? -v : v;
    return value >= low && value <= high;
}

std::string Mebibytes(uint64_t bytes) {
    // Rounds down to whole units: 67108864 gives 64.
    return std::to_string(bytes >> 20) + " MiB";
}
