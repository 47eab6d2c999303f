// allegro_transform.h - Allegro 4's scaled and rotated sprites as the
// baseline for the shape transform.
#pragma once

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// pivot_scaled_sprite: the sprite's pixel (cx, cy) lands on (x, y) of the
// target, the sprite turned by angle (tenths of a degree, clockwise on the
// display) and scaled by scale (16.16), colour 0 transparent, clipped.
void PivotScaledSprite(Bitmap *target, Bitmap *sprite, int32_t x, int32_t y, int32_t cx, int32_t cy,
                       int32_t angle, int32_t scale);

} // namespace allegro_peer
