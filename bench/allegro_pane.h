// allegro_pane.h - Allegro 4's fills, blits and pattern fills as the
// baseline for the pane wipe, copy and scroll and the rectangle hatching.
#pragma once

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// A w x h sub-bitmap of parent with its top-left corner at parent's (x, y),
// sharing its pixels; freed with FreeBitmap before the parent.
Bitmap *SubBitmap(Bitmap *parent, int32_t x, int32_t y, int32_t w, int32_t h);
// The address of row y's first pixel.
const uint8_t *RowAddress(const Bitmap *b, int32_t y);
// Copies w x h pixels (rows of the bitmap's width) into the bitmap.
void Write(Bitmap *b, const uint8_t *pixels);

// rectfill() of the inclusive rectangle in colour c.
void RectFill(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c);
// blit() of the w x h rectangle at source (sx, sy) to target (tx, ty);
// source and target may be the same bitmap.
void Blit(const Bitmap *source, Bitmap *target, int32_t sx, int32_t sy, int32_t tx, int32_t ty,
          int32_t w, int32_t h);

// An 8 x 8 pattern bitmap of the checkerboard whose set pixels are those
// with x + y odd (the pixel (0, 7) among them), non-zero where set.
Bitmap *MakeCheckerPattern();
// rectfill() of the inclusive rectangle in colour c through the pattern in
// DRAW_MODE_MASKED_PATTERN, anchored at (0, 0): only the pattern's set
// pixels are written. The drawing mode is solid again afterwards.
void PatternFill(Bitmap *b, Bitmap *pattern, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint8_t c);

} // namespace allegro_peer
