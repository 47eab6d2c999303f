// shape_scan.cpp - the shape encoder: a pane's rectangle into one shape record.
//
// A shape is the tightest box around the pixels that differ from the
// transparent colour, stored row by row as packets: skips of transparent
// pixels, runs of one colour and literals of differing colours, each row
// ended by the byte 0. The same code counts (no buffer) and writes (with a
// buffer), so the two calls always agree on the size.
#include "byte_order.h"
#include "clip.h"
#include "raster.h"
#include "shape_table.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the word-wise byte searches take byte 0 as the lowest byte");

namespace {

inline uint64_t Broadcast(uint8_t c) {
    return 0x0101010101010101ull * c;
}

// Number of leading bytes of p[0..n) that equal the byte broadcast in cc.
inline int32_t SpanEqual(const uint8_t *p, int32_t n, uint64_t cc) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (uint64_t d = w ^ cc) {
            return i + (std::countr_zero(d) >> 3);
        }
    }
    while (i < n && p[i] == uint8_t(cc)) {
        i++;
    }
    return i;
}

// Index of the last byte of p[0..n) that differs from the byte in cc, or -1.
inline int32_t LastDiffering(const uint8_t *p, int32_t n, uint64_t cc) {
    int32_t i = n;
    for (; i >= 8; i -= 8) {
        uint64_t w;
        std::memcpy(&w, p + i - 8, 8);
        if (uint64_t d = w ^ cc) {
            return i - 1 - (std::countl_zero(d) >> 3);
        }
    }
    while (i > 0 && p[i - 1] == uint8_t(cc)) {
        i--;
    }
    return i - 1;
}

// The output position: a pointer when writing, a byte count when counting.
template <bool Write> using OutPos = std::conditional_t<Write, uint8_t *, int64_t>;

// Writes (or, without Write, only counts) the pending skip and then one
// literal or run of n pixels starting at src, split into packets of at most
// 255 skipped and 127 stored pixels, largest first. Returns the new output
// position (or count).
template <bool Write>
inline OutPos<Write> FlushPacket(OutPos<Write> out, int32_t skip, const uint8_t *src, int32_t n,
                                 bool run) {
    for (; skip > 0; skip -= 255) {
        if constexpr (Write) {
            out[0] = 1;
            out[1] = uint8_t(std::min(skip, 255));
        }
        out += 2;
    }
    for (; n > 0;) {
        int32_t k = std::min(n, 127);
        if (run) {
            if constexpr (Write) {
                out[0] = uint8_t(2 * k);
                out[1] = src[0];
            }
            out += 2;
        } else {
            if constexpr (Write) {
                out[0] = uint8_t(2 * k + 1);
                std::memcpy(out + 1, src, size_t(k));
            }
            out += 1 + k;
            src += k;
        }
        n -= k;
    }
    return out;
}

