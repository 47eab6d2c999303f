// sdl_peer.h - the SDL2 surface blits and colour-key RLE encoding that serve
// as a baseline for shape drawing and shape encoding, behind a narrow interface so that SDL's
// headers stay in one translation unit.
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

// SDL encodes a colour-keyed sprite with RLE privately and lazily: when a
// blit needs a new mapping of the sprite to its target, SDL drops the old
// encoding and encodes the sprite again. One call of Remap is one such
// encoding (when the sprite has RLE enabled): it blits the sprite onto
// whichever of the two 1 x 1 targets the sprite is not mapped to, so every
// call maps anew, and the blit itself writes one pixel. Calling it on a
// sprite without RLE times the same path without the encoding.
struct RemapTargets;
RemapTargets *MakeRemapTargets(const uint8_t *palette768);
void FreeRemapTargets(RemapTargets *t);
bool Remap(RemapTargets *t, Surface *sprite);

// SDL's last error message.
std::string Error();

} // namespace sdl_peer
