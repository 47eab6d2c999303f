// allegro_text.h - Allegro 4's textout as the baseline for text.
#pragma once

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// An Allegro monochrome font of 8 x 8 glyphs for the character codes first
// to last: glyph c is the 8 bytes rows[8 * (c - first)] on, one a row from
// the top, the leftmost pixel in bit 7. Null when it cannot be made.
struct Font;
Font *MakeFont(const uint8_t *rows, int32_t first, int32_t last);
void FreeFont(Font *f);

// textout_ex of text with its top-left corner at (x, y): set pixels in
// colour color, clear ones in bg, or left alone when bg is -1.
void TextOut(Bitmap *b, const Font *f, const char *text, int32_t x, int32_t y, int32_t color,
             int32_t bg);

} // namespace allegro_peer
