// allegro_line.cpp - Allegro 4's line() and fastline() on an 8-bit bitmap.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_bitmap.h"
#include "allegro_line.h"

namespace allegro_peer {

void Line(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    line(b->bmp, x0, y0, x1, y1, c);
}

void FastLine(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    fastline(b->bmp, x0, y0, x1, y1, c);
}

} // namespace allegro_peer
