// shape_check.cpp - the check of a shape table that comes from outside.
//
// The drawing and query operations trust their table. Before an application
// draws from a table it has loaded from disk, this check walks everything
// that they would read for one entry and refuses the entry when anything lies
// outside the table or outside the shape's box.
#include "raster.h"
#include "shape_table.h"

namespace {

// True when rows encoded rows starting at p lie before end and each stays
// within width pixels, the width of the shape's box.
bool RowsFit(const uint8_t *p, const uint8_t *end, int64_t width, int64_t rows) {
    for (int64_t r = 0; r < rows && p; r++) {
        p = WalkShapeRow<true>(p, end, width, [](const ShapePacket &, int64_t) {});
    }
    return p != nullptr;
}

} // namespace

int32_t RAS_shape_check(const uint8_t *table, int32_t table_length, int32_t n) {
    const int64_t length = table_length;
    if (length < 8 || n < 0) {
        return RAS_BAD_IMAGE;
    }
    const uint32_t count = RAS_shape_count(table);
    if (uint32_t(n) >= count || 8 + 8 * int64_t(count) > length) {
        return RAS_BAD_IMAGE;
    }

    const uint32_t at = ShapeOffset(table, n);
    if (int64_t(at) + SHAPE_ROWS > length) {
        return RAS_BAD_IMAGE;
    }
    const uint8_t *shape = table + at;
    const int64_t width =
        int64_t(ShapeField(shape, SHAPE_MAX_X)) - int64_t(ShapeField(shape, SHAPE_MIN_X)) + 1;
    const int64_t rows = ShapeRows(shape);
    // An empty shape has no rows to read. Otherwise every row takes at least
    // one byte, so a row count beyond the table's length cannot be right.
    if (rows > 0 && (rows > length || !RowsFit(shape + SHAPE_ROWS, table + length, width, rows))) {
        return RAS_BAD_IMAGE;
    }

    const uint32_t colors = ColorRecordOffset(table, n);
    if (colors != 0) {
        if (int64_t(colors) + 4 > length) {
            return RAS_BAD_IMAGE;
        }
        const uint32_t items = GetLE32(table + colors);
        if (items > 256 || int64_t(colors) + 4 + 4 * int64_t(items) > length) {
            return RAS_BAD_IMAGE;
        }
    }
    return 0;
}
