// workloads.cpp - generators of the benchmark inputs.
#include "workloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

Bytes MakeS64() {
    Bytes s(64 * 64);
    uint32_t x = SEED_S64;
    for (int32_t y = 0; y < 64; y++) {
        uint8_t *row = &s[size_t(y) * 64];
        for (int32_t i = 0; i < 64;) {
            uint32_t r = XorShift32(x);
            int32_t len = std::min<int32_t>(1 + int32_t(r & 7), 64 - i);
            uint32_t k = (r >> 8) % 10;
            if (k <= 3) {
                std::memset(row + i, 0, size_t(len));
            } else if (k <= 6) {
                std::memset(row + i, int(1 + (r >> 16) % 254), size_t(len));
            } else {
                for (int32_t j = 0; j < len; j++) {
                    row[i + j] = uint8_t(1 + XorShift32(x) % 254);
                }
            }
            i += len;
        }
    }
    return s;
}

namespace {

// DRAW_COUNT positions from the generator started at seed: position i is
// at(i, r) for the generator's next draw r.
template <typename At> std::vector<Position> MakePositions(uint32_t seed, At at) {
    std::vector<Position> p;
    p.reserve(DRAW_COUNT);
    uint32_t x = seed;
    for (int32_t i = 0; i < DRAW_COUNT; i++) {
        p.push_back(at(i, XorShift32(x)));
    }
    return p;
}

} // namespace

std::vector<Position> MakePositionsInside() {
    return MakePositions(SEED_P_IN, [](int32_t, uint32_t r) {
        return Position{int32_t((r & 0xFFFF) % 577), int32_t((r >> 16) % 337)};
    });
}

std::vector<Position> MakePositionsClipped() {
    return MakePositions(SEED_P_CLIP, [](int32_t i, uint32_t r) {
        const int32_t d = 16 + int32_t(r & 31);
        const uint32_t t = r >> 8;
        switch (i & 3) {
        case 0:
            return Position{-d, int32_t(t % 337)};
        case 1:
            return Position{576 + d, int32_t(t % 337)};
        case 2:
            return Position{int32_t(t % 577), -d};
        default:
            return Position{int32_t(t % 577), 336 + d};
        }
    });
}

Bytes MakePicture(int32_t w, int32_t h, uint32_t seed) {
    Bytes p(size_t(w) * size_t(h));
    uint32_t s = seed;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint32_t r = XorShift32(s);
            uint32_t base = uint32_t(((x ^ y) >> 2) + ((x * y) >> 10));
            uint32_t n = (r & 15) == 0 ? (r >> 24) & 31 : 0;
            p[size_t(y) * size_t(w) + size_t(x)] = uint8_t(base + n);
        }
    }
    return p;
}

Bytes MakePaletteG() {
    Bytes g(768);
    for (int i = 0; i < 256; i++) {
        g[3 * i] = uint8_t(i);
        g[3 * i + 1] = uint8_t(3 * i);
        g[3 * i + 2] = uint8_t(255 - i);
    }
    return g;
}

Bytes MakePaletteG6() {
    Bytes g = MakePaletteG();
    for (uint8_t &v : g) {
        v >>= 2;
    }
    return g;
}

