// shape_translate.cpp - the colour translation table, the remap of a shape's
// stored colours and the rectangle that a shape's visible pixels cover.
//
// Both walk a shape's rows with the packet stepper. They walk only rows that
// RAS_shape_check reads for a table from outside: a shape whose box is empty
// in either direction has none.
#include "raster.h"
#include "shape_draw.h"
#include "shape_table.h"

#include <algorithm>
#include <cstring>

void RAS_shape_lookaside(const uint8_t *table) {
    std::memcpy(g_shape_translation, table, sizeof g_shape_translation);
}

int32_t RAS_shape_remap_colors(uint8_t *table, int32_t n) {
    uint8_t *shape = table + ShapeOffset(table, n);
    const uint8_t *p = shape + SHAPE_ROWS;
    for (int64_t r = ShapeRows(shape); r > 0; r--) {
        p = WalkShapeRow(p, nullptr, 0, [&](const ShapePacket &k, int64_t) {
            // The packet's colours lie in the table itself, which this call
            // may change.
            uint8_t *c = shape + (k.data - shape);
            if (k.kind == PACKET_RUN) {
                c[0] = g_shape_translation[c[0]];
            } else if (k.kind == PACKET_LITERAL) {
                for (uint32_t i = 0; i < k.n; i++) {
                    c[i] = g_shape_translation[c[i]];
                }
            }
        });
    }
    return 0;
}

int32_t RAS_shape_visible_rectangle(const uint8_t *table, int32_t n, int32_t x, int32_t y,
                                    int32_t flags, int32_t *rect) {
    const uint8_t *shape = ShapeRecord(table, n);
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), min_y = ShapeField(shape, SHAPE_MIN_Y);
    const int32_t max_y = ShapeField(shape, SHAPE_MAX_Y);
    // The bounds wrap around in 32 bits like every position of a shape.
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (max_y >= min_y) {
        x0 = y0 = 0x7FFFFFFF;
        x1 = y1 = 0x80000000;
        // A row of a box without width holds no visible pixel.
        const int64_t rows = ShapeRows(shape);
        const uint8_t *p = shape + SHAPE_ROWS;
        const uint32_t left = uint32_t(x) + uint32_t(min_x);
        uint32_t row_y = uint32_t(y) + uint32_t(min_y);
        for (int64_t r = 0; r < rows; r++, row_y++) {
            p = WalkShapeRow(p, nullptr, 0, [&](const ShapePacket &k, int64_t at) {
                if (k.kind == PACKET_SKIP) {
                    return;
                }
                const int32_t first = int32_t(left + uint32_t(at));
                const int32_t last = int32_t(left + uint32_t(at) + k.n - 1);
                x0 = uint32_t(std::min(int32_t(x0), first));
                x1 = uint32_t(std::max(int32_t(x1), last));
                y0 = uint32_t(std::min(int32_t(y0), int32_t(row_y)));
                y1 = uint32_t(std::max(int32_t(y1), int32_t(row_y)));
            });
        }
    }
    if (flags & 1) {
        const uint32_t a = 2 * uint32_t(x) - x1, b = 2 * uint32_t(x) - x0;
        x0 = a;
        x1 = b;
    }
    if (flags & 2) {
        const uint32_t a = 2 * uint32_t(y) - y1, b = 2 * uint32_t(y) - y0;
        y0 = a;
        y1 = b;
    }
    rect[0] = int32_t(x0);
    rect[1] = int32_t(y0);
    rect[2] = int32_t(x1);
    rect[3] = int32_t(y1);
    return 0;
}
