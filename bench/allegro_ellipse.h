// allegro_ellipse.h - Allegro 4's ellipses as the baseline for ellipses.
#pragma once

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// ellipse() and ellipsefill() centred on (x, y) with radii rx and ry in
// colour c, clipped by Allegro to the bitmap.
void Ellipse(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c);
void EllipseFill(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c);

} // namespace allegro_peer
