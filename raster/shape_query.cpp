// shape_query.cpp - what a shape table says about its entries.
#include "raster.h"
#include "shape_table.h"

#include <cstring>

// Answers questions about a shape table by reading little-endian fields straight from its bytes.
// Shape queries go through the entry's shape record, colour queries through a separate colour
// record, whose offset 0 means there is none. No entry number is checked against the count.
uint32_t RAS_shape_count(const uint8_t *table) {
    return GetLE32(table + 4);
}

uint32_t RAS_shape_bounds(const uint8_t *table, int32_t n) {
    return GetLE32(ShapeRecord(table, n) + SHAPE_BOUNDS);
}

uint32_t RAS_shape_origin(const uint8_t *table, int32_t n) {
    return GetLE32(ShapeRecord(table, n) + SHAPE_ORIGIN);
}

// Both corners are inclusive, hence the + 1, and unsigned wrap-around copes with negative corners:
// x from -3 to 4 gives width 8, held in the high 16 bits above the height.
uint32_t RAS_shape_resolution(const uint8_t *table, int32_t n) {
    const uint8_t *s = ShapeRecord(table, n);
    const uint32_t w = GetLE32(s + SHAPE_MAX_X) - GetLE32(s + SHAPE_MIN_X) + 1;
    const uint32_t h = GetLE32(s + SHAPE_MAX_Y) - GetLE32(s + SHAPE_MIN_Y) + 1;
    return (w << 16) + (h & 0xFFFF);
}

uint32_t RAS_shape_minxy(const uint8_t *table, int32_t n) {
    const uint8_t *s = ShapeRecord(table, n);
    // The mask keeps a negative y from spilling into x: (-3, 5) packs to 0xFFFD0005.
    return (GetLE32(s + SHAPE_MIN_X) << 16) + (GetLE32(s + SHAPE_MIN_Y) & 0xFFFF);
}

void RAS_shape_palette(const uint8_t *table, int32_t n, uint8_t *palette) {
    const uint32_t at = ColorRecordOffset(table, n);
    if (at == 0) {
        return;
    }
    const uint32_t count = GetLE32(table + at);
    const uint8_t *item = table + at + 4;
    for (uint32_t i = 0; i < count; i++, item += 4) {
        // Byte 0 of an item picks the palette slot and the next three are its colour; unlisted
        // slots keep their contents, and a repeated slot takes the last item.
        std::memcpy(palette + 3 * item[0], item + 1, 3);
    }
}

int32_t RAS_shape_colors(const uint8_t *table, int32_t n, uint8_t *items) {
    const uint32_t at = ColorRecordOffset(table, n);
    if (at == 0) {
        return 0;
    }
    const uint32_t count = GetLE32(table + at);
    // A null items asks only for the count, so a caller can size its buffer at 4 bytes per item.
    if (items) {
        std::memcpy(items, table + at + 4, size_t(count) * 4);
    }
    return int32_t(count);
}

int32_t RAS_shape_set_colors(uint8_t *table, int32_t n, const uint8_t *items) {
    const uint32_t at = ColorRecordOffset(table, n);
    if (at == 0) {
        return 0;
    }
    const uint32_t count = GetLE32(table + at);
    if (items) {
        // The stored count stays as it is, so items must supply that many; entries sharing this
        // colour record change together.
        std::memcpy(table + at + 4, items, size_t(count) * 4);
    }
    return int32_t(count);
}

namespace {

// The entries whose offset, as offset_of reads it, differs from every
// earlier entry's: their count, and their numbers in list.
int32_t ListFirsts(const uint8_t *table, uint32_t (*offset_of)(const uint8_t *, int32_t),
                   int32_t *list) {
    const uint32_t count = RAS_shape_count(table);
    int32_t firsts = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t v = offset_of(table, int32_t(i));
        uint32_t j = 0;
        while (j < i && offset_of(table, int32_t(j)) != v) {
            j++;
        }
        // No earlier entry matched: offsets 40, 90, 40 list 0 and 1 and return 2.
        if (j == i) {
            if (list) {
                list[firsts] = int32_t(i);
            }
            firsts++;
        }
    }
    return firsts;
}

} // namespace

int32_t RAS_shape_list(const uint8_t *table, int32_t *list) {
    return ListFirsts(table, ShapeOffset, list);
}

// Offset 0 compares like any other, so the first entry without colours is listed too.
int32_t RAS_shape_palette_list(const uint8_t *table, int32_t *list) {
    return ListFirsts(table, ColorRecordOffset, list);
}
