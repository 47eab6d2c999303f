// shape_reference.h - a plain decoder of a shape record's rows, for the
// tests, fuzz targets and benchmarks to compare the library's results with.
//
// It is written from the row format alone, a byte at a time, and shares
// nothing with the library's decoders, so that a fault in those cannot hide
// in the reference too.
#pragma once

#include "byte_order.h"

#include <cstddef>
#include <cstdint>

// Calls pixel(dx, dy, c) for every visible pixel of the first rows rows of
// the shape record at shape, which has size bytes from its start: dx and dy
// count from the box's top-left corner (min_x, min_y), c is the stored
// colour. Returns the number of bytes that the header and these rows take,
// or -1 when a row runs past size bytes or past width pixels.
template <typename Pixel>
int64_t ReferenceShapeRows(const uint8_t *shape, size_t size, int64_t width, int64_t rows,
                           Pixel &&pixel) {
    if (size < 24) {
        return -1;
    }
    size_t at = 24;
    for (int64_t dy = 0; dy < rows; dy++) {
        int64_t dx = 0;
        for (;;) {
            if (at >= size) {
                return -1;
            }
            const uint8_t control = shape[at++];
            if (control == 0) {
                break;
            }
            if (control == 1) {
                // A skip: the count follows.
                if (at >= size) {
                    return -1;
                }
                dx += shape[at++];
                if (dx > width) {
                    return -1;
                }
                continue;
            }
            const int64_t count = control / 2;
            const bool literal = control % 2 == 1;
            if (dx + count > width || size - at < size_t(literal ? count : 1)) {
                return -1;
            }
            for (int64_t i = 0; i < count; i++) {
                pixel(dx + i, dy, shape[at + size_t(literal ? i : 0)]);
            }
            at += size_t(literal ? count : 1);
            dx += count;
        }
    }
    return int64_t(at);
}

// The same over all rows of the box as a reader of the table sees it, from
// the header's signed fields: a box that is empty on either axis (max below
// min) has no rows.
template <typename Pixel>
int64_t ReferenceShapePixels(const uint8_t *shape, size_t size, Pixel &&pixel) {
    if (size < 24) {
        return -1;
    }
    const int64_t min_x = int32_t(GetLE32(shape + 8)), min_y = int32_t(GetLE32(shape + 12));
    const int64_t max_x = int32_t(GetLE32(shape + 16)), max_y = int32_t(GetLE32(shape + 20));
    const int64_t width = max_x - min_x + 1;
    const int64_t rows = width > 0 && max_y >= min_y ? max_y - min_y + 1 : 0;
    return ReferenceShapeRows(shape, size, width, rows, pixel);
}
