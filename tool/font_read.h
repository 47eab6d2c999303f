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

#include "font_source.h"

#include <cstdint>
#include <string>
#include <vector>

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
