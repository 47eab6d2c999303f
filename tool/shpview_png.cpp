// shpview_png.cpp - SHPVIEW's PNG writer.
#include "shpview_png.h"

#include <csetjmp>
#include <cstddef>

// Encodes the caller's pixels in the order libpng requires, creating its structs, arming the error
// jump, then writing header, rows and end, and leaves f open for the caller to close.
bool WritePng(FILE *f, int32_t width, int32_t height, const uint8_t *rgb, PNG_MESSAGE *message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
    if (!png) {
        std::snprintf(message->text, sizeof message->text, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message->text, sizeof message->text, "cannot start the PNG encoder");
        return false;
    }
    // Nothing with a destructor lives across setjmp.
    if (setjmp(png_jmpbuf(png))) {
        // A libpng error in any later call jumps back to the setjmp and ends up here, so both
        // structs are freed on this path too.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++) {
        // Rows are packed without padding: at width 800, row 2 starts at byte 4800.
        png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
