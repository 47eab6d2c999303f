// allegro_fade.h - Allegro 4's fade_interpolate as the baseline for the
// window fade's colour stepping.
#pragma once

#include <cstdint>

namespace allegro_peer {

// A fade between two 6-bit palettes of 256 colours (R, G, B per entry),
// held as Allegro PALETTEs made once.
struct Fade;
Fade *MakeFade(const uint8_t *source, const uint8_t *dest);
void FreeFade(Fade *f);

// All 256 colours interpolated in steps calls of fade_interpolate, their
// positions spread evenly over Allegro's 0 to 64, each into the fade's
// output palette. Returns a byte of the last output, so that the work
// cannot be dropped.
uint8_t FadeInterpolate(Fade *f, int32_t steps);

} // namespace allegro_peer
