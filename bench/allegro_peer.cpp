// allegro_peer.cpp - Allegro 4 as a baseline for shape encoding and drawing,
// lines and ellipses.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_bitmap.h"
#include "allegro_peer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace allegro_peer {

// Passing atexit lets Allegro register its own shutdown, so there is no matching stop call.
// StartFli fills in system_none's timer and mutex hooks before it calls this.
bool Start() {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return false;
    }
    set_color_depth(8);
    return true;
}

const char *StartError() {
    return "Allegro did not start";
}

Bitmap *MakeBitmap(const uint8_t *pixels, int32_t w, int32_t h) {
    BITMAP *bmp = create_bitmap_ex(8, w, h);
    if (!bmp) {
        return nullptr;
    }
    // Rows go through line[] one by one; the input is packed, so with w = 640 row 2 starts at byte
    // 1280.
    for (int32_t y = 0; y < h; y++) {
        std::memcpy(bmp->line[y], pixels + size_t(y) * size_t(w), size_t(w));
    }
    return new Bitmap{bmp};
}

void FreeBitmap(Bitmap *b) {
    if (b) {
        destroy_bitmap(b->bmp);
        delete b;
    }
}

int32_t EncodeRle(Bitmap *b) {
    RLE_SPRITE *s = get_rle_sprite(b->bmp);
    if (!s) {
        return -1;
    }
    // Read before the destroy, which frees the sprite that holds the field.
    int32_t size = s->size;
    destroy_rle_sprite(s);
    return size;
}

void Read(const Bitmap *b, uint8_t *out) {
    const size_t w = size_t(b->bmp->w);
    for (int32_t y = 0; y < b->bmp->h; y++) {
        std::memcpy(out + size_t(y) * w, b->bmp->line[y], w);
    }
}

void Fill(Bitmap *b, uint8_t c) {
    clear_to_color(b->bmp, c);
}

struct RleSprite {
    RLE_SPRITE *rle;
};

// The sprite keeps its own encoded pixels, so b may be freed first. Null when the encoding fails.
RleSprite *MakeRleSprite(Bitmap *b) {
    RLE_SPRITE *s = get_rle_sprite(b->bmp);
    return s ? new RleSprite{s} : nullptr;
}

void FreeRleSprite(RleSprite *s) {
    if (s) {
        destroy_rle_sprite(s->rle);
        delete s;
    }
}

void DrawRle(Bitmap *target, const RleSprite *s, int32_t x, int32_t y) {
    draw_rle_sprite(target->bmp, s->rle, x, y);
}

void DrawMasked(Bitmap *target, Bitmap *sprite, int32_t x, int32_t y) {
    draw_sprite(target->bmp, sprite->bmp, x, y);
}

void SetLitTranslation(const uint8_t *translation) {
    // Static because color_map keeps only the pointer. Each call overwrites this one table, so the
    // latest translation applies to every lit draw.
    static COLOR_MAP map;
    for (int level = 0; level < PAL_SIZE; level++) {
        std::memcpy(map.data[level], translation, PAL_SIZE);
    }
    color_map = &map;
}

// Needs an earlier SetLitTranslation. Level 0 is as good as another, since all 256 rows of the map
// are equal.
void DrawLitRle(Bitmap *target, const RleSprite *s, int32_t x, int32_t y) {
    draw_lit_rle_sprite(target->bmp, s->rle, x, y, 0);
}

// The colour needs no makecol: in an 8-bit bitmap it is the palette index itself, here and in the
// three calls below.
void Line(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    line(b->bmp, x0, y0, x1, y1, c);
}

void FastLine(Bitmap *b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    fastline(b->bmp, x0, y0, x1, y1, c);
}

void Ellipse(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c) {
    ellipse(b->bmp, x, y, rx, ry, c);
}

void EllipseFill(Bitmap *b, int32_t x, int32_t y, int32_t rx, int32_t ry, uint8_t c) {
    ellipsefill(b->bmp, x, y, rx, ry, c);
}

} // namespace allegro_peer
