// byte_order.h - reads and writes of multi-byte values in files and images.
//
// Every little-endian or big-endian field that the kit reads or writes goes
// through these helpers, so no code depends on the host's byte order or on
// the alignment of the bytes.
#pragma once

#include <cstdint>

inline uint16_t GetLE16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t GetLE32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint16_t GetBE16(const uint8_t *p) {
    return uint16_t((p[0] << 8) | p[1]);
}

inline uint32_t GetBE32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void PutLE16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
