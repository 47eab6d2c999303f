// sdl_peer.h - the SDL2 surface blits that serve as a baseline for shape
// drawing, behind a narrow interface so that SDL's headers stay in one
// translation unit.
#pragma once

#include <cstdint>
#include <string>

namespace sdl_peer {

// An 8-bit (INDEX8) surface over pixels that the caller owns, rows of w
// bytes, with the 256-colour palette given as 8-bit R, G, B triples. Every
// surface made from the same palette shares one SDL palette, so that blits
// between them copy indices unchanged.
struct Surface;
Surface *MakeSurface(uint8_t *pixels, int32_t w, int32_t h, const uint8_t *palette768);
void FreeSurface(Surface *s);

// Makes colour 0 the surface's colour key, with SDL's RLE acceleration when
// rle is true.
bool SetColorKey(Surface *s, bool rle);

// One SDL_BlitSurface of the whole sprite with its top-left corner at (x, y)
// of the target, clipped by SDL to the target. False when SDL reports an
// error.
bool Blit(Surface *target, Surface *sprite, int32_t x, int32_t y);

// True when the sprite holds SDL's RLE encoding: SDL encodes lazily, on the
// first blit that maps the sprite to a target.
bool IsRleEncoded(const Surface *s);

// SDL's last error message.
std::string Error();

} // namespace sdl_peer
