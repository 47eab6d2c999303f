// stencil_reference.h - a plain decoder of refresh stencils, for the tests
// and fuzz targets to compare the library's stencils with.
//
// It is written from the stencil format alone, a byte at a time, and shares
// nothing with the library's encoder, so that a fault in that cannot hide in
// the reference too.
#pragma once

#include "byte_order.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceStencil {
    // Every directory entry and run byte that a refresh reads lies inside
    // the stencil.
    bool readable = true;
    // Laid out as the builder lays stencils out: the first row's runs right
    // after the directory, each next row's right after the one before, the
    // last one ending at the stencil's end; every row covered exactly by
    // runs of 1 to 127 pixels, and a run followed by one of its own kind
    // only when it is 127 long.
    bool tight = true;
    // Width x height values, row by row: 1 where the refresh copies the
    // pixel, 0 where it leaves the screen alone.
    std::vector<uint8_t> copy;
};

// Decodes the stencil of size bytes for a window of width x height pixels
// the way a refresh of the whole window reads it: for each row, the run
// bytes from its directory entry on until the row's width is covered.
inline ReferenceStencil DecodeStencil(const uint8_t *stencil, size_t size, int64_t width,
                                      int64_t height) {
    ReferenceStencil d;
    d.copy.assign(size_t(width * height), 0);
    if (uint64_t(4 * height) > size) {
        d.readable = d.tight = false;
        return d;
    }
    uint64_t next_row = uint64_t(4 * height); // where a tight layout puts the next row
    for (int64_t y = 0; y < height; y++) {
        uint64_t at = GetLE32(stencil + 4 * y);
        if (at != next_row) {
            d.tight = false;
        }
        int64_t x = 0;
        int previous_kind = -1;
        int64_t previous_length = 127;
        while (x < width) {
            if (at >= size) {
                d.readable = d.tight = false;
                return d;
            }
            const uint8_t run = stencil[at++];
            const int64_t length = run & 0x7F;
            const int kind = run >> 7;
            if (length == 0 || x + length > width ||
                (kind == previous_kind && previous_length != 127)) {
                d.tight = false;
            }
            for (int64_t i = 0; i < length && x < width; i++, x++) {
                d.copy[size_t(y * width + x)] = uint8_t(kind);
            }
            previous_kind = kind;
            previous_length = length;
        }
        next_row = at;
    }
    if (next_row != size) {
        d.tight = false;
    }
    return d;
}
