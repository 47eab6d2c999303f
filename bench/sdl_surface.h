// sdl_surface.h - the peer's surface behind sdl_peer::Surface, for the peer
// files (sdl_*.cpp) that call SDL2 on it. Include after <SDL.h>; the
// benchmark programs never see it.
#pragma once

namespace sdl_peer {

struct Surface {
    SDL_Surface *surface;
};

} // namespace sdl_peer
