// png_message.h - where libpng's errors go, for the PNG reader and writer.
//
// libpng reports an error through a callback that must not return: it
// writes the message into the record that the decoder or encoder was
// started with (its error pointer) and jumps back to the caller's setjmp.
// Warnings are not reported.
#pragma once

#include <cstdio>
#include <png.h>

struct PNG_MESSAGE {
    char text[256];
};

[[noreturn]] inline void PngError(png_structp png, png_const_charp message) {
    auto *m = static_cast<PNG_MESSAGE *>(png_get_error_ptr(png));
    std::snprintf(m->text, sizeof m->text, "%s", message);
    png_longjmp(png, 1);
}

inline void PngWarning(png_structp, png_const_charp) {}
