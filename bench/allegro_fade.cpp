// allegro_fade.cpp - Allegro 4's palette interpolation.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_fade.h"

namespace allegro_peer {

struct Fade {
    PALETTE from, to, output;
};

namespace {

void ToPalette(const uint8_t *rgb, PALETTE out) {
    // rgb must hold 768 bytes: entry 255 is read from bytes 765 to 767.
    for (int i = 0; i < PAL_SIZE; i++) {
        out[i].r = rgb[3 * i];
        out[i].g = rgb[3 * i + 1];
        out[i].b = rgb[3 * i + 2];
        out[i].filler = 0;
    }
}

} // namespace

Fade *MakeFade(const uint8_t *source, const uint8_t *dest) {
    Fade *f = new Fade{};
    ToPalette(source, f->from);
    ToPalette(dest, f->to);
    return f;
}

void FreeFade(Fade *f) {
    delete f;
}

uint8_t FadeInterpolate(Fade *f, int32_t steps) {
    // Counting from 1 leaves out position 0 and puts the last call at 64: steps = 3 gives 21, 42
    // and 64. With zero steps nothing is interpolated, and the byte returned is what output
    // already holds, 0 in a new fade.
    for (int32_t step = 1; step <= steps; step++) {
        fade_interpolate(f->from, f->to, f->output, int(step * 64 / steps), 0, PAL_SIZE - 1);
    }
    return f->output[PAL_SIZE - 1].b;
}

} // namespace allegro_peer
