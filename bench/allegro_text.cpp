// allegro_text.cpp - Allegro 4's textout_ex with a monochrome font of the
// glyphs the benchmark gives, built the way Allegro holds its own font: one
// range of FONT_GLYPHs behind the monochrome font vtable.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include "allegro_bitmap.h"
#include "allegro_text.h"

#include <cstdlib>
#include <cstring>

namespace allegro_peer {

struct Font {
    FONT font;
    FONT_MONO_DATA range;
};

Font *MakeFont(const uint8_t *rows, int32_t first, int32_t last) {
    const int32_t count = last - first + 1;
    Font *f = new Font{};
    f->range.begin = first;
    f->range.end = last + 1;
    f->range.glyphs = static_cast<FONT_GLYPH **>(std::calloc(size_t(count), sizeof(FONT_GLYPH *)));
    if (!f->range.glyphs) {
        delete f;
        return nullptr;
    }
    for (int32_t i = 0; i < count; i++) {
        FONT_GLYPH *g = static_cast<FONT_GLYPH *>(std::malloc(sizeof(FONT_GLYPH) + 8));
        if (!g) {
            FreeFont(f);
            return nullptr;
        }
        g->w = 8;
        g->h = 8;
        std::memcpy(g->dat, rows + 8 * i, 8);
        f->range.glyphs[i] = g;
    }
    f->font.data = &f->range;
    f->font.height = 8;
    f->font.vtable = font_vtable_mono;
    return f;
}

void FreeFont(Font *f) {
    if (!f) {
        return;
    }
    if (f->range.glyphs) {
        for (int32_t i = 0; i < f->range.end - f->range.begin; i++) {
            std::free(f->range.glyphs[i]);
        }
        std::free(f->range.glyphs);
    }
    delete f;
}

void TextOut(Bitmap *b, const Font *f, const char *text, int32_t x, int32_t y, int32_t color,
             int32_t bg) {
    textout_ex(b->bmp, &f->font, text, x, y, color, bg);
}

} // namespace allegro_peer
