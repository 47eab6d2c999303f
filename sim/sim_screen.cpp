// sim_screen.cpp - what the display shows, worked out from the CRT
// controller, attribute, graphics and sequencer registers as they stand,
// and a PNG of it through the DAC.
#include "sim_screen.h"

#include <png.h>

namespace sim_internal {

// width: (CR01 + 1) character clocks of 8, halved when AR10 bit 6 makes two
// clocks one 8-bit pixel. height: the vertical display end (CR12, bit 8 in
// CR07 bit 1, bit 9 in CR07 bit 6) plus 1 lines, halved by double scan
// (CR09 bit 7) and divided by the lines per row (CR09 bits 0-4, plus 1).
// Addresses count in dwords (CR14 bit 6), words (CR17 bit 6 clear) or
// bytes: the offset (CR13, with the vesa adapter's bits 8 and up above it)
// counts two address units per row, the start address CR0C:CR0D one.
SimScreen ScreenGeometry(const Registers &r) {
    const uint8_t *cr = r.crtc.data.data();
    SimScreen s{};
    s.graphics = (r.gc.data[0x06] & 0x01) != 0;
    s.blanked = (r.seq.data[0x01] & 0x20) != 0;
    s.width = (cr[0x01] + 1) * 8;
    if (r.attr[0x10] & 0x40) {
        s.width /= 2;
    }
    const int32_t end = cr[0x12] | (cr[0x07] & 0x02) << 7 | (cr[0x07] & 0x40) << 3;
    s.height = end + 1;
    if (cr[0x09] & 0x80) {
        s.height /= 2;
    }
    s.height /= (cr[0x09] & 0x1F) + 1;
    const uint32_t unit = (cr[0x14] & 0x40) ? 4 : (cr[0x17] & 0x40) ? 1 : 2;
    s.pitch = (uint32_t(r.offset_high) << 8 | cr[0x13]) * 2 * unit;
    s.start = uint32_t(cr[0x0C] << 8 | cr[0x0D]) * unit;
    return s;
}

namespace {

// The displayed colour indices, row by row, each ANDed with mask; pixels
// past the end of video memory read 0.
void ShownIndices(const SimScreen &s, const uint8_t *video, uint8_t *out, uint8_t mask) {
    for (int32_t y = 0; y < s.height; y++) {
        const uint64_t row = s.start + uint64_t(y) * s.pitch;
        uint8_t *line = out + size_t(y) * size_t(s.width);
        for (int32_t x = 0; x < s.width; x++) {
            const uint64_t at = row + uint64_t(x);
            line[x] = at < kSimVideoBytes ? uint8_t(video[at] & mask) : 0;
        }
    }
}

} // namespace

bool ScreenIndices(const Registers &r, const uint8_t *video, std::vector<uint8_t> &out) {
    const SimScreen s = ScreenGeometry(r);
    out.clear();
    if (!s.graphics) {
        return false;
    }
    out.assign(size_t(s.width) * size_t(s.height), 0);
    ShownIndices(s, video, out.data(), 0xFF);
    return true;
}

// Each index goes through the pixel mask, then the DAC; a 6-bit value v
// becomes (v << 2) | (v >> 4), so 0 stays 0 and 63 becomes 255.
bool GrabScreen(const Registers &r, const uint8_t *video, uint8_t *indices, size_t capacity,
                uint8_t *palette, int32_t *width, int32_t *height) {
    const SimScreen s = ScreenGeometry(r);
    const bool shown = s.graphics && s.width > 0 && s.height > 0;
    *width = shown ? s.width : 0;
    *height = shown ? s.height : 0;
    const size_t pixels = shown ? size_t(s.width) * size_t(s.height) : 0;
    if (!shown || indices == nullptr || capacity < pixels) {
        return false;
    }
    ShownIndices(s, video, indices, r.pel_mask);
    for (int32_t i = 0; i < 256; i++) {
        for (int32_t c = 0; c < 3; c++) {
            const uint8_t v = r.dac[size_t(i)][size_t(c)];
            palette[3 * i + c] = s.blanked ? 0 : uint8_t(v << 2 | v >> 4);
        }
    }
    return true;
}

bool SaveScreen(const Registers &r, const uint8_t *video, const char *path) {
    int32_t width = 0, height = 0;
    uint8_t palette[768];
    GrabScreen(r, video, nullptr, 0, palette, &width, &height);
    std::vector<uint8_t> indices(size_t(width) * size_t(height));
    if (path == nullptr || width == 0 ||
        !GrabScreen(r, video, indices.data(), indices.size(), palette, &width, &height)) {
        return false;
    }
    std::vector<uint8_t> rgb(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); i++) {
        for (size_t c = 0; c < 3; c++) {
            rgb[3 * i + c] = palette[3 * size_t(indices[i]) + c];
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace sim_internal
