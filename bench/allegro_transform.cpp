// allegro_transform.cpp - Allegro 4's pivot_scaled_sprite on 8-bit bitmaps.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_bitmap.h"
#include "allegro_transform.h"

namespace allegro_peer {

void PivotScaledSprite(Bitmap *target, Bitmap *sprite, int32_t x, int32_t y, int32_t cx, int32_t cy,
                       int32_t angle, int32_t scale) {
    // Allegro's angles are 16.16 fractions of 256 to the full turn.
    const fixed a = fixed(int64_t(angle) * 256 * 65536 / 3600);
    pivot_scaled_sprite(target->bmp, sprite->bmp, x, y, cx, cy, a, scale);
}

} // namespace allegro_peer
