// font_read.h - FONTCUT's readers of console fonts (PSF 1, PSF 2, also
// gzip-compressed) and BDF fonts, and the font block made from what they
// read.
//
// Every source is untrusted: the readers check all sizes against the data
// before anything is read, keep to the budget of a FONT_LIMITS record, and
// name every fault with its byte offset (in the decompressed data for a gzip
// file) or its line. Faults come back as values; nothing here prints or
// ends the process.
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

enum class FONT_READ {
    OK,
    DAMAGED,    // why: what is wrong, from its offset or line on when it has one
    NOT_A_FONT, // why: that the (decompressed) data is of no kind read here
};

struct FONT_READ_RESULT {
    FONT_READ status;
    bool decompressed; // the source was gzip data
    std::string why;
};

// Tells the kind of the source by its first bytes (1F 8B gzip, decompressed
// first and then told again; 36 04 PSF 1; 72 B5 4A 86 PSF 2; "STARTFONT"
// BDF) and reads it into font.
FONT_READ_RESULT ReadFont(const std::vector<uint8_t> &file, FONT_MAP map, const FONT_LIMITS &limits,
                          SOURCE_FONT &font);

// The font block of the source's glyphs, with the codes that have none
// sharing one blank glyph, and the number of glyphs it holds. Result:
// empty, or why no block can be made.
std::string MakeFontBlock(const SOURCE_FONT &font, uint8_t foreground, uint8_t background,
                          const FONT_LIMITS &limits, std::vector<uint8_t> &block, int32_t &glyphs);

// A whole number from text: optional sign and decimal digits, within
// [low, high]. False when it is not one.
bool WholeNumber(std::string_view text, int64_t low, int64_t high, int64_t &value);

// A budget in words: "64 MiB".
std::string Mebibytes(uint64_t bytes);
