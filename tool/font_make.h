// font_make.h - the font block made from a source font's glyphs.
#pragma once

#include "font_source.h"

#include <cstdint>
#include <string>
#include <vector>

// The font block of the source's glyphs, with the codes that have none
// sharing one blank glyph, and the number of glyphs it holds. Result:
// empty, or why no block can be made.
std::string MakeFontBlock(const SOURCE_FONT &font, uint8_t foreground, uint8_t background,
                          const FONT_LIMITS &limits, std::vector<uint8_t> &block, int32_t &glyphs);
