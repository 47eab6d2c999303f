// The shape drawer's portable packet dispatch against the library's.
//
// Compilers with labels as values dispatch the packets of whole rows through
// a table of handler addresses; the others get a switch. This file compiles
// the drawer a second time with the switch, under other names, and draws
// shapes with every length of run and literal both ways over the same
// windows: the two must write the same pixels.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#define RAS_SHAPE_SWITCH_DISPATCH 1
#define RAS_shape_draw SwitchShapeDraw
#define RAS_shape_translate_draw SwitchShapeTranslateDraw
#define DrawShapeUnclipped SwitchShapeUnclipped
#define XlatShapeUnclipped SwitchXlatUnclipped
#define g_shape_translation g_switch_translation
#include "../raster/shape_draw.cpp"
#undef RAS_shape_draw
#undef RAS_shape_translate_draw
#undef DrawShapeUnclipped
#undef XlatShapeUnclipped
#undef g_shape_translation

namespace {

TEST(ShapeDispatch, SwitchDrawsWhatTheTableDispatchDraws) {
    uint32_t rng = 0x5A17C4E5;
    auto below = [&](uint32_t n) { return int32_t(XorShift32(rng) % n); };
    uint8_t translation[256];
    for (int i = 0; i < 256; i++) {
        translation[i] = uint8_t(i * 7 + 3);
    }
    RAS_shape_lookaside(translation);
    std::memcpy(g_switch_translation, translation, 256);

    for (int iter = 0; iter < 300; iter++) {
        // Rows of runs, literals and gaps of 1 to 140 pixels, so that every
        // handler and the shared one for longer packets are taken.
        const int32_t w = 1 + below(400), h = 1 + below(6);
        TestWindow src(w, h);
        for (int32_t y = 0; y < h; y++) {
            for (int32_t x = 0; x < w;) {
                const int32_t n = std::min(1 + below(140), w - x);
                const int32_t kind = below(3);
                for (int32_t i = 0; i < n; i++, x++) {
                    // Literal colours alternate, so that they stay a literal.
                    src.at(x, y) = kind == 0   ? 0
                                   : kind == 1 ? uint8_t(1 + iter % 200)
                                               : uint8_t(201 + x % 2);
                }
            }
        }
        const Bytes shape = ScanShape(src.Whole(), 0, 0, 0);
        const auto table = HeapCopy(ShapeTable({shape}, {{0, -1}}));

        // Placements inside, across the top or the bottom (whole rows), and
        // across the left or the right edge.
        TestWindow lib(420, 10), alt(420, 10);
        for (int place = 0; place < 5; place++) {
            int32_t x = below(uint32_t(421 - w)), y = below(uint32_t(11 - h));
            if (place == 1) {
                y = -below(uint32_t(h));
            } else if (place == 2) {
                y = 10 - below(uint32_t(h)) - 1;
            } else if (place == 3) {
                x = -below(uint32_t(w));
            } else if (place == 4) {
                x = 420 - below(uint32_t(w)) - 1;
            }
            for (size_t i = 0; i < lib.size(); i++) {
                lib.pixels[i] = alt.pixels[i] = uint8_t(XorShift32(rng));
            }
            const bool xlat = below(2);
            const RAS_PANE a = lib.Whole(), b = alt.Whole();
            const int32_t r1 = xlat ? RAS_shape_translate_draw(&a, table.get(), 0, x, y)
                                    : RAS_shape_draw(&a, table.get(), 0, x, y);
            const int32_t r2 = xlat ? SwitchShapeTranslateDraw(&b, table.get(), 0, x, y)
                                    : SwitchShapeDraw(&b, table.get(), 0, x, y);
            ASSERT_EQ(r1, r2) << "iteration " << iter << " at " << x << "," << y;
            ASSERT_EQ(lib.Snapshot(), alt.Snapshot())
                << "iteration " << iter << " at " << x << "," << y << (xlat ? " translated" : "");
        }
    }
}

} // namespace
