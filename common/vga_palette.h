// vga_palette.h - the standard VGA 256-colour palette that a BIOS mode set
// loads into the DAC, as 6-bit values: the 16 EGA colours, 16 greys, then
// 24 hues at three intensities and three saturations each, the last 8
// entries black.
//
// The simulated adapter loads it on a mode set; the shape table viewer
// shows shapes without colours of their own in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using VgaPalette = std::array<std::array<uint8_t, 3>, 256>;

constexpr VgaPalette MakeVgaDefaultPalette() {
    VgaPalette p{};
    constexpr uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // The five levels of each group, low to high: high, medium and low
    // intensity, each at high, medium and low saturation.
    constexpr uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (int i = 0; i < 16; i++) {
        p[size_t(i)] = {ega[i][0], ega[i][1], ega[i][2]};
        p[size_t(16 + i)] = {grey[i], grey[i], grey[i]};
    }
    // Around the colour wheel from blue through magenta, red, yellow, green
    // and cyan back to blue; one channel moves a level per step.
    constexpr int moves[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    for (int group = 0; group < 9; group++) {
        const uint8_t *l = levels[group];
        int rgb[3] = {0, 0, 4};
        size_t at = size_t(32 + 24 * group);
        for (const auto &move : moves) {
            for (int step = 0; step < 4; step++) {
                p[at++] = {l[rgb[0]], l[rgb[1]], l[rgb[2]]};
                rgb[move[0]] += move[1];
            }
        }
    }
    return p;
}

inline constexpr VgaPalette kVgaDefaultPalette = MakeVgaDefaultPalette();
