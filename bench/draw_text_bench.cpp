// draw_text_bench.cpp - text (W15): 50 rows of the 80-character WL_TEXT80
// with the default 8 x 8 font, 4,000 characters per op, drawn opaque and
// through the translation table X (X[v] = 255 - v, which turns the font's
// clear pixels, 0, into 255, left alone), beside Allegro 4's textout_ex
// with a monochrome font of the same glyphs, opaque (background 0) and
// transparent, and memcpy of the 256,000 bytes that the characters cover.
#include "allegro_peer.h"
#include "allegro_text.h"
#include "bench_support.h"
#include "font_block.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char WL_TEXT80[] =
    "The quick brown fox jumps over the lazy dog 0123456789 .,;:!?+-*/=<>[]()ABCDEFGH";
constexpr int32_t TEXT_ROWS = 50;
constexpr double CHARACTERS = TEXT_ROWS * 80;
static_assert(sizeof WL_TEXT80 == 81);

// The Allegro font's range: the printable codes of the block.
constexpr int32_t FIRST_CODE = 32, LAST_CODE = 255;

struct TextCase {
    Bytes font;
    Bytes table;
    std::vector<uint8_t> pixels;
    std::unique_ptr<Picture> picture;
    allegro_peer::Bitmap *bitmap = nullptr;
    allegro_peer::Font *allegro_font = nullptr;
    std::string error;

    TextCase() : font(ReadFile(RAS_FONT_8X8_PATH)), table(256) {
        for (int v = 0; v < 256; v++) {
            table[size_t(v)] = uint8_t(255 - v);
        }
        pixels.assign(size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H, 0);
        picture = std::make_unique<Picture>(pixels.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
        if (RAS_font_check(font.data(), int32_t(font.size())) != 0 ||
            RAS_font_height(font.data()) != 8) {
            error = std::string("no 8 x 8 font in ") + RAS_FONT_8X8_PATH;
            return;
        }
        // The Allegro font: a pixel is set where the block's glyph byte is
        // not 0, the value of clear pixels in the default fonts.
        std::vector<uint8_t> rows;
        for (int32_t c = FIRST_CODE; c <= LAST_CODE; c++) {
            const uint8_t *glyph = font.data() + GlyphOffset(font.data(), c);
            if (GlyphWidth(glyph) != 8) {
                error = "glyph " + std::to_string(c) + " of the 8 x 8 font is not 8 wide";
                return;
            }
            for (int32_t y = 0; y < 8; y++) {
                uint8_t bits = 0;
                for (int32_t x = 0; x < 8; x++) {
                    bits |= uint8_t((glyph[GLYPH_PIXELS + 8 * y + x] != 0) << (7 - x));
                }
                rows.push_back(bits);
            }
        }
        static const bool allegro = allegro_peer::Start();
        if (allegro) {
            bitmap = allegro_peer::MakeBitmap(pixels.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
            allegro_font = allegro_peer::MakeFont(rows.data(), FIRST_CODE, LAST_CODE);
        }
        if (bitmap && allegro_font && !SamePixels()) {
            error = "Allegro's text differs from the kit's";
        }
    }

    // Whether the two draw the same: the kit's text through X (set pixels
    // 254, clear ones left alone) and Allegro's in colour 254, both over 0.
    bool SamePixels();
};

TextCase &Case() {
    static TextCase c;
    return c;
}

void Row(const std::string &name, std::function<std::string(TextCase &)> body) {
    RegisterCaseRow<TextCase>("W15_text_4000ch_8x8/" + name, Case, CHARACTERS, "char", body);
}

// The rows of one op, at y = 8 * row, x = 0.
std::string RasRows(TextCase &c, const uint8_t *table) {
    for (int32_t row = 0; row < TEXT_ROWS; row++) {
        RAS_string_draw(&c.picture->pane, 0, 8 * row, c.font.data(), WL_TEXT80, table);
    }
    return "";
}

std::string AllegroRows(TextCase &c, int32_t bg) {
    if (!c.bitmap || !c.allegro_font) {
        return allegro_peer::StartError();
    }
    for (int32_t row = 0; row < TEXT_ROWS; row++) {
        allegro_peer::TextOut(c.bitmap, c.allegro_font, WL_TEXT80, 0, 8 * row, 254, bg);
    }
    return "";
}

bool TextCase::SamePixels() {
    std::fill(pixels.begin(), pixels.end(), 0);
    RasRows(*this, table.data());
    allegro_peer::Fill(bitmap, 0);
    AllegroRows(*this, -1);
    std::vector<uint8_t> theirs(pixels.size());
    allegro_peer::Read(bitmap, theirs.data());
    return theirs == pixels;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("W15_text_4000ch_8x8/limit_memcpy_same_bytes",
                                 [](benchmark::State &s) {
                                     LimitMemcpy(s, size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H);
                                     CountUnits(s, CHARACTERS, "char");
                                 });
    Row("ras_string_draw_opaque", [](TextCase &c) { return RasRows(c, nullptr); });
    Row("ras_string_draw_table", [](TextCase &c) { return RasRows(c, c.table.data()); });
    Row("allegro_textout_opaque", [](TextCase &c) { return AllegroRows(c, 0); });
    Row("allegro_textout_transparent", [](TextCase &c) { return AllegroRows(c, -1); });
    return true;
}();

} // namespace
