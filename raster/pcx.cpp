// pcx.cpp - PCX pictures of one 8-bit plane with the palette appended.
//
// The file image is untrusted: the header must be present, the encoded data
// must lie between the 128-byte header and the 768-byte palette at the end,
// and decoding stops with RAS_BAD_IMAGE as soon as a line would need a byte
// beyond the data.
#include "byte_order.h"
#include "line_buffer.h"
#include "raster.h"

#include <cstring>

namespace {

constexpr int32_t PCX_HEADER = 128;
constexpr int32_t PCX_PALETTE = 768;

} // namespace

uint32_t RAS_PCX_resolution(const uint8_t *image, int32_t file_length) {
    if (file_length < PCX_HEADER) {
        return 0;
    }
    uint32_t width = uint16_t(GetLE16(image + 8) - GetLE16(image + 4) + 1);
    uint32_t height = uint16_t(GetLE16(image + 10) - GetLE16(image + 6) + 1);
    return (width << 16) | height;
}

int32_t RAS_PCX_palette(const uint8_t *image, int32_t file_length, uint8_t *palette) {
    if (file_length < PCX_PALETTE) {
        return RAS_BAD_IMAGE;
    }
    const uint8_t *src = image + (file_length - PCX_PALETTE);
    for (int32_t i = 0; i < PCX_PALETTE; i++) {
        palette[i] = uint8_t(src[i] >> 2);
    }
    return 0;
}

int32_t RAS_PCX_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length) {
    if (file_length < PCX_HEADER + PCX_PALETTE) {
        return RAS_BAD_IMAGE;
    }
    if (image[3] != 8 || image[65] != 1) { // bits per pixel, planes
        return RAS_BAD_IMAGE;
    }
    const int32_t line_length = GetLE16(image + 66);
    const int32_t lines = uint16_t(GetLE16(image + 10) - GetLE16(image + 6)) + 1;
    const uint8_t *p = image + PCX_HEADER;
    const uint8_t *end = image + (file_length - PCX_PALETTE);
    uint8_t *line = RasLineBuffer;

    for (int32_t y = 0; y < lines; y++) {
        int32_t n = 0;
        // At least one packet per line; the packet that reaches the line's
        // length is decoded whole and its excess is dropped.
        do {
            if (p >= end) {
                return RAS_BAD_IMAGE;
            }
            uint8_t b = *p++;
            if (b >= 0xC0) {
                if (p >= end) {
                    return RAS_BAD_IMAGE;
                }
                int32_t run = b & 0x3F;
                std::memset(line + n, *p++, size_t(run));
                n += run;
            } else {
                line[n++] = b;
            }
        } while (n < line_length);
        RAS_line_to_pane(pane, y, line, line_length);
    }
    return 0;
}
