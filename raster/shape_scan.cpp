// shape_scan.cpp - the shape encoder: a pane's rectangle into one shape record.
//
// A shape is the tightest box around the pixels that differ from the
// transparent colour, stored row by row as packets: skips of transparent
// pixels, runs of one colour and literals of differing colours, each row
// ended by the byte 0. Each row is first sorted 64 pixels at a time into bit
// masks of where skips, runs and literals lie and start; the call without a
// buffer counts the bytes from those masks, the call with one walks the
// packet starts, so both follow one decision of the packets and agree on
// the size.
#include "byte_order.h"
#include "clip.h"
#include "raster.h"
#include "shape_table.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes the pending skip and then one literal or run of n pixels starting
// at src, split into packets of at most 255 skipped and 127 stored pixels,
// largest first. Returns the new output position.
inline uint8_t *FlushPacket(uint8_t *out, int32_t skip, const uint8_t *src, int32_t n, bool run) {
    for (; skip > 0; skip -= 255) {
        out[0] = 1;
        out[1] = uint8_t(std::min(skip, 255));
        out += 2;
    }
    for (; n > 0;) {
        int32_t k = std::min(n, 127);
        if (run) {
            out[0] = uint8_t(2 * k);
            out[1] = src[0];
            out += 2;
        } else {
            out[0] = uint8_t(2 * k + 1);
            std::memcpy(out + 1, src, size_t(k));
            out += 1 + k;
            src += k;
        }
        n -= k;
    }
    return out;
}

// 0x80 in every byte of v that is zero, and nothing elsewhere.
inline uint64_t ZeroBytes(uint64_t v) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((v & low7) + low7) | v) & ~low7;
}

// The top bits of the 8 bytes of m (each 0x80 or 0) gathered into bits 0-7.
inline uint64_t GatherBytes(uint64_t m) {
    return ((m >> 7) * 0x0102040810204080ull) >> 56;
}

// Bit masks of 64 pixels: bit i of same_t is set when pixel i is the
// transparent colour, bit i of same_next when pixel i equals pixel i + 1.
struct BlockBits {
    uint64_t same_t;
    uint64_t same_next;
};

// Classifies the pixels p[0 .. 8 * words) eight at a time; reads
// 8 * words + 1 bytes.
inline BlockBits ClassifyWords(const uint8_t *p, int32_t words, uint64_t tt) {
    BlockBits b = {0, 0};
    for (int32_t i = 0; i < words; i++) {
        uint64_t w0, w1;
        std::memcpy(&w0, p + 8 * i, 8);
        std::memcpy(&w1, p + 8 * i + 1, 8);
        b.same_t |= GatherBytes(ZeroBytes(w0 ^ tt)) << (8 * i);
        b.same_next |= GatherBytes(ZeroBytes(w0 ^ w1)) << (8 * i);
    }
    return b;
}

// Classifies the 64 pixels p[0 .. 64); reads 65 bytes.
#if defined(__SSE2__)
inline BlockBits ClassifyBlock(const uint8_t *p, uint64_t tt) {
    const __m128i tv = _mm_set1_epi8(char(uint8_t(tt)));
    BlockBits b = {0, 0};
    for (int32_t i = 0; i < 4; i++) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i + 1));
        b.same_t |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, tv)))) << (16 * i);
        b.same_next |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, n)))) << (16 * i);
    }
    return b;
}
#else
inline BlockBits ClassifyBlock(const uint8_t *p, uint64_t tt) {
    return ClassifyWords(p, 8, tt);
}
#endif

// What the encoder does with each of 64 pixels, bit i for pixel i.
struct BlockKinds {
    uint64_t skip;   // transparent
    uint64_t run;    // inside a run
    uint64_t lit;    // inside a literal
    uint64_t starts; // first pixel of a skip, run or literal
};

// The last bits of the previous block that the next block's kinds depend on.
struct Carry {
    uint64_t skip = 0, eq = 0, triple = 0, long_end = 0, pair = 0, pair_run = 0, lit = 0;
};