// 0x80 in the lowest zero byte of v; bytes above it may be marked wrongly,
// so only the lowest mark counts, and the lowest mark of an OR of two such
// masks is the lower of their lowest zero bytes.
inline uint64_t ZeroBytesFrom(uint64_t v) {
    return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// Where a literal that holds p[start..i) ends: the first x >= i whose pixel
// is transparent or starts three equal pixels, or n. Eight positions are
// tested at a time while three overlapping words fit in the row.
inline int32_t LiteralEnd(const uint8_t *p, int32_t i, int32_t n, uint64_t tt) {
    for (; i + 10 <= n; i += 8) {
        uint64_t w0, w1, w2;
        std::memcpy(&w0, p + i, 8);
        std::memcpy(&w1, p + i + 1, 8);
        std::memcpy(&w2, p + i + 2, 8);
        if (uint64_t m = ZeroBytesFrom(w0 ^ tt) | ZeroBytesFrom((w0 ^ w1) | (w1 ^ w2))) {
            return i + (std::countr_zero(m) >> 3);
        }
    }
    for (; i < n; i++) {
        if (p[i] == uint8_t(tt) || (i + 2 < n && p[i] == p[i + 1] && p[i] == p[i + 2])) {
            return i;
        }
    }
    return n;
}

// Writes (or counts) the pending skip and one packet of n pixels at src in
// the common case of a skip of at most 255 and at most 127 pixels, with few
// branches: the skip pair is written in any case and kept only when there is
// a skip (the packet's header overwrites it otherwise), and a run stores one
// colour byte where a literal stores n. With wide, the bytes are copied a
// word at a time, which may read up to 7 bytes past the packet's pixels and
// write up to 7 bytes past its end; the caller allows it only where both lie
// inside the window and inside the rows still to be written.
template <bool Write>
inline OutPos<Write> PutPacket(OutPos<Write> out, int32_t skip, const uint8_t *src, int32_t n,
                               bool run, bool wide) {
    if (skip > 255 || n > 127) [[unlikely]] {
        return FlushPacket<Write>(out, skip, src, n, run);
    }
    const int32_t is_run = run;
    const int32_t stored = n - ((n - 1) & -is_run); // 1 for a run, n for a literal
    const int32_t skip_bytes = 2 * (skip != 0);
    if constexpr (Write) {
        out[0] = 1;
        out[1] = uint8_t(skip);
        out += skip_bytes;
        out[0] = uint8_t(2 * n + 1 - is_run);
        if (wide) {
            for (int32_t i = 0; i < stored; i += 8) {
                uint64_t v;
                std::memcpy(&v, src + i, 8);
                std::memcpy(out + 1 + i, &v, 8);
            }
        } else {
            std::memcpy(out + 1, src, size_t(stored));
        }
        return out + 1 + stored;
    } else {
        return out + skip_bytes + 1 + stored;
    }
}

// Encodes one row of n pixels. The encoder collects transparent pixels into
// a pending skip, equal pixels into runs and everything else into literals;
// a literal hands over to a run at two equal pixels at its start or three
// equal pixels inside it. A skip at the end of the row is dropped. wide as
// for PutPacket.
template <bool Write>
OutPos<Write> ScanLine(OutPos<Write> out, const uint8_t *px, int32_t n, uint8_t t, bool wide) {
    const uint64_t tt = Broadcast(t);
    int32_t x = 0, skip = 0;
    while (x < n) {
        const uint8_t c = px[x];
        if (c == t) {
            int32_t k = SpanEqual(px + x, n - x, tt);
            skip += k;
            x += k;
            continue;
        }
        const int32_t start = x;
        bool run;
        if (x + 10 <= n) {
            // Both possible ends from the same three words, the packet's
            // kind then choosing between them: a run ends at the first pixel
            // unlike the next, a literal at a transparent pixel or at three
            // equal pixels. Packets longer than these words continue word by
            // word.
            uint64_t w0, w1, w2;
            std::memcpy(&w0, px + x, 8);
            std::memcpy(&w1, px + x + 1, 8);
            std::memcpy(&w2, px + x + 2, 8);
            const uint64_t differ = w0 ^ w1;
            const uint32_t is_run = (differ & 0xFF) == 0;
            run = is_run != 0;
            const uint64_t literal_stop =
                (ZeroBytesFrom(w0 ^ tt) | ZeroBytesFrom(differ | (w1 ^ w2))) & ~uint64_t(0xFF);
            const uint64_t stop = run ? differ : literal_stop;
            if (stop != 0) [[likely]] {
                x += int32_t(uint32_t(std::countr_zero(stop)) >> 3) + int32_t(is_run);
            } else if (run) {
                x += 8 + SpanEqual(px + x + 8, n - x - 8, Broadcast(c));
            } else {
                x = LiteralEnd(px, x + 8, n, tt);
            }
        } else {
            run = x + 1 < n && px[x + 1] == c;
            if (run) {
                x += 2 + SpanEqual(px + x + 2, n - x - 2, Broadcast(c));
            } else {
                x = LiteralEnd(px, x + 1, n, tt);
            }
        }
        out = PutPacket<Write>(out, skip, px + start, x - start, run, wide);
        skip = 0;
    }
    if constexpr (Write) {
        *out = 0;
    }
    return out + 1;
}

// Encodes the rows top to bottom of the box; returns their size in bytes.
// Word-wide copies are allowed in a row when the 7 bytes after it still lie
// in the window and at least 8 more rows follow (each adds its end byte
// after the row's packets).
template <bool Write>
int64_t ScanRows(OutPos<Write> out, const RAS_WINDOW *w, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, uint8_t t) {
    const int32_t n = right - left + 1;
    const OutPos<Write> begin = out;
    const uint8_t *window_end = WindowAt(w, 0, w->y_max + 1);
    for (int32_t y = top; y <= bottom; y++) {
        const uint8_t *row = WindowAt(w, left, y);
        const bool wide = bottom - y >= 8 && window_end - (row + n) >= 7;
        out = ScanLine<Write>(out, row, n, t, wide);
    }
    return out - begin;
}

} // namespace

