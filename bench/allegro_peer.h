// allegro_peer.h - the Allegro 4 calls that serve as a baseline, behind a
// narrow interface so that Allegro's header (and its macros) stay in one
// translation unit.
#pragma once

#include <cstdint>

namespace allegro_peer {

// Starts Allegro without a display (SYSTEM_NONE, 8-bit colour depth).
// False when it cannot be started.
bool Start();

// Why Start (or StartFli) returned false, for the rows that cannot run:
// that Allegro did not start, or that the build has no Allegro.
const char *StartError();

// An 8-bit Allegro bitmap holding a copy of w x h pixels (rows of w bytes).
struct Bitmap;
Bitmap *MakeBitmap(const uint8_t *pixels, int32_t w, int32_t h);
void FreeBitmap(Bitmap *b);

// One encode with get_rle_sprite (colour 0 transparent) and the matching
// destroy_rle_sprite; returns the encoded size in bytes as Allegro reports
// it, so that the work cannot be dropped.
int32_t EncodeRle(Bitmap *b);

// The bitmap's pixels: rows of its width, top to bottom. Read copies them
// into out, Fill sets them all to colour c (clear_to_color).
void Read(const Bitmap *b, uint8_t *out);
void Fill(Bitmap *b, uint8_t c);

// An RLE sprite made once with get_rle_sprite (colour 0 transparent).
struct RleSprite;
RleSprite *MakeRleSprite(Bitmap *b);
void FreeRleSprite(RleSprite *s);

// draw_rle_sprite and draw_sprite (masked blit of a bitmap, colour 0
// transparent) with the sprite's top-left corner at (x, y), clipped to the
// target bitmap.
void DrawRle(Bitmap *target, const RleSprite *s, int32_t x, int32_t y);
void DrawMasked(Bitmap *target, Bitmap *sprite, int32_t x, int32_t y);

// Allegro's colour map set so that every light level maps colour v to
// translation[v] (256 entries), and draw_lit_rle_sprite drawing through it:
// in 8-bit mode that is exactly a 256-entry colour translation.
void SetLitTranslation(const uint8_t *translation);
void DrawLitRle(Bitmap *target, const RleSprite *s, int32_t x, int32_t y);

// Lines and ellipses in colour c, clipped by Allegro to the bitmap: line()
// and fastline() from (x0, y0) to (x1, y1), ellipse() and ellipsefill()
// centred on (x, y) with radii rx and ry.
void Line(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c);
void FastLine(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c);
void Ellipse(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c);
void EllipseFill(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c);

} // namespace allegro_peer