// Sorts 64 pixels into skips, runs and literals from their bit masks, as the
// pixel-by-pixel encoder would. Runs are the groups of three or more equal
// pixels, and the pairs of equal pixels that start a packet: those right
// after the row start, a transparent pixel or another run. A pair right
// after a pair that is a run starts a packet too, so a chain of adjacent
// pairs is all runs when its first pair is one, and all literal otherwise
// (only the first pair of a chain can follow a break). Adding the first
// pair's bit to the chain's pixels carries through the chain, which marks it
// at once. Everything else that is visible is literal. eq has pixel i's bit
// set when it is visible and equals pixel i + 1; next_eq is eq of the
// following block (only its bit 0 counts); row_start marks pixel 0 when the
// block starts its row.
inline BlockKinds SortBlock(uint64_t skip, uint64_t eq, uint64_t next_eq, uint64_t visible,
                            uint64_t row_start, Carry &c) {
    const uint64_t eq_after = (eq >> 1) | (next_eq << 63); // pixel i + 1 equals i + 2
    const uint64_t eq_before = (eq << 1) | (c.eq >> 63);   // pixel i - 1 equals i
    const uint64_t triple = eq & eq_after;                 // three equal pixels from i
    const uint64_t in_long =
        triple | (triple << 1) | (triple << 2) | (c.triple >> 63) | (c.triple >> 62);
    const uint64_t pair = eq & ~eq_after & ~eq_before;
    const uint64_t in_pair = pair | (pair << 1) | (c.pair >> 63);
    const uint64_t long_end = in_long & ~eq;
    const uint64_t skip_before = (skip << 1) | (c.skip >> 63);
    const uint64_t after_break = row_start | skip_before | (long_end << 1) | (c.long_end >> 63);
    const uint64_t first = (pair & after_break) | ((c.pair_run >> 63) & in_pair);
    const uint64_t pair_run = in_pair & ~(in_pair + first);
    const uint64_t run = in_long | pair_run;
    const uint64_t lit = visible & ~run;
    const uint64_t lit_before = (lit << 1) | (c.lit >> 63);
    BlockKinds k;
    k.skip = skip;
    k.run = run;
    k.lit = lit;
    k.starts = (run & ~eq_before) | (lit & ~lit_before) | (skip & ~skip_before);
    c = {skip, eq, triple, long_end, pair, pair_run, lit};
    return k;
}

// The skip and equal-pixel masks of one block of a row, limited to the row:
// pixels past its end are neither transparent nor equal to anything.
struct RowBlock {
    uint64_t skip;
    uint64_t eq; // visible and equal to the next pixel of the row
    uint64_t inside;
};

// Classifies block b (pixels 64 b ...) of the row of n pixels at px; bytes
// up to read_end may be read. Full blocks are classified 16 pixels at a
// time where the instruction set allows it, the last part of a row word by
// word; near the end of the window the pixels are first copied.
inline RowBlock ClassifyRowBlock(const uint8_t *px, int32_t n, int32_t b, uint64_t tt,
                                 const uint8_t *read_end) {
    const uint8_t *p = px + (b << 6);
    const int32_t rest = n - (b << 6);
    BlockBits bits;
    if (rest > 64 || (rest == 64 && read_end - p >= 65)) {
        bits = ClassifyBlock(p, tt);
    } else {
        const int32_t words = (std::min(rest, 64) + 7) >> 3;
        if (read_end - p >= 8 * words + 1) {
            bits = ClassifyWords(p, words, tt);
        } else {
            uint8_t copy[72] = {};
            std::memcpy(copy, p, size_t(std::min(rest, 64)));
            bits = ClassifyWords(copy, words, tt);
        }
    }
    const uint64_t inside = rest >= 64 ? ~uint64_t(0) : (uint64_t(1) << rest) - 1;
    const uint64_t next_inside = rest > 64 ? ~uint64_t(0) : inside >> 1;
    RowBlock r;
    r.skip = bits.same_t & inside;
    r.eq = bits.same_next & next_inside & ~bits.same_t;
    r.inside = inside;
    return r;
}

