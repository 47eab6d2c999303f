// transparent_bytes.h - finding the bytes of colour 255, the colour that
// leaves a window's pixel alone, eight at a time.
#pragma once

#include <cstdint>

constexpr uint8_t TRANSPARENT = 255;

// A word with 0xFF in each byte of v that is 255 and 0 in the others. A
// byte's low seven bits carry into its bit 7 only when they are all set, so
// no carry crosses into the next byte.
inline uint64_t TransparentBytes(uint64_t v) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7F, ones = 0x0101010101010101;
    return ((((v & low7) + ones) & v & ~low7) >> 7) * 0xFF;
}
