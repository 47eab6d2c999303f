// shape_check.cpp - the check of a shape table that comes from outside.
//
// The drawing and query operations trust their table. Before an application
// draws from a table it has loaded from disk, this check walks everything
// that they would read for one entry and refuses the entry when anything lies
// outside the table or outside the shape's box. What it finds is told as a
// fault code with the place, so that a program can say why in its own words.
#include "raster.h"
#include "shape_table.h"

namespace {

int32_t Refuse(RAS_SHAPE_FAULT *fault, int32_t code, int64_t at, uint32_t count = 0,
               int64_t row = -1) {
    *fault = {code, uint32_t(at), count, int32_t(row)};
    return RAS_BAD_IMAGE;
}

// The fault of rows encoded rows starting at p, which must lie before end
// and each stay within width pixels, the width of the shape's box; 0 when
// they do. A row count beyond the bytes left cannot be right, as every row
// takes at least one byte, and the walk finds the row that runs out.
int32_t CheckRows(const uint8_t *table, const uint8_t *p, const uint8_t *end, int64_t width,
                  int64_t rows, RAS_SHAPE_FAULT *fault) {
    for (int64_t r = 0; r < rows; r++) {
        ShapeRowStop stop;
        p = WalkShapeRow<true>(
            p, end, width, [](const ShapePacket &, int64_t) {}, &stop);
        if (!p) {
            return Refuse(fault,
                          stop.outside_box ? RAS_SHAPE_ROW_OUTSIDE_BOX : RAS_SHAPE_ROW_PAST_END,
                          stop.at - table, 0, r);
        }
    }
    return 0;
}

} // namespace

int32_t RAS_shape_fault(const uint8_t *table, int32_t table_length, int32_t n, int32_t parts,
                        RAS_SHAPE_FAULT *fault) {
    *fault = {RAS_SHAPE_SOUND, 0, 0, -1};
    const int64_t length = table_length;
    if (length < 8) {
        return Refuse(fault, RAS_SHAPE_SHORT_TABLE, 0);
    }
    const uint32_t count = RAS_shape_count(table);
    if (8 + 8 * int64_t(count) > length) {
        return Refuse(fault, RAS_SHAPE_OFFSETS_PAST_END, 8, count);
    }
    // Taken unsigned, a negative entry number lies beyond every count.
    if (uint32_t(n) >= count) {
        return Refuse(fault, RAS_SHAPE_NO_ENTRY, 0);
    }

    const uint32_t at = ShapeOffset(table, n);
    if (int64_t(at) + SHAPE_ROWS > length) {
        return Refuse(fault, RAS_SHAPE_HEADER_PAST_END, at);
    }

    const uint32_t colors = ColorRecordOffset(table, n);
    if ((parts & RAS_CHECK_COLORS) && colors != 0) {
        if (int64_t(colors) + 4 > length) {
            return Refuse(fault, RAS_SHAPE_RECORD_PAST_END, colors);
        }
        const uint32_t items = GetLE32(table + colors);
        if (items > 256) {
            return Refuse(fault, RAS_SHAPE_TOO_MANY_COLORS, colors, items);
        }
        if (int64_t(colors) + 4 + 4 * int64_t(items) > length) {
            return Refuse(fault, RAS_SHAPE_ITEMS_PAST_END, colors, items);
        }
    }

    // An empty shape has no rows to read: ShapeRows gives 0 for its box.
    if (parts & RAS_CHECK_ROWS) {
        const uint8_t *shape = table + at;
        const int64_t width =
            int64_t(ShapeField(shape, SHAPE_MAX_X)) - int64_t(ShapeField(shape, SHAPE_MIN_X)) + 1;
        return CheckRows(table, shape + SHAPE_ROWS, table + length, width, ShapeRows(shape), fault);
    }
    return 0;
}

int32_t RAS_shape_check(const uint8_t *table, int32_t table_length, int32_t n) {
    RAS_SHAPE_FAULT fault;
    return RAS_shape_fault(table, table_length, n, RAS_CHECK_ALL, &fault);
}