// Sorts the row of n pixels at px block by block, handing each block's
// kinds to f(block, kinds).
template <class F>
inline void SortRow(const uint8_t *px, int32_t n, uint64_t tt, const uint8_t *read_end, F &&f) {
    const int32_t blocks = (n + 63) >> 6;
    Carry c;
    RowBlock cur = ClassifyRowBlock(px, n, 0, tt, read_end);
    for (int32_t b = 0; b < blocks; b++) {
        RowBlock next = {0, 0, 0};
        if (b + 1 < blocks) {
            next = ClassifyRowBlock(px, n, b + 1, tt, read_end);
        }
        f(b, SortBlock(cur.skip, cur.eq, next.eq, cur.inside & ~cur.skip, b == 0, c));
        cur = next;
    }
}

// Sorts a row of at most 64 pixels, which is one block.
inline BlockKinds SortBlockRow(const uint8_t *px, int32_t n, uint64_t tt, const uint8_t *read_end) {
    const RowBlock r = ClassifyRowBlock(px, n, 0, tt, read_end);
    Carry c;
    return SortBlock(r.skip, r.eq, 0, r.inside & ~r.skip, 1, c);
}

// The number of set bits of each byte of x, in that byte.
inline uint64_t ByteCounts(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}

inline void Copy16(uint8_t *to, const uint8_t *from) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
}

// Writes the packet of the n pixels at src, a skip (with MaySkip), a run or a
// literal, which fits one header, with few branches: 16 bytes (or, for a
// longer literal, its pixels rounded up to 16) are copied from src behind
// the header, and a skip then sets its second byte. This writes up to 15
// bytes past the packet and reads up to 15 bytes past its pixels, which the
// caller allows. The kinds come in no order the branch predictor could
// learn, so the header, second byte and size are selected by masks.
template <bool MaySkip>
inline uint8_t *PutShortPacket(uint8_t *out, const uint8_t *src, int32_t n, uint32_t lit,
                               uint32_t skip) {
    const int32_t lit_mask = -int32_t(lit);
    Copy16(out + 1, src);
    if ((n & lit_mask) > 16) [[unlikely]] {
        for (int32_t i = 16; i < n; i += 16) {
            Copy16(out + 1 + i, src + i);
        }
    }
    if constexpr (MaySkip) {
        const int32_t skip_mask = -int32_t(skip), first = src[0];
        out[0] = uint8_t(((2 * n + int32_t(lit)) & ~skip_mask) | int32_t(skip));
        out[1] = uint8_t(((n ^ first) & skip_mask) ^ first);
    } else {
        out[0] = uint8_t(2 * n + int32_t(lit));
    }
    return out + (2 + ((n - 1) & lit_mask));
}

// Writes the packet of the pixels px[j .. k) of any length: with one header
// by PutShortPacket where it fits (and, when Guarded, where its copies stay
// before out_limit and read_end), else split by FlushPacket.
template <bool Guarded>
inline uint8_t *PutPacket(uint8_t *out, const uint8_t *px, int32_t j, int32_t k, uint32_t lit,
                          uint32_t skip, uintptr_t out_limit, const uint8_t *read_end) {
    const int32_t n = k - j;
    bool fast = n <= (skip ? 255 : 127);
    if constexpr (Guarded) {
        fast = fast && out_limit - uintptr_t(out) >= uintptr_t(n) + 16 && read_end - px - k >= 16;
    }
    if (fast) [[likely]] {
        return PutShortPacket<true>(out, px + j, n, lit, skip);
    }
    if (skip) {
        return FlushPacket(out, n, px, 0, false);
    }
    return FlushPacket(out, 0, px + j, n, !lit);
}

