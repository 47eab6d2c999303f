// font_bdf.h - the reader of BDF fonts.
#pragma once

#include "font_source.h"

#include <string>
#include <vector>

// Result: empty, or what is wrong, from its line on.
std::string ReadBdf(const std::vector<uint8_t> &data, bool decompressed, const FONT_LIMITS &limits,
                    SOURCE_FONT &font);
