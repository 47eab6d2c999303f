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

// The packets of an encoded row. A control byte b holds a count n = b >> 1
// and a kind in its lowest bit: 0 ends the row, 1 is a skip whose count is
// the next byte, any other even b is a run of n pixels of the next byte's
// colour, any other odd b is a literal of the n colours that follow it.
enum ShapePacketKind : uint8_t { PACKET_END, PACKET_SKIP, PACKET_RUN, PACKET_LITERAL };

struct ShapePacket {
    ShapePacketKind kind;
    uint32_t n;          // pixels covered (0 for the end of a row)
    const uint8_t *data; // the run's colour byte or the literal's first colour
};

// Reads the packet at p into *out and returns the position behind it. With
// Bounded, a packet that does not end at or before end gives null instead.
template <bool Bounded = false>
inline const uint8_t *StepPacket(const uint8_t *p, const uint8_t *end, ShapePacket *out) {
    if (Bounded && p >= end) {
        return nullptr;
    }
    const uint32_t b = *p;
    const uint32_t n = b >> 1;
    out->data = p + 1;
    if (!(b & 1)) {
        out->kind = n == 0 ? PACKET_END : PACKET_RUN;
        out->n = n;
        p += n == 0 ? 1 : 2;
    } else if (n == 0) {
        if (Bounded && end - p < 2) {
            return nullptr;
        }
        out->kind = PACKET_SKIP;
        out->n = p[1];
        return p + 2;
    } else {
        out->kind = PACKET_LITERAL;
        out->n = n;
        p += 1 + n;
    }
    if (Bounded && p > end) {
        return nullptr;
    }
    return p;
}

// Where a bounded walk of a row stopped: the packet that would pass the end
// or the row's width, and which of the two it would pass.
struct ShapeRowStop {
    const uint8_t *at;
    bool outside_box;
};

// Walks one row from p: calls visit(packet, x) for every skip, run and
// literal, x being its first pixel's offset from the row's start, and
// returns the position behind the row's end byte. With Bounded the walk
// stops with null as soon as a packet would pass end or the row would pass
// width pixels, and says where in *stop unless it is null.
template <bool Bounded = false, typename Visit>
inline const uint8_t *WalkShapeRow(const uint8_t *p, const uint8_t *end, int64_t width,
                                   Visit &&visit, ShapeRowStop *stop = nullptr) {
    int64_t x = 0;
    for (;;) {
        ShapePacket k;
        const uint8_t *at = p;
        p = StepPacket<Bounded>(p, end, &k);
        if (Bounded && !p) {
            if (stop) {
                *stop = {at, false};
            }
            return nullptr;
        }
        if (k.kind == PACKET_END) {
            return p;
        }
        if (Bounded && x + k.n > width) {
            if (stop) {
                *stop = {at, true};
            }
            return nullptr;
        }
        visit(k, x);
        x += k.n;
    }
}

// Steps over the rest of a row; returns the position behind its end byte.
// Only a literal's length waits for its control byte's count; skips and
// runs are two bytes long, so the step tests the kind bit first.
inline const uint8_t *SkipShapeRow(const uint8_t *p) {
    for (;;) {
        const uint32_t b = *p;
        if (b & 1) {
            p += b == 1 ? 2 : 1 + (b >> 1);
        } else if (b != 0) {
            p += 2;
        } else {
            return p + 1;
        }
    }
}

// The number of rows of a shape record (0 when its box is empty), in 64
// bits so that no header can make it wrap.
inline int64_t ShapeRows(const uint8_t *shape) {
    const int64_t w = int64_t(ShapeField(shape, SHAPE_MAX_X)) - ShapeField(shape, SHAPE_MIN_X) + 1;
    const int64_t h = int64_t(ShapeField(shape, SHAPE_MAX_Y)) - ShapeField(shape, SHAPE_MIN_Y) + 1;
    return w > 0 && h > 0 ? h : 0;
}
