// byte_append.h - appends multi-byte values to a growing file image.
//
// Header-only and free of the rest of the test support, so that the FLIC
// writer, which the benchmarks share, can use it too. Reads and in-place
// writes go straight through byte_order.h.
#pragma once

#include "byte_order.h"

#include <cstdint>
#include <vector>

inline void AppendLE16(std::vector<uint8_t> &b, uint32_t v) {
    uint8_t p[2];
    PutLE16(p, v);
    b.insert(b.end(), p, p + 2);
}

inline void AppendLE32(std::vector<uint8_t> &b, uint32_t v) {
    uint8_t p[4];
    PutLE32(p, v);
    b.insert(b.end(), p, p + 4);
}

// byte_order.h only reads big-endian values (the kit writes no big-endian
// files), so these two spell the order out.
inline void AppendBE16(std::vector<uint8_t> &b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
}

inline void AppendBE32(std::vector<uint8_t> &b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
