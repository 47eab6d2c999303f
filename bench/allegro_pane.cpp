// allegro_pane.cpp - Allegro 4's rectfill, blit and masked pattern fill on
// 8-bit memory bitmaps.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_bitmap.h"
#include "allegro_pane.h"

#include <cstring>

namespace allegro_peer {

Bitmap *SubBitmap(Bitmap *parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    BITMAP *sub = create_sub_bitmap(parent->bmp, x, y, w, h);
    // Null when Allegro makes no sub-bitmap; the wrapper is allocated only once there is something
    // to hold.
    return sub ? new Bitmap{sub} : nullptr;
}

const uint8_t *RowAddress(const Bitmap *b, int32_t y) {
    return b->bmp->line[y];
}

void Write(Bitmap *b, const uint8_t *pixels) {
    const size_t w = size_t(b->bmp->w);
    for (int32_t y = 0; y < b->bmp->h; y++) {
        // pixels is packed, but a sub-bitmap's rows lie as far apart as its parent's, so each row
        // goes to its own address: with w = 640, row 2 comes from pixels + 1280.
        std::memcpy(b->bmp->line[y], pixels + size_t(y) * w, w);
    }
}

void RectFill(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    rectfill(b->bmp, x0, y0, x1, y1, c);
}

void Blit(const Bitmap *source, Bitmap *target, int32_t sx, int32_t sy, int32_t tx, int32_t ty,
          int32_t w, int32_t h) {
    blit(source->bmp, target->bmp, sx, sy, tx, ty, w, h);
}

Bitmap *MakeCheckerPattern() {
    BITMAP *p = create_bitmap_ex(8, 8, 8);
    if (!p) {
        return nullptr;
    }
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            p->line[y][x] = (x + y) % 2 ? 1 : 0;
        }
    }
    return new Bitmap{p};
}

void PatternFill(Bitmap *b, Bitmap *pattern, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint8_t c) {
    // The drawing mode is Allegro's global state: without solid_mode() below, later fills and
    // lines would go through this pattern too, even after it is freed. Allegro needs pattern sides
    // that are powers of two.
    drawing_mode(DRAW_MODE_MASKED_PATTERN, pattern->bmp, 0, 0);
    rectfill(b->bmp, x0, y0, x1, y1, c);
    solid_mode();
}

} // namespace allegro_peer
