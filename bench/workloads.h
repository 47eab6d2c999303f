// workloads.h - the benchmark inputs, rebuilt from their generators, and the
// buffer placement that keeps glibc's copy routines out of the figures.
//
// Every generator draws from xorshift32 (x ^= x << 13; x ^= x >> 17;
// x ^= x << 5, returning the new state), each from its own seed, so that the
// pixels can be rebuilt bit for bit in any language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline uint32_t XorShift32(uint32_t &x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Seeds of the shared workload definitions.
constexpr uint32_t SEED_S64 = 0x2545F491;
constexpr uint32_t SEED_PICTURE = 0xC0FFEE11;
constexpr uint32_t SEED_P_IN = 0x01234567;
constexpr uint32_t SEED_P_CLIP = 0x89ABCDEF;
// Seeds of the sprite scenes defined in workloads.cpp.
constexpr uint32_t SEED_SCENE = 0x5CE4E640;
constexpr uint32_t SEED_SHEET = 0x54EE7064;

constexpr int32_t SHEET_SIZE = 4096; // sprite sheet: 4096 x 4096 pixels
constexpr int32_t SHEET_CELL = 64;   // of 64 x 64 cells, 4,096 of them

// Sprite S64: 64 x 64, transparent colour 0, built from runs of 1 to 8
// pixels (transparent, one colour, or differing colours).
Bytes MakeS64();

// Sprite positions in the 640 x 400 window: the top-left corner of a 64 x 64
// sprite whose hot spot is that corner.
struct Position {
    int32_t x, y;
};
constexpr int32_t DRAW_WINDOW_W = 640;
constexpr int32_t DRAW_WINDOW_H = 400;
constexpr int32_t DRAW_COUNT = 1000;
// P_IN: x = (r & 0xFFFF) % 577, y = (r >> 16) % 337, every sprite wholly
// inside the window.
std::vector<Position> MakePositionsInside();
// P_CLIP: d = 16 + (r & 31), t = r >> 8; by i & 3 the sprite sticks out of
// the left (-d, t % 337), right (576 + d, t % 337), top (t % 577, -d) or
// bottom (t % 577, 336 + d) border by d columns or rows.
std::vector<Position> MakePositionsClipped();

// Picture P(w, h, seed): one draw per pixel, row-major;
// base = ((x ^ y) >> 2) + ((x * y) >> 10), plus a noise value of 0 to 31 on
// one pixel in 16.
Bytes MakePicture(int32_t w, int32_t h, uint32_t seed);

// Palette G as 8-bit values: entry i = (i, 3i mod 256, 255 - i).
Bytes MakePaletteG();
// Palette G as the 6-bit levels (each 8-bit value >> 2) that the decoders
// give for a file that holds palette G.
Bytes MakePaletteG6();

// The 640 x 400 sprite scene: filled rectangles and discs of several colours,
// checkerboard dithers and noise patches on a background of colour 0.
Bytes MakeSpriteScene();

// The 4096 x 4096 sprite sheet: one small sprite scene of the same kinds of
// shapes in each 64 x 64 cell, every shape kept inside its cell.
Bytes MakeSpriteSheet();

// Two buffers carved out of one allocation so that the second starts
// 2048 bytes (mod 4096) after the first: glibc's memcpy on some AMD machines
// runs more than ten times slower when (dst - src) mod 4096 lies in 1..63,
// and malloc may hand out such pairs by chance. Both are 64-byte aligned.
class BufPair {
  public:
    BufPair(size_t a_size, size_t b_size);
    ~BufPair();
    BufPair(const BufPair &) = delete;
    BufPair &operator=(const BufPair &) = delete;
    uint8_t *a() const { return a_; }
    uint8_t *b() const { return b_; }

  private:
    uint8_t *block_;
    uint8_t *a_;
    uint8_t *b_;
};

// Takes every --NAME=VALUE flag of the given name out of the command line
// (so that the benchmark library never sees it) and sets value to the last
// VALUE; value is left as it is when the flag is absent.
void TakeFlag(int *argc, char **argv, const std::string &name, std::string &value);

// Whole-file helpers; ReadFile returns an empty vector when the file cannot
// be read, WriteFile returns false on any failure.
Bytes ReadFile(const std::string &path);
bool WriteFile(const std::string &path, const void *data, size_t size);

// A binary PPM (P6) of the indexed picture, every index mapped through the
// 8-bit palette.
Bytes MakePpm(const Bytes &indices, int32_t w, int32_t h, const Bytes &palette);
