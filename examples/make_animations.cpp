// make_animations.cpp - writes the example animations ball.fli and ball.flc
// into a directory, for trying animation sources with CELCUT.
//
//   make_animations DIR
//
// Both hold the same eight 48 x 32 frames: a ball rolling from left to
// right on colour 0 over a striped floor. The FLI stores every frame after
// the first as a line delta against the one before; the FLC does the same
// with word deltas and, from frame 5 on, turns the ball from red to blue
// with a palette change, so that a response file cutting frames 3 to 6
// spans two palette groups.
#include "flic_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;
constexpr int kFrames = 8;
constexpr int kBallColor = 1, kShineColor = 2, kFloorColor = 3, kStripeColor = 4;

// 6-bit levels: the background and floor, then the ball in red or blue.
void MakePalette(uint8_t *palette, bool blue) {
    std::memset(palette, 0, 768);
    const uint8_t colors[][3] = {
        {0, 0, 16},                                          // 0: background
        {uint8_t(blue ? 8 : 63), 8, uint8_t(blue ? 63 : 8)}, // 1: ball
        {63, 63, 63},                                        // 2: shine
        {20, 40, 20},                                        // 3: floor
        {10, 25, 10},                                        // 4: floor stripe
    };
    std::memcpy(palette, colors, sizeof colors);
}

// Frame k: the ball's centre moves 4 pixels a frame; the stripes of the
// floor stay, so the deltas hold only the ball.
void DrawFrame(int k, uint8_t *pixels) {
    std::memset(pixels, 0, kWidth * kHeight);
    for (int y = 26; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            pixels[y * kWidth + x] = uint8_t(((x / 4) % 2) ? kStripeColor : kFloorColor);
        }
    }
    const int cx = 8 + 4 * k, cy = 19, r = 6;
    for (int y = cy - r; y <= cy + r; y++) {
        for (int x = cx - r; x <= cx + r; x++) {
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= r * r) {
                const bool shine = (dx + 2) * (dx + 2) + (dy + 2) * (dy + 2) <= 2;
                pixels[y * kWidth + x] = uint8_t(shine ? kShineColor : kBallColor);
            }
        }
    }
}

bool WriteBytes(const std::string &path, const flic::Bytes &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "Usage: make_animations DIR\n"
                     "Writes the example animations DIR/ball.fli and DIR/ball.flc.\n");
        return argc == 2 ? 0 : 1;
    }
    const std::string dir = argv[1];
    std::vector<uint8_t> pictures(size_t(kFrames) * kWidth * kHeight);
    uint8_t red[768], blue[768];
    MakePalette(red, false);
    MakePalette(blue, true);
    for (int k = 0; k < kFrames; k++) {
        DrawFrame(k, pictures.data() + size_t(k) * kWidth * kHeight);
    }

    bool ok = true;
    for (const bool flc : {false, true}) {
        std::vector<flic::Frame> frames;
        for (int k = 0; k < kFrames; k++) {
            flic::Frame f{pictures.data() + size_t(k) * kWidth * kHeight,
                          flc && k >= 4 ? blue : red};
            if (k > 0) {
                f.pixel_chunk = flc ? flic::PixelChunk::kDeltaFlc : flic::PixelChunk::kDeltaFli;
            }
            frames.push_back(f);
        }
        flic::Options options;
        options.flc = flc;
        ok = WriteBytes(dir + (flc ? "/ball.flc" : "/ball.fli"),
                        flic::Write(kWidth, kHeight, frames, options)) &&
             ok;
    }
    return ok ? 0 : 1;
}
