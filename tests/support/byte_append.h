// byte_append.h - appends bytes and multi-byte values to a growing file
// image.
//
// Header-only and free of the rest of the test support, so that the FLIC
// writer, which the benchmarks share, can use it too. Reads and in-place
// writes go straight through byte_order.h.
//
// Every append grows the vector to its new size first and then copies the
// bytes in with an explicit length. GCC 12 at -O3 loses track of the sizes
// when vector::insert of a range has to reallocate, and reports copies past
// the old block that never happen; resize and memcpy state the sizes in a
// form that it follows.
#pragma once

#include "byte_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Appends the n bytes at p (p may be null when n is 0).
inline void AppendBytes(std::vector<uint8_t> &b, const uint8_t *p, size_t n) {
    if (n == 0) {
        return;
    }
    const size_t at = b.size();
    b.resize(at + n);
    std::memcpy(b.data() + at, p, n);
}

inline void AppendBytes(std::vector<uint8_t> &b, const std::vector<uint8_t> &more) {
    AppendBytes(b, more.data(), more.size());
}

inline void AppendLE16(std::vector<uint8_t> &b, uint32_t v) {
    uint8_t p[2];
    PutLE16(p, v);
    AppendBytes(b, p, sizeof p);
}

inline void AppendLE32(std::vector<uint8_t> &b, uint32_t v) {
    uint8_t p[4];
    PutLE32(p, v);
    AppendBytes(b, p, sizeof p);
}

// byte_order.h only reads big-endian values (the kit writes no big-endian
// files), so these two spell the order out.
inline void AppendBE16(std::vector<uint8_t> &b, uint32_t v) {
    const uint8_t p[2] = {uint8_t(v >> 8), uint8_t(v)};
    AppendBytes(b, p, sizeof p);
}

inline void AppendBE32(std::vector<uint8_t> &b, uint32_t v) {
    const uint8_t p[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    AppendBytes(b, p, sizeof p);
}
