// sdl_pane.cpp - SDL2's FillRect and BlitSurface on INDEX8 surfaces.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "sdl_pane.h"
#include "sdl_surface.h"

namespace sdl_peer {

bool FillRect(Surface *s, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c) {
    SDL_Rect r{x, y, w, h};
    // SDL writes c as the raw pixel value on an INDEX8 surface, with no palette lookup, and clips
    // the rectangle.
    return SDL_FillRect(s->surface, &r, c) == 0;
}

bool BlitRect(Surface *source, Surface *target, int32_t sx, int32_t sy, int32_t tx, int32_t ty,
              int32_t w, int32_t h) {
    SDL_Rect from{sx, sy, w, h}, to{tx, ty, w, h};
    // SDL overwrites the target rectangle with the clipped one, so it is a local copy.
    return SDL_BlitSurface(source->surface, &from, target->surface, &to) == 0;
}

} // namespace sdl_peer
