// shpview_png.h - SHPVIEW's PNG writer: 8-bit RGB pictures through libpng.
#pragma once

#include "png_message.h"

#include <cstdint>
#include <cstdio>

// Writes width x height pixels of rgb, 3 bytes each, row by row, to f as an
// 8-bit RGB PNG. Result: true, or false with message saying why.
bool WritePng(FILE *f, int32_t width, int32_t height, const uint8_t *rgb, PNG_MESSAGE *message);