// Encodes one row of n pixels, packet by packet from the starts that the
// row's kinds mark; a skip at the end of the row is dropped. Only the first
// packet that ends in a block can have begun in an earlier one, so the
// others are shorter than a block and, unless Guarded, are written without
// length checks, and in blocks without transparent pixels without the skip's
// second byte.
template <bool Guarded>
uint8_t *ScanLine(uint8_t *out, const uint8_t *px, int32_t n, uint64_t tt, const uint8_t *read_end,
                  uintptr_t out_limit) {
    int32_t j = 0; // the pending packet: its first pixel and kind
    uint32_t lit = 0, skip = 0;
    SortRow(px, n, tt, read_end, [&](int32_t b, const BlockKinds &kinds) {
        uint64_t m = kinds.starts;
        const int32_t base = b << 6;
        if (b == 0) {
            lit = uint32_t(kinds.lit & 1);
            skip = uint32_t(kinds.skip & 1);
            m &= m - 1;
        }
        const auto next = [&](auto put) {
            const int32_t bit = std::countr_zero(m);
            m &= m - 1;
            out = put(base + bit);
            j = base + bit;
            lit = uint32_t(kinds.lit >> bit) & 1;
            skip = uint32_t(kinds.skip >> bit) & 1;
        };
        const auto any = [&](int32_t k) {
            return PutPacket<Guarded>(out, px, j, k, lit, skip, out_limit, read_end);
        };
        if constexpr (Guarded) {
            while (m != 0) {
                next(any);
            }
            return;
        }
        if (b != 0 && m != 0) {
            next(any);
        }
        if (kinds.skip == 0) {
            while (m != 0) {
                next([&](int32_t k) { return PutShortPacket<false>(out, px + j, k - j, lit, 0); });
            }
        } else {
            while (m != 0) {
                next(
                    [&](int32_t k) { return PutShortPacket<true>(out, px + j, k - j, lit, skip); });
            }
        }
    });
    if (!skip) {
        out = PutPacket<Guarded>(out, px, j, n, lit, skip, out_limit, read_end);
    }
    *out = 0;
    return out + 1;
}

// Encodes a row of at most 64 pixels, which is one block, visible packet by
// visible packet: the skip before a packet is stored as its two-byte prefix
// whether there is one or not, and the output moves past the prefix only
// when the skip has pixels, so a skip costs no pass of its own and the skip
// at the end of the row is never written. Every packet fits one header and
// is written by wide copies, which the caller allows (15 bytes past the
// packet written, 16 bytes past the row read).
uint8_t *ScanBlockLine(uint8_t *out, const uint8_t *px, int32_t n, uint64_t tt,
                       const uint8_t *read_end) {
    const BlockKinds kinds = SortBlockRow(px, n, tt, read_end);
    // The row's end as a start, so that the last packet ends there (with 64
    // pixels the search for it finds none and gives 64).
    uint64_t ends = kinds.starts | (uint64_t(2) << (n - 1));
    uint64_t visible = kinds.starts & ~kinds.skip;
    int32_t done = 0; // the first pixel after the last packet written
    while (visible != 0) {
        const int32_t b = std::countr_zero(visible);
        visible &= visible - 1;
        const int32_t s = b - done;
        const uint16_t prefix = uint16_t(1 | (s << 8));
        std::memcpy(out, &prefix, 2);
        out += 2 * int32_t(s != 0);
        ends &= ~uint64_t(1) << b;
        const int32_t e = std::countr_zero(ends);
        out = PutShortPacket<false>(out, px + b, e - b, uint32_t(kinds.lit >> b) & 1, 0);
        done = e;
    }
    *out = 0;
    return out + 1;
}

// The bytes that the headers of a packet of n pixels add when it is longer
// than one header can hold.
inline int64_t SplitBytes(uint32_t skip, uint32_t run, int32_t n) {
    if (skip) {
        return 2 * ((n - 1) / 255);
    }
    return (1 + int32_t(run)) * ((n - 1) / 127);
}

