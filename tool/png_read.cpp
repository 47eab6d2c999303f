// png_read.cpp - a PNG file held in memory, read as a paletted picture.
#include "png_read.h"

#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// The file being read.
struct PNG_CURSOR {
    const uint8_t *file;
    size_t length;
    // Never exceeds length; on_read depends on that.
    size_t position;
};

void on_read(png_structp png, png_bytep data, size_t n) {
    PNG_CURSOR *cursor = static_cast<PNG_CURSOR *>(png_get_io_ptr(png));
    // Compares with the bytes left instead of adding n to position, which could overflow.
    // png_error does not return, so the copy below runs only when all n bytes are there.
    if (n > cursor->length - cursor->position) {
        png_error(png, "the file ends early");
    }
    std::memcpy(data, cursor->file + cursor->position, n);
    cursor->position += n;
}

// The palette type has no case because take_facts asks only about pictures it refuses for not
// being paletted.
const char *color_type_words(int32_t type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGB with alpha";
    default:
        return "unknown";
    }
}

// The facts of the chunks that libpng has read; false with the refusal when
// the picture is not paletted.
bool take_facts(png_structp png, png_infop info, PNG_FACTS *facts) {
    // Filled in before the colour type is judged, so a refused picture still reports its size and
    // format.
    facts->width = png_get_image_width(png, info);
    facts->height = png_get_image_height(png, info);
    facts->color_type = png_get_color_type(png, info);
    facts->bit_depth = png_get_bit_depth(png, info);
    if (facts->color_type != PNG_COLOR_TYPE_PALETTE) {
        // bit_depth counts bits per sample, so the message multiplies by the channels: RGB with
        // 8-bit samples gives 3 * 8 = 24.
        const int32_t channels = png_get_channels(png, info);
        std::snprintf(facts->refusal.text, sizeof facts->refusal.text,
                      "it is a %s picture of %d bits per pixel, not a paletted one of at most 8 "
                      "bits per pixel",
                      color_type_words(facts->color_type), channels * facts->bit_depth);
        return false;
    }
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        facts->palette_entries = entries;
        // Levels behind the last entry keep the zeros that png_read put there.
        for (int i = 0; i < entries; i++) {
            facts->palette[3 * i] = palette[i].red;
            facts->palette[3 * i + 1] = palette[i].green;
            facts->palette[3 * i + 2] = palette[i].blue;
        }
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != 0) {
        facts->transparency = 1;
        for (int i = 0; i < alphas; i++) {
            // The first entry is taken unconditionally, as least_opaque is still -1. The strict
            // comparison then keeps the earliest of equal alphas: 255, 0, 0 gives entry 1 with
            // alpha 0.
            if (facts->least_opaque < 0 || alpha[i] < facts->least_alpha) {
                facts->least_opaque = i;
                facts->least_alpha = alpha[i];
            }
        }
    }
    return true;
}

} // namespace

int32_t png_read(const uint8_t *file, size_t length, PNG_FACTS *facts, uint8_t *pixels) {
    *facts = PNG_FACTS{};
    // Zero is a valid palette entry, so "none" needs a value of its own.
    facts->least_opaque = -1;
    PNG_CURSOR cursor{file, length, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &facts->refusal, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(facts->refusal.text, sizeof facts->refusal.text,
                      "cannot start the PNG decoder");
        return -1;
    }
    // Errors raised in the calls below land here with the refusal text already written. png and
    // info are not changed after setjmp, so their values are still defined after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    // A chunk that libpng holds in memory is at most the file's size, and
    // never beyond 8 MB; unknown chunks are skipped.
    png_set_chunk_malloc_max(png, length < (8u << 20) ? length + 1 : 8u << 20);
    // Limits how many ancillary chunks libpng stores, so a file full of small ones cannot take up
    // memory without bound.
    png_set_chunk_cache_max(png, 1000);
    png_set_read_fn(png, &cursor, on_read);
    // Stops at the start of the image data; the palette and transparency chunks stand before it.
    png_read_info(png, info);
    bool accepted = take_facts(png, info, facts);
    // With pixels null only the facts are gathered, which lets a caller learn width and height
    // before providing the buffer.
    if (accepted && pixels) {
        png_set_packing(png); // 1, 2 and 4 bits per pixel to one byte each
        // Gives 7 passes for an interlaced picture and 1 otherwise. Like the packing, it must be
        // requested before png_read_update_info, which works out the resulting row size.
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // Rows are placed width bytes apart, so a longer row would run into the next. At 4 bits
        // per pixel a row of 10 pixels is 5 bytes in the file and must be 10 here.
        if (png_get_rowbytes(png, info) != facts->width) {
            png_error(png, "the rows do not decode to one byte per pixel");
        }
        // Every pass visits all rows with the same buffer, since each interlace pass adds its
        // pixels to those of the passes before.
        for (int pass = 0; pass < passes; pass++) {
            for (uint32_t y = 0; y < facts->height; y++) {
                png_read_row(png, pixels + size_t(y) * facts->width, nullptr);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // A picture that take_facts turned down also ends here, with its reason already in refusal.
    return accepted ? 0 : -1;
}
