// stencil.cpp - refresh stencils: a mask window into the run-length mask
// that a video driver's unscaled refresh follows.
//
// The stencil starts with a directory of one little-endian 32-bit offset per
// row, counted from the stencil's start, and continues with the rows' run
// lists in row order. Each row is cut into maximal runs of non-zero (copy)
// and zero (leave) mask pixels, each run split into pieces of 127 pixels and
// a shorter last one, so that the run bytes cover the row exactly and none
// has length 0. The same code counts (no stencil) and writes, so the two
// calls always agree on the size.
#include "byte_order.h"
#include "raster.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the word-wise spans take byte 0 as the lowest byte");

namespace {

constexpr int64_t kMaxRun = 127;
constexpr uint8_t kCopy = 0x80;
constexpr int64_t kEntry = 4; // bytes of a directory entry

// Number of leading pixels of p[0..n) that are all non-zero (Copy) or all
// zero (not Copy), eight at a time.
template <bool Copy> int64_t Span(const uint8_t *p, int64_t n) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // The lowest marked byte is the first one that ends the span. For a
        // copy span that is the first zero byte: the subtraction's borrow
        // only runs upwards from a zero byte, so it may mark bytes above the
        // first zero byte but never one below it.
        const uint64_t stop = Copy ? (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull : w;
        if (stop) {
            return i + (std::countr_zero(stop) >> 3);
        }
    }
    while (i < n && (p[i] != 0) == Copy) {
        i++;
    }
    return i;
}

// The run bytes of n > 0 pixels of one kind at offset at of the stencil, or
// only their count when there is no stencil. Returns the offset after them.
int64_t PutRun(uint8_t *stencil, int64_t at, int64_t n, uint8_t kind) {
    if (!stencil) {
        return at + (n + kMaxRun - 1) / kMaxRun;
    }
    for (; n > kMaxRun; n -= kMaxRun) {
        stencil[at++] = uint8_t(kind | kMaxRun);
    }
    stencil[at++] = uint8_t(kind | n);
    return at;
}

// The run list of one row of width pixels from offset at; returns the
// offset after it.
int64_t PutRow(uint8_t *stencil, int64_t at, const uint8_t *row, int64_t width) {
    for (int64_t x = 0; x < width;) {
        const bool copy = row[x] != 0;
        const int64_t n = copy ? Span<true>(row + x, width - x) : Span<false>(row + x, width - x);
        at = PutRun(stencil, at, n, copy ? kCopy : 0);
        x += n;
    }
    return at;
}

// The directory and all run lists; returns the stencil's size. Counting
// stops at the first row that starts beyond INT32_MAX, the size being too
// large by then.
int64_t PutRows(uint8_t *stencil, const RAS_WINDOW *mask, int64_t width, int64_t height) {
    int64_t at = kEntry * height;
    for (int64_t y = 0; y < height; y++) {
        if (stencil) {
            PutLE32(stencil + kEntry * y, uint32_t(at));
        } else if (at > INT32_MAX) {
            return at;
        }
        at = PutRow(stencil, at, mask->buffer + y * width, width);
    }
    return at;
}

} // namespace

int32_t RAS_stencil_build(const RAS_WINDOW *mask, uint8_t *stencil) {
    if (mask->x_max < 0 || mask->y_max < 0) {
        return RAS_NO_PIXELS;
    }
    const int64_t width = int64_t(mask->x_max) + 1;
    const int64_t height = int64_t(mask->y_max) + 1;
    // Every row takes its directory entry and between one run byte per 127
    // pixels and one per pixel.
    const int64_t fewest = height * (kEntry + (width + kMaxRun - 1) / kMaxRun);
    const int64_t most = height * (kEntry + width);
    if (fewest > INT32_MAX) {
        return RAS_TOO_LARGE;
    }
    if (!stencil || most > INT32_MAX) {
        // Counted first when the size might not fit, so that nothing is
        // written for a stencil that is too large.
        const int64_t size = PutRows(nullptr, mask, width, height);
        if (size > INT32_MAX) {
            return RAS_TOO_LARGE;
        }
        if (!stencil) {
            return int32_t(size);
        }
    }
    return int32_t(PutRows(stencil, mask, width, height));
}