int32_t RAS_shape_scan(const RAS_PANE *pane, int32_t transparent, int32_t hot_x, int32_t hot_y,
                       uint8_t *buffer) {
    RAS_CLIP clip;
    int32_t r = PaneClip(pane, &clip);
    if (r < 0) {
        return r;
    }
    const RAS_WINDOW *w = pane->window;
    const uint8_t t = uint8_t(transparent);
    const uint64_t tt = Broadcast(t);
    const int32_t span = clip.right - clip.left + 1;

    // The box of visible pixels: first and last visible pixel of each row.
    int32_t box_left = INT32_MAX, box_top = INT32_MAX;
    int32_t box_right = -INT32_MAX, box_bottom = -INT32_MAX;
    for (int32_t y = clip.top; y <= clip.bottom; y++) {
        const uint8_t *row = WindowAt(w, clip.left, y);
        int32_t first = SpanEqual(row, span, tt);
        if (first == span) {
            continue;
        }
        int32_t last = LastDiffering(row, span, tt);
        box_top = std::min(box_top, y);
        box_bottom = y;
        box_left = std::min(box_left, clip.left + first);
        box_right = std::max(box_right, clip.left + last);
    }

    int64_t rows = 0;
    if (box_top <= box_bottom) {
        rows = buffer ? ScanRows<true>(buffer + RAS_SHAPE_HEADER, w, box_left, box_top, box_right,
                                       box_bottom, t)
                      : ScanRows<false>(0, w, box_left, box_top, box_right, box_bottom, t);
    }
    if (rows > INT32_MAX - RAS_SHAPE_HEADER) {
        return RAS_TOO_LARGE;
    }

    if (buffer) {
        // 32-bit wrap-around arithmetic, as the fields are defined.
        uint32_t bounds = ((uint32_t(pane->x1) - uint32_t(pane->x0)) << 16) |
                          ((uint32_t(pane->y1) - uint32_t(pane->y0)) & 0xFFFF);
        uint32_t origin = (uint32_t(hot_x) << 16) | (uint32_t(hot_y) & 0xFFFF);
        uint32_t hx = uint32_t(hot_x) + uint32_t(pane->x0);
        uint32_t hy = uint32_t(hot_y) + uint32_t(pane->y0);
        PutLE32(buffer + SHAPE_BOUNDS, bounds);
        PutLE32(buffer + SHAPE_ORIGIN, origin);
        if (box_top <= box_bottom) {
            PutLE32(buffer + SHAPE_MIN_X, uint32_t(box_left) - hx);
            PutLE32(buffer + SHAPE_MIN_Y, uint32_t(box_top) - hy);
            PutLE32(buffer + SHAPE_MAX_X, uint32_t(box_right) - hx);
            PutLE32(buffer + SHAPE_MAX_Y, uint32_t(box_bottom) - hy);
        } else {
            PutLE32(buffer + SHAPE_MIN_X, uint32_t(INT32_MAX));
            PutLE32(buffer + SHAPE_MIN_Y, uint32_t(INT32_MAX));
            PutLE32(buffer + SHAPE_MAX_X, uint32_t(-INT32_MAX));
            PutLE32(buffer + SHAPE_MAX_Y, uint32_t(-INT32_MAX));
        }
    }
    return RAS_SHAPE_HEADER + int32_t(rows);
}
