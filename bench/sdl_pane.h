// sdl_pane.h - SDL2's FillRect and rectangle blits as the baseline for the
// pane wipe, copy and scroll.
#pragma once

#include <cstdint>

namespace sdl_peer {

struct Surface;

// SDL_FillRect of the w x h rectangle at (x, y) with colour index c.
bool FillRect(Surface *s, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c);
// SDL_BlitSurface of the w x h rectangle at source (sx, sy) to target
// (tx, ty); source and target may be the same surface.
bool BlitRect(Surface *source, Surface *target, int32_t sx, int32_t sy, int32_t tx, int32_t ty,
              int32_t w, int32_t h);

} // namespace sdl_peer
