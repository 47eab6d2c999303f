// font_psf.h - the readers of PSF 1 and PSF 2 console fonts.
#pragma once

#include "font_source.h"

#include <cstdint>
#include <string>
#include <vector>

// Where a fault of a binary source lies, for its message.
struct WHERE {
    bool decompressed; // offsets count in the decompressed data
};

// "offset N" of the source, or of its decompressed data.
std::string At(WHERE where, uint64_t offset);

// Result: empty, or what is wrong, from its offset on when it has one.
std::string ReadPsf1(const std::vector<uint8_t> &data, WHERE where, FONT_MAP map,
                     const FONT_LIMITS &limits, SOURCE_FONT &font);
std::string ReadPsf2(const std::vector<uint8_t> &data, WHERE where, FONT_MAP map,
                     const FONT_LIMITS &limits, SOURCE_FONT &font);
