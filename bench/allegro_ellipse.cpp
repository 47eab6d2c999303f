// allegro_ellipse.cpp - Allegro 4's ellipse() and ellipsefill() on an 8-bit
// bitmap.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_bitmap.h"
#include "allegro_ellipse.h"

namespace allegro_peer {

void Ellipse(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c) {
    ellipse(b->bmp, x, y, rx, ry, c);
}

void EllipseFill(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c) {
    ellipsefill(b->bmp, x, y, rx, ry, c);
}

} // namespace allegro_peer
