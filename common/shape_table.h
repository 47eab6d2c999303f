// shape_table.h - finding entries and shape records inside a shape table.
#pragma once

#include "byte_order.h"
#include "raster.h"

#include <cstdint>

// Offsets within a shape record.
enum : uint32_t {
    SHAPE_BOUNDS = 0,
    SHAPE_ORIGIN = 4,
    SHAPE_MIN_X = 8,
    SHAPE_MIN_Y = 12,
    SHAPE_MAX_X = 16,
    SHAPE_MAX_Y = 20,
    SHAPE_ROWS = RAS_SHAPE_HEADER, // the encoded rows follow the header
};

// Entry n's shape offset and colour-record offset.
inline uint32_t ShapeOffset(const uint8_t *table, int32_t n) {
    return GetLE32(table + 8 + 8 * uint64_t(uint32_t(n)));
}
inline uint32_t ColorRecordOffset(const uint8_t *table, int32_t n) {
    return GetLE32(table + 12 + 8 * uint64_t(uint32_t(n)));
}

inline const uint8_t *ShapeRecord(const uint8_t *table, int32_t n) {
    return table + ShapeOffset(table, n);
}

// A signed 32-bit field of a shape record.
inline int32_t ShapeField(const uint8_t *shape, uint32_t at) {
    return int32_t(GetLE32(shape + at));
}