// The encoded size of one row: two bytes per skip, run and literal start,
// one per further literal pixel, counted a block at a time, and the end byte.
// Only a packet that goes on past the end of a block can be too long for one
// header, so in rows that can hold one the last packet started in each block
// is followed to its end.
int64_t ScanLineSize(const uint8_t *px, int32_t n, uint64_t tt, const uint8_t *read_end) {
    int64_t bytes = 1;
    // Two bytes for every start, one for every literal pixel after it.
    const auto count = [&bytes](const BlockKinds &k) {
        const uint64_t sums = ByteCounts(k.starts) + ByteCounts(k.starts | k.lit);
        bytes += int64_t((sums * 0x0101010101010101ull) >> 56);
    };
    if (n <= 64) {
        count(SortBlockRow(px, n, tt, read_end));
        return bytes - 2 * (px[n - 1] == uint8_t(tt));
    }
    if (n <= 127) {
        SortRow(px, n, tt, read_end, [&](int32_t, const BlockKinds &k) { count(k); });
        return bytes - 2 * (px[n - 1] == uint8_t(tt));
    }
    int32_t last = 0; // the last packet started so far: its first pixel and kind
    uint32_t skip = 0, run = 0;
    SortRow(px, n, tt, read_end, [&](int32_t b, const BlockKinds &k) {
        count(k);
        if (k.starts != 0) {
            const int32_t base = b << 6;
            const int32_t end = base + std::countr_zero(k.starts);
            if (end - last > 127) [[unlikely]] {
                bytes += SplitBytes(skip, run, end - last);
            }
            const int32_t bit = 63 - std::countl_zero(k.starts);
            last = base + bit;
            skip = uint32_t(k.skip >> bit) & 1;
            run = uint32_t(k.run >> bit) & 1;
        }
    });
    if (skip) {
        return bytes - 2; // the skip at the end of the row is not written
    }
    return bytes + SplitBytes(0, run, n - last);
}

// Encodes the rows top to bottom of the box; returns their size in bytes.
// The packets' wide copies may run up to 15 bytes past the packet, so a row
// is written unchecked only when its end byte and the rows below it hold 15
// bytes, and when the window holds 15 bytes past its pixels. The last rows,
// counted from the bottom until they give that room, are written against
// the end of the shape, which their counted sizes give. Rows are counted in
// 64 bits, so that a box whose bottom row is INT32_MAX ends its loops.
template <bool Write>
int64_t ScanRows(OutPos<Write> out, const RAS_WINDOW *w, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, uint8_t t) {
    const int32_t n = right - left + 1;
    const uint64_t tt = Broadcast(t);
    const OutPos<Write> begin = out;
    const uint8_t *read_end = WindowAt(w, 0, w->y_max) + WindowStride(w);
    if constexpr (!Write) {
        for (int64_t y = top; y <= bottom; y++) {
            out += ScanLineSize(WindowAt(w, left, int32_t(y)), n, tt, read_end);
        }
    } else {
        int64_t tail_top = int64_t(bottom) + 1;
        int64_t tail = 0;
        while (tail < 14 && tail_top > top) {
            tail_top--;
            tail += ScanLineSize(WindowAt(w, left, int32_t(tail_top)), n, tt, read_end);
        }
        for (int64_t y = top; y < tail_top; y++) {
            const uint8_t *row = WindowAt(w, left, int32_t(y));
            if (read_end - (row + n) < 16) {
                out = ScanLine<true>(out, row, n, tt, read_end, UINTPTR_MAX);
            } else if (n <= 64) {
                out = ScanBlockLine(out, row, n, tt, read_end);
            } else {
                out = ScanLine<false>(out, row, n, tt, read_end, 0);
            }
        }
        const uintptr_t out_limit = uintptr_t(out) + uintptr_t(tail);
        for (int64_t y = tail_top; y <= bottom; y++) {
            out = ScanLine<true>(out, WindowAt(w, left, int32_t(y)), n, tt, read_end, out_limit);
        }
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
    // The row is counted in 64 bits, so that the loop ends at row INT32_MAX.
    int32_t box_left = INT32_MAX, box_top = INT32_MAX;
    int32_t box_right = -INT32_MAX, box_bottom = -INT32_MAX;
    for (int64_t wy = clip.top; wy <= clip.bottom; wy++) {
        const int32_t y = int32_t(wy);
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
