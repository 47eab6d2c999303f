// allegro_peer.cpp - Allegro 4 as a baseline for the shape encoder.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_peer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace allegro_peer {

struct Bitmap {
    BITMAP *bmp;
};

bool Start() {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return false;
    }
    set_color_depth(8);
    return true;
}

Bitmap *MakeBitmap(const uint8_t *pixels, int32_t w, int32_t h) {
    BITMAP *bmp = create_bitmap_ex(8, w, h);
    if (!bmp) {
        return nullptr;
    }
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
    int32_t size = s->size;
    destroy_rle_sprite(s);
    return size;
}

} // namespace allegro_peer