namespace {

// Paints n shapes into the area of aw x ah pixels at (ax, ay) of a picture
// whose rows are stride bytes apart, drawing from the generator state x.
// Each shape takes three draws:
//   r1: kind = r1 & 7, colour c = 1 + ((r1 >> 3) & 255) % 254,
//       second colour c2 = 1 + ((r1 >> 11) & 255) % 254;
//   r2: centre cx = (r2 & 0xFFFF) % aw, cy = (r2 >> 16) % ah (area-relative);
//   r3: width sw = smin + (r3 & 255) % srange,
//       height sh = smin + ((r3 >> 8) & 255) % srange.
// The shape's box runs from (cx - sw / 2, cy - sh / 2) over sw x sh pixels
// and is cut to the area. Kinds:
//   0, 1, 2: a rectangle filled with c;
//   3, 4:    the disc (ellipse) inscribed in the box, filled with c: box pixel
//            (i, j) is inside when (2i+1-sw)^2 sh^2 + (2j+1-sh)^2 sw^2 <= sw^2 sh^2;
//   5:       a dither of c over what lies below: pixels with (x + y) even
//            (area coordinates) become c, the others stay;
//   6:       a checkerboard of c ((x + y) even) and c2 ((x + y) odd);
//   7:       noise: one draw v per pixel of the cut box, row by row; the
//            pixel becomes 0 (transparent) when (v & 7) == 0, else
//            1 + (v >> 8) % 254.
// Later shapes paint over earlier ones.
void PaintShapes(uint8_t *pix, int32_t stride, int32_t ax, int32_t ay, int32_t aw, int32_t ah,
                 uint32_t &x, int32_t n, int32_t smin, int32_t srange) {
    for (int32_t s = 0; s < n; s++) {
        uint32_t r1 = XorShift32(x), r2 = XorShift32(x), r3 = XorShift32(x);
        uint32_t kind = r1 & 7;
        uint8_t c = uint8_t(1 + ((r1 >> 3) & 255) % 254);
        uint8_t c2 = uint8_t(1 + ((r1 >> 11) & 255) % 254);
        int32_t cx = int32_t((r2 & 0xFFFF) % uint32_t(aw));
        int32_t cy = int32_t((r2 >> 16) % uint32_t(ah));
        int32_t sw = smin + int32_t((r3 & 255) % uint32_t(srange));
        int32_t sh = smin + int32_t(((r3 >> 8) & 255) % uint32_t(srange));
        int32_t bx = cx - sw / 2, by = cy - sh / 2;
        int32_t x0 = std::max(bx, 0), x1 = std::min(bx + sw, aw);
        int32_t y0 = std::max(by, 0), y1 = std::min(by + sh, ah);
        for (int32_t y = y0; y < y1; y++) {
            uint8_t *row = pix + size_t(ay + y) * size_t(stride) + size_t(ax);
            for (int32_t xx = x0; xx < x1; xx++) {
                switch (kind) {
                case 0:
                case 1:
                case 2:
                    row[xx] = c;
                    break;
                case 3:
                case 4: {
                    int64_t dx = 2 * (xx - bx) + 1 - sw, dy = 2 * (y - by) + 1 - sh;
                    int64_t w2 = int64_t(sw) * sw, h2 = int64_t(sh) * sh;
                    if (dx * dx * h2 + dy * dy * w2 <= w2 * h2) {
                        row[xx] = c;
                    }
                    break;
                }
                case 5:
                    if (((xx + y) & 1) == 0) {
                        row[xx] = c;
                    }
                    break;
                case 6:
                    row[xx] = ((xx + y) & 1) == 0 ? c : c2;
                    break;
                default: {
                    uint32_t v = XorShift32(x);
                    row[xx] = (v & 7) == 0 ? 0 : uint8_t(1 + (v >> 8) % 254);
                    break;
                }
                }
            }
        }
    }
}

} // namespace

// The scene: 640 x 400 of colour 0, then 72 shapes over the whole picture,
// sizes 8 to 95 pixels (smin 8, srange 88), from SEED_SCENE. About half of
// its pixels stay transparent.
Bytes MakeSpriteScene() {
    Bytes p(640 * 400, 0);
    uint32_t x = SEED_SCENE;
    PaintShapes(p.data(), 640, 0, 0, 640, 400, x, 72, 8, 88);
    return p;
}

// The sheet: 4096 x 4096 of colour 0; cells row by row, left to right, each
// painted with 3 shapes of sizes 6 to 57 pixels (smin 6, srange 52) cut to
// the cell, one generator state from SEED_SHEET running through all cells.
Bytes MakeSpriteSheet() {
    Bytes p(size_t(SHEET_SIZE) * SHEET_SIZE, 0);
    uint32_t x = SEED_SHEET;
    for (int32_t cy = 0; cy < SHEET_SIZE; cy += SHEET_CELL) {
        for (int32_t cx = 0; cx < SHEET_SIZE; cx += SHEET_CELL) {
            PaintShapes(p.data(), SHEET_SIZE, cx, cy, SHEET_CELL, SHEET_CELL, x, 3, 6, 52);
        }
    }
    return p;
}

BufPair::BufPair(size_t a_size, size_t b_size) {
    const size_t a_span = (a_size + 4095) / 4096 * 4096;
    const size_t total = a_span + 4096 + b_size + 4096;
    block_ = static_cast<uint8_t *>(std::aligned_alloc(4096, (total + 4095) / 4096 * 4096));
    if (!block_) {
        throw std::bad_alloc();
    }
    a_ = block_;
    b_ = block_ + a_span + 2048;
}

BufPair::~BufPair() {
    std::free(block_);
}

void TakeFlag(int *argc, char **argv, const std::string &name, std::string &value) {
    const std::string prefix = "--" + name + "=";
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            value = argv[i] + prefix.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}

Bytes ReadFile(const std::string &path) {
    Bytes data;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return data;
    }
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long n = std::ftell(f);
        if (n > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data.resize(size_t(n));
            if (std::fread(data.data(), 1, data.size(), f) != data.size()) {
                data.clear();
            }
        }
    }
    std::fclose(f);
    return data;
}

bool WriteFile(const std::string &path, const void *data, size_t size) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

Bytes MakePpm(const Bytes &indices, int32_t w, int32_t h, const Bytes &palette) {
    char head[64];
    int n = std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", int(w), int(h));
    Bytes out(head, head + n);
    out.reserve(out.size() + size_t(w) * size_t(h) * 3);
    for (uint8_t v : indices) {
        out.insert(out.end(), &palette[3 * v], &palette[3 * v] + 3);
    }
    return out;
}
