// sdl_line.cpp - lines through SDL2's software renderer on an INDEX8 surface.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "sdl_line.h"
#include "sdl_surface.h"

namespace sdl_peer {

struct LineRenderer {
    SDL_Renderer *renderer;
};

LineRenderer *MakeLineRenderer(Surface *target, bool native_lines) {
    // The hint is read when the renderer is made.
    SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, native_lines ? "2" : "0");
    SDL_Renderer *r = SDL_CreateSoftwareRenderer(target->surface);
    SDL_ResetHint(SDL_HINT_RENDER_LINE_METHOD);
    return r ? new LineRenderer{r} : nullptr;
}

void FreeLineRenderer(LineRenderer *r) {
    if (r) {
        SDL_DestroyRenderer(r->renderer);
        delete r;
    }
}

bool DrawLines(LineRenderer *r, const int32_t *coordinates, size_t lines, uint8_t red,
               uint8_t green, uint8_t blue) {
    bool ok = SDL_SetRenderDrawColor(r->renderer, red, green, blue, 255) == 0;
    for (size_t i = 0; i < lines; i++) {
        const int32_t *c = coordinates + 4 * i;
        ok &= SDL_RenderDrawLine(r->renderer, c[0], c[1], c[2], c[3]) == 0;
    }
    return SDL_RenderFlush(r->renderer) == 0 && ok;
}

} // namespace sdl_peer
