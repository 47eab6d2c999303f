// font_source.h - what a font source is read into, the budget that the
// readers keep to, and the helpers they share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which source glyph a code gets from a console font: through its Unicode
// table (the default when it has one) or by glyph number.
enum class FONT_MAP { DEFAULT, UNICODE, GLYPH };

// The budget of one conversion.
struct FONT_LIMITS {
    size_t source_bytes;  // the largest source, also after decompression
    uint64_t block_bytes; // the largest block, and so the most glyph pixels kept
    size_t line;          // the longest BDF line
};

// FONTCUT's own budget.
constexpr FONT_LIMITS FONTCUT_LIMITS{size_t(64) << 20, uint64_t(256) << 20, 65536};

// One glyph of the source: width x height bits, 1 for set, row by row.
struct SOURCE_GLYPH {
    int32_t width;
    std::vector<uint8_t> bits;
};

// What the block is made from.
struct SOURCE_FONT {
    std::string kind; // "PSF 1", "PSF 2" or "BDF"
    int32_t height = 0;
    int32_t blank_width = 0; // of the glyph of codes without one
    std::vector<SOURCE_GLYPH> glyphs;
    std::array<int32_t, 256> glyph_of; // index into glyphs, or -1
    uint64_t pixels = 0;               // in all glyphs
    std::string note;                  // to be said, when not empty
};

// Counts a glyph of the given pixels against the budget before it is made.
// Result: empty, or why it does not fit.
std::string ReserveGlyph(SOURCE_FONT &font, uint64_t pixels, const FONT_LIMITS &limits);

// Stores g, counted by ReserveGlyph, as the glyph of code.
void KeepGlyph(SOURCE_FONT &font, size_t code, SOURCE_GLYPH g);

// A whole number from text: optional sign and decimal digits, within
// [low, high]. False when it is not one.
bool WholeNumber(std::string_view text, int64_t low, int64_t high, int64_t &value);

// A budget in words: "64 MiB".
std::string Mebibytes(uint64_t bytes);
