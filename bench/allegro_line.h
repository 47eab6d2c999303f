// allegro_line.h - Allegro 4's line drawing as the baseline for lines.
#pragma once

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// line() and fastline() from (x0, y0) to (x1, y1) in colour c, clipped by
// Allegro to the bitmap.
void Line(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c);
void FastLine(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c);

} // namespace allegro_peer
