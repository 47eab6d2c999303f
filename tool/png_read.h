// png_read.h - a PNG file held in memory, read as a paletted picture.
//
// libpng reports its errors with longjmp, so every call into it happens in
// one function that owns nothing needing a destructor; whatever libpng
// refuses comes back as a result with its reason in words.
#pragma once

#include "png_message.h"

#include <cstddef>
#include <cstdint>

// What a PNG file says of itself, and why it was refused.
struct PNG_FACTS {
    uint32_t width, height;
    int32_t color_type;      // as the IHDR chunk gives it
    int32_t bit_depth;       // bits per sample
    int32_t palette_entries; // of the PLTE chunk, 0 to 256
    uint8_t palette[768];    // its 8-bit levels: red, green, blue
    int32_t transparency;    // 1 when a tRNS chunk is present
    int32_t least_opaque;    // the palette entry of the lowest alpha in tRNS, -1 without
    int32_t least_alpha;     // its alpha, 0 to 255
    PNG_MESSAGE refusal;     // why the file was refused
};

// Reads the chunks in front of the image data into facts. With pixels not
// null it also decodes the picture, one byte per pixel (pictures of 1, 2 and
// 4 bits per pixel are expanded), into pixels: width x height bytes, rows
// without gaps. Only a paletted picture of at most 8 bits per pixel is
// accepted. Result 0, or -1 with facts->refusal.text saying why.
int32_t png_read(const uint8_t *file, size_t length, PNG_FACTS *facts, uint8_t *pixels);
