// sdl_peer.cpp - SDL2 colour-key blits (with and without RLE) and SDL's
// colour-key RLE encoding as baselines for shape drawing and encoding.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "sdl_peer.h"
#include "sdl_surface.h"

#include <cstring>
#include <vector>

namespace sdl_peer {

namespace {

// One SDL palette per distinct colour table, kept for the program's life.
SDL_Palette *SharedPalette(const uint8_t *palette768) {
    struct Known {
        uint8_t colors[768];
        SDL_Palette *palette;
    };
    // Each entry keeps the reference that SDL_AllocPalette returned, so a palette outlives its
    // surfaces: freeing a surface drops only that surface's own reference.
    static std::vector<Known> known;
    for (const Known &k : known) {
        if (std::memcmp(k.colors, palette768, 768) == 0) {
            return k.palette;
        }
    }
    SDL_Palette *p = SDL_AllocPalette(256);
    if (!p) {
        return nullptr;
    }
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) {
        colors[i] = SDL_Color{palette768[3 * i], palette768[3 * i + 1], palette768[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(p, colors, 0, 256);
    Known k;
    std::memcpy(k.colors, palette768, 768);
    k.palette = p;
    known.push_back(k);
    return p;
}

} // namespace

Surface *MakeSurface(uint8_t *pixels, int32_t w, int32_t h, const uint8_t *palette768) {
    SDL_Palette *palette = SharedPalette(palette768);
    if (!palette) {
        return nullptr;
    }
    // A surface over the caller's pixels is SDL_PREALLOC: SDL keeps them
    // when it RLE-encodes the surface, instead of freeing them.
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 8, w, SDL_PIXELFORMAT_INDEX8);
    if (!s) {
        return nullptr;
    }
    if (SDL_SetSurfacePalette(s, palette) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    // The wrapper owns the SDL surface but not the pixels, which must outlive it.
    return new Surface{s};
}

void FreeSurface(Surface *s) {
    if (s) {
        SDL_FreeSurface(s->surface);
        delete s;
    }
}

bool SetColorKey(Surface *s, bool rle) {
    const int flag = rle ? (SDL_TRUE | SDL_RLEACCEL) : SDL_TRUE;
    // The flag given to SDL_SetColorKey can turn RLE on but not off; the second call is what
    // clears it when rle is false.
    return SDL_SetColorKey(s->surface, flag, 0) == 0 && SDL_SetSurfaceRLE(s->surface, rle) == 0;
}

bool Blit(Surface *target, Surface *sprite, int32_t x, int32_t y) {
    SDL_Rect r{x, y, sprite->surface->w, sprite->surface->h};
    return SDL_BlitSurface(sprite->surface, nullptr, target->surface, &r) == 0;
}

bool IsRleEncoded(const Surface *s) {
    // SDL sets this flag when it encodes, not when RLE is requested, so a new surface still gives
    // false between SetColorKey and its first blit.
    return (s->surface->flags & SDL_RLEACCEL) != 0;
}

struct RemapTargets {
    // Pixel storage of the two 1 x 1 surfaces, which point into this struct, so it must stay in
    // place while they exist.
    uint8_t pixels[2];
    Surface *target[2];
    int next;
};

RemapTargets *MakeRemapTargets(const uint8_t *palette768) {
    // Both targets start null, so FreeRemapTargets can clean up after either surface fails.
    RemapTargets *t = new RemapTargets{};
    for (int i = 0; i < 2; i++) {
        t->target[i] = MakeSurface(&t->pixels[i], 1, 1, palette768);
        if (!t->target[i]) {
            FreeRemapTargets(t);
            return nullptr;
        }
    }
    return t;
}

void FreeRemapTargets(RemapTargets *t) {
    if (t) {
        FreeSurface(t->target[0]);
        FreeSurface(t->target[1]);
        delete t;
    }
}

bool Remap(RemapTargets *t, Surface *sprite) {
    // From next = 0 the calls use targets 1, 0, 1 and so on. The toggle belongs to t, not to the
    // sprite: two sprites taking strict turns on one t would each meet the same target every time
    // and keep their mapping.
    t->next ^= 1;
    return Blit(t->target[t->next], sprite, 0, 0);
}

std::string Error() {
    return SDL_GetError();
}

} // namespace sdl_peer
