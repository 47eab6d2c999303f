// gif.cpp - the first image of a GIF file: size, colours and LZW pixels.
//
// The file image is untrusted. Every read is checked against its length, a
// damaged stream stops the draw with RAS_BAD_IMAGE, and every loop consumes
// input or output, so no file can make the decoder run for ever. Decoding
// stops as soon as the image's last pixel is delivered; no end code needed.
#include "byte_order.h"
#include "line_buffer.h"
#include "raster.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int32_t kScreenDescriptorEnd = 13;
constexpr int32_t kImageDescriptorSize = 10;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxCodeSize = 12;

// Interlaced row order: start row and step of each of the four passes.
constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

// One code table entry in 32 bits: bits 0-11 the prefix code, bits 12-23
// the string's length (0 for an entry not in use, 1 for a root), bits 24-31
// the string's last pixel. Keeping the length lets a string be written
// backwards straight into its place in the line.
constexpr uint32_t EntryPrefix(uint32_t e) {
    return e & 0xFFF;
}
constexpr uint32_t EntryLength(uint32_t e) {
    return (e >> 12) & 0xFFF;
}
constexpr uint8_t EntrySuffix(uint32_t e) {
    return uint8_t(e >> 24);
}
constexpr uint32_t MakeEntry(uint32_t prefix, uint32_t length, uint32_t suffix) {
    return prefix | (length << 12) | (suffix << 24);
}

constexpr uint32_t kNoCode = 0xFFFF;

// Decoder state, kept at the start of the work area.
struct GifState {
    uint32_t bit_buffer; // bits not yet consumed, lowest first
    int32_t position;    // file offset of the next data byte
    int32_t rows_left;   // lines still to be delivered
    uint16_t next_code;  // entry the next addition fills
    uint16_t grow_limit; // code size grows when next_code reaches it
    uint16_t old_code;   // previous code, kNoCode after a clear
    uint16_t x;          // pixels already in the current line
    uint16_t y;          // pane row of the current line
    uint16_t width;
    uint16_t height;
    uint8_t block_left; // data bytes left in the current sub-block
    uint8_t bit_count;  // bits held in bit_buffer
    uint8_t code_size;  // current code width in bits
    uint8_t min_code_size;
    uint8_t old_first; // first pixel of the old code's string
    uint8_t interlaced;
    uint8_t pass; // interlace pass, 0 to 3
};

// The work area's layout. The caller's buffer only needs the alignment of
// a byte: the layout starts at the first 4-byte boundary inside it.
struct GifWork {
    GifState state;
    uint32_t table[kMaxCodes];
    uint8_t stack[kMaxCodes]; // one string, last pixel first, when it spans lines
};
static_assert(sizeof(GifWork) + alignof(GifWork) - 1 <= size_t(RAS_GIF_WORK_SIZE),
              "the GIF work area is too small for its layout");

// What one draw works on besides the work area.
struct GifDecoder {
    GifState *s;
    uint32_t *table;
    uint8_t *stack;
    const uint8_t *image;
    int32_t length;
    const RAS_PANE *pane;
};

// Offset of the first image descriptor (its separator byte) with the whole
// descriptor inside the file, passing over the global colour table and any
// extension blocks before it; -1 when there is none. The position is kept in
// 64 bits: block lengths added near the end of a file of almost 2 GB must not
// wrap it around to a negative offset. When transparent is not null, each
// Graphic Control Extension passed over sets it to the transparent index it
// names, or to -1 when it names none; the last one before the image counts.
int32_t FindImageDescriptor(const uint8_t *image, int32_t length, int32_t *transparent = nullptr) {
    if (length < kScreenDescriptorEnd) {
        return -1;
    }
    int64_t pos = kScreenDescriptorEnd;
    if (image[10] & 0x80) {
        pos += 3 << ((image[10] & 7) + 1);
    }
    while (pos < length) {
        const uint8_t b = image[pos];
        if (b == kImageSeparator) {
            return length - pos >= kImageDescriptorSize ? int32_t(pos) : -1;
        }
        if (b != kExtensionIntroducer) {
            return -1;
        }
        const bool control = pos + 1 < length && image[pos + 1] == kGraphicControlLabel;
        pos += 2; // introducer and label
        // The control block: its length (4), flags (bit 0: a transparent
        // index is given), a 16-bit delay and the index.
        if (control && transparent && pos + 4 < length && image[pos] >= 4) {
            *transparent = (image[pos + 1] & 1) ? image[pos + 4] : -1;
        }
        for (;;) {
            if (pos >= length) {
                return -1;
            }
            const int32_t n = image[pos++];
            if (n == 0) {
                break;
            }
            pos += n;
        }
    }
    return -1;
}

void ConvertColours(const uint8_t *src, int32_t count, uint8_t *palette) {
    for (int32_t i = 0; i < count; i++) {
        palette[i] = uint8_t(src[i] >> 2);
    }
}

// Sets up the N root codes and the clear and end codes after them. Entries
// above are never looked at before they are added: a code is accepted only
// below next_code or equal to it.
void GIF_init_codetable(GifDecoder &d, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        d.table[i] = MakeEntry(0, 1, i);
    }
    d.table[n] = 0;
    d.table[n + 1] = 0;
    d.s->next_code = uint16_t(n + 2);
    d.s->grow_limit = uint16_t(2 * n);
    d.s->code_size = uint8_t(d.s->min_code_size + 1);
    d.s->old_code = kNoCode;
}

// The next data byte, crossing sub-block boundaries; -1 when the data ends
// (a zero length byte or the end of the file).
inline int32_t GIF_getb(GifDecoder &d) {
    GifState &s = *d.s;
    if (s.block_left == 0) {
        if (s.position >= d.length || d.image[s.position] == 0) {
            return -1;
        }
        s.block_left = d.image[s.position++];
    }
    if (s.position >= d.length) {
        return -1;
    }
    s.block_left--;
    return d.image[s.position++];
}

// The next n bits (1 to 12), lowest first; -1 when the data ends.
inline int32_t GIF_getbcode(GifDecoder &d, int32_t n) {
    GifState &s = *d.s;
    while (s.bit_count < n) {
        const int32_t b = GIF_getb(d);
        if (b < 0) {
            return -1;
        }
        s.bit_buffer |= uint32_t(b) << s.bit_count;
        s.bit_count = uint8_t(s.bit_count + 8);
    }
    const int32_t code = int32_t(s.bit_buffer & ((1u << n) - 1));
    s.bit_buffer >>= n;
    s.bit_count = uint8_t(s.bit_count - n);
    return code;
}

// Adds the string of prefix p followed by pixel suffix at next_code, while
// the table has room.
inline void GIF_insertcode(GifDecoder &d, uint32_t p, uint32_t suffix) {
    GifState &s = *d.s;
    if (s.next_code < kMaxCodes) {
        d.table[s.next_code] = MakeEntry(p, EntryLength(d.table[p]) + 1, suffix);
        s.next_code++;
    }
}

// Moves to the next pane row, in interlaced order when the image is.
inline void FinishRow(GifState &s) {
    if (!s.interlaced) {
        s.y++;
        return;
    }
    int32_t y = s.y + kPassStep[s.pass];
    while (y >= s.height && s.pass < 3) {
        s.pass++;
        y = kPassStart[s.pass];
    }
    s.y = uint16_t(y); // only past the height once every row is delivered
}

// Hands the finished line to the pane and moves to the next row.
inline void FinishLine(GifDecoder &d) {
    GifState &s = *d.s;
    RAS_line_to_pane(d.pane, s.y, RasLineBuffer, s.width);
    s.x = 0;
    s.rows_left--;
    FinishRow(s);
}

// Stores one pixel; true once the image is complete.
inline bool GIF_dopixel(GifDecoder &d, uint8_t pixel) {
    GifState &s = *d.s;
    RasLineBuffer[s.x++] = pixel;
    if (s.x == s.width) {
        FinishLine(d);
    }
    return s.rows_left == 0;
}

// Delivers code k's string (length len); true once the image is complete.
inline bool EmitString(GifDecoder &d, uint32_t k, uint32_t len) {
    GifState &s = *d.s;
    const uint32_t *table = d.table;
    if (s.x + len <= s.width) {
        uint8_t *first = RasLineBuffer + s.x;
        uint8_t *p = first + len;
        uint32_t c = k;
        do {
            const uint32_t e = table[c];
            *--p = EntrySuffix(e);
            c = EntryPrefix(e);
        } while (p != first);
        s.old_first = *first;
        s.x = uint16_t(s.x + len);
        if (s.x == s.width) {
            FinishLine(d);
        }
        return s.rows_left == 0;
    }
    uint8_t *p = d.stack + len;
    uint32_t c = k;
    do {
        const uint32_t e = table[c];
        *--p = EntrySuffix(e);
        c = EntryPrefix(e);
    } while (p != d.stack);
    s.old_first = d.stack[0];
    for (uint32_t i = 0; i < len; i++) {
        if (GIF_dopixel(d, d.stack[i])) {
            return true;
        }
    }
    return false;
}

// Images up to this width are decoded through an output history kept in the
// line buffer: every string is copied with word moves from where it was last
// written, instead of being followed backwards through the table one pixel
// at a time. The buffer's first part holds each code's offset in it (-1 when
// the string is no longer there), the rest holds the recent output, of
// which each completed line is handed to the pane in place.
constexpr int32_t kHistoryWidth = 16384;
constexpr int32_t kHistoryBegin = kMaxCodes * 4;
// Output kept when the history moves back to its start: more than the
// longest pending partial line and the previous string.
constexpr int32_t kHistoryKeep = 24576;
// The history moves back before a string (up to kMaxCodes pixels, plus the
// word copy's overrun) could pass the buffer's end.
constexpr int32_t kHistoryLimit = RAS_LINE_BUFFER_SIZE - kMaxCodes - 16;
static_assert(kHistoryKeep > kHistoryWidth && kHistoryKeep > kMaxCodes &&
                  kHistoryBegin + kHistoryKeep < kHistoryLimit,
              "the history cannot hold a pending line and a string");

inline int32_t LoadOffset(const uint8_t *offsets, uint32_t code) {
    int32_t v;
    std::memcpy(&v, offsets + 4 * code, 4);
    return v;
}
inline void StoreOffset(uint8_t *offsets, uint32_t code, int32_t v) {
    std::memcpy(offsets + 4 * code, &v, 4);
}

// Copies len bytes from src to dst (src + len <= dst) in 8-byte words; up to
// 7 bytes past dst + len are overwritten.
inline void CopyString(uint8_t *dst, const uint8_t *src, uint32_t len) {
    uint32_t i = 0;
    do {
        uint64_t w;
        std::memcpy(&w, src + i, 8);
        std::memcpy(dst + i, &w, 8);
        i += 8;
    } while (i < len);
}

// The bit reader of the history decoder, held in locals: up to 63 bits,
// refilled a 64-bit word at a time while the sub-block holds 8 more bytes.
struct GifBits {
    uint64_t buffer;
    int32_t count;
    int32_t position;
    int32_t block_left;
};

// Tops the bit buffer up; the data may end before it is full.
inline void Refill(GifBits &b, const uint8_t *image, int32_t length) {
    if (b.block_left >= 8 && length - b.position >= 8) {
        const uint8_t *p = image + b.position;
        const uint64_t w = GetLE32(p) | uint64_t(GetLE32(p + 4)) << 32;
        const int32_t n = (63 - b.count) >> 3;
        b.buffer |= w << b.count;
        b.count += 8 * n;
        b.buffer &= (uint64_t(1) << b.count) - 1;
        b.position += n;
        b.block_left -= n;
        return;
    }
    while (b.count <= 56) {
        if (b.block_left == 0) {
            if (b.position >= length || image[b.position] == 0) {
                return;
            }
            b.block_left = image[b.position++];
        }
        if (b.position >= length) {
            return;
        }
        b.block_left--;
        b.buffer |= uint64_t(image[b.position++]) << b.count;
        b.count += 8;
    }
}

// Decodes the image's codes through the history (width up to kHistoryWidth);
// the draw's result.
int32_t DrawThroughHistory(GifDecoder &d, int32_t background) {
    GifState &s = *d.s;
    uint32_t *const table = d.table;
    uint8_t *const buf = RasLineBuffer;
    uint8_t *const offsets = RasLineBuffer;
    const uint8_t *const image = d.image;
    const int32_t length = d.length;
    const int32_t width = s.width;
    const uint32_t clear = 1u << s.min_code_size;
    const uint32_t end = clear + 1;
    for (uint32_t i = 0; i < clear; i++) {
        StoreOffset(offsets, i, -1);
    }
    GIF_init_codetable(d, clear);
    GifBits b{0, 0, s.position, 0};
    uint32_t next_code = s.next_code, grow_limit = s.grow_limit;
    int32_t code_size = s.code_size;
    uint32_t old = kNoCode, old_len = 0;
    int32_t cur = kHistoryBegin;  // where the next string goes
    int32_t line = kHistoryBegin; // start of the line being built
    int32_t prev = kHistoryBegin; // where the previous string went
    int32_t rows_left = s.rows_left;
    for (;;) {
        if (b.count < code_size) {
            Refill(b, image, length);
            if (b.count < code_size) {
                return RAS_BAD_IMAGE;
            }
        }
        const uint32_t k = uint32_t(b.buffer) & ((1u << code_size) - 1);
        b.buffer >>= code_size;
        b.count -= code_size;
        if (k == clear) {
            GIF_init_codetable(d, clear);
            next_code = s.next_code;
            grow_limit = s.grow_limit;
            code_size = s.code_size;
            old = kNoCode;
            continue;
        }
        if (k == end) {
            return RAS_BAD_IMAGE; // the image is not complete yet
        }
        if (cur > kHistoryLimit) {
            const int32_t shift = cur - kHistoryKeep - kHistoryBegin;
            std::memmove(buf + kHistoryBegin, buf + shift + kHistoryBegin, size_t(kHistoryKeep));
            cur -= shift;
            line -= shift;
            prev -= shift;
            for (uint32_t i = 0; i < next_code; i++) {
                const int32_t at = LoadOffset(offsets, i) - shift;
                StoreOffset(offsets, i, at < kHistoryBegin ? -1 : at);
            }
        }
        uint32_t len;
        uint32_t e;
        if (k < next_code && (len = EntryLength(e = table[k])) != 0) {
            const int32_t at = LoadOffset(offsets, k);
            if (at >= 0) {
                CopyString(buf + cur, buf + at, len);
            } else {
                uint8_t *p = buf + cur + len;
                uint32_t c = k;
                do {
                    e = table[c];
                    *--p = EntrySuffix(e);
                    c = EntryPrefix(e);
                } while (p != buf + cur);
            }
            if (old != kNoCode && next_code < uint32_t(kMaxCodes)) {
                table[next_code] = MakeEntry(old, old_len + 1, buf[cur]);
                StoreOffset(offsets, next_code, prev);
                next_code++;
            }
        } else if (k == next_code && old != kNoCode) {
            // The old code's string followed by its own first pixel.
            len = old_len + 1;
            CopyString(buf + cur, buf + prev, old_len);
            buf[cur + old_len] = buf[prev];
            table[next_code] = MakeEntry(old, len, buf[prev]);
            next_code++;
        } else {
            return RAS_BAD_IMAGE;
        }
        StoreOffset(offsets, k, cur);
        prev = cur;
        cur += int32_t(len);
        old = k;
        old_len = len;
        while (cur - line >= width) {
            RAS_line_to_pane(d.pane, s.y, buf + line, width);
            line += width;
            if (--rows_left == 0) {
                return background;
            }
            FinishRow(s);
        }
        if (next_code >= grow_limit && code_size < kMaxCodeSize) {
            code_size++;
            grow_limit *= 2;
        }
    }
}

} // namespace

uint32_t RAS_GIF_resolution(const uint8_t *image, int32_t file_length) {
    const int32_t at = FindImageDescriptor(image, file_length);
    if (at < 0) {
        return 0;
    }
    return (uint32_t(GetLE16(image + at + 5)) << 16) | GetLE16(image + at + 7);
}

int32_t RAS_GIF_palette(const uint8_t *image, int32_t file_length, uint8_t *palette) {
    const int32_t at = FindImageDescriptor(image, file_length);
    if (at < 0) {
        return RAS_BAD_IMAGE;
    }
    const uint8_t flags = image[at + 9];
    const int32_t local = (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0;
    if (local > file_length - (at + kImageDescriptorSize)) {
        return RAS_BAD_IMAGE;
    }
    if (image[10] & 0x80) {
        ConvertColours(image + kScreenDescriptorEnd, 3 << ((image[10] & 7) + 1), palette);
    }
    ConvertColours(image + at + kImageDescriptorSize, local, palette);
    return 0;
}

int32_t RAS_GIF_transparent(const uint8_t *image, int32_t file_length) {
    int32_t transparent = -1;
    return FindImageDescriptor(image, file_length, &transparent) < 0 ? -1 : transparent;
}

int32_t RAS_GIF_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length,
                     uint8_t *work) {
    const int32_t at = FindImageDescriptor(image, file_length);
    if (at < 0) {
        return RAS_BAD_IMAGE;
    }
    const int32_t background = image[11];
    const uint8_t flags = image[at + 9];
    int64_t pos = int64_t(at) + kImageDescriptorSize;
    if (flags & 0x80) {
        pos += 3 << ((flags & 7) + 1);
    }
    if (pos >= file_length) {
        return RAS_BAD_IMAGE;
    }
    const int32_t min_code_size = image[pos++];
    if (min_code_size < 1 || min_code_size > 8) {
        return RAS_BAD_IMAGE;
    }

    GifWork *w = reinterpret_cast<GifWork *>(
        work + ((alignof(GifWork) - reinterpret_cast<uintptr_t>(work) % alignof(GifWork)) %
                alignof(GifWork)));
    GifState &s = w->state;
    s = GifState{};
    s.position = int32_t(pos);
    s.width = GetLE16(image + at + 5);
    s.height = GetLE16(image + at + 7);
    s.rows_left = s.height;
    s.interlaced = (flags & 0x40) != 0;
    s.min_code_size = uint8_t(min_code_size);
    if (s.width == 0 || s.height == 0) {
        return background;
    }
    GifDecoder d{&s, w->table, w->stack, image, file_length, pane};
    if (s.width <= kHistoryWidth) {
        return DrawThroughHistory(d, background);
    }

    const uint32_t clear = 1u << min_code_size;
    const uint32_t end = clear + 1;
    GIF_init_codetable(d, clear);
    for (;;) {
        const int32_t code = GIF_getbcode(d, s.code_size);
        if (code < 0) {
            return RAS_BAD_IMAGE;
        }
        const uint32_t k = uint32_t(code);
        if (k == clear) {
            GIF_init_codetable(d, clear);
            continue;
        }
        if (k == end) {
            return RAS_BAD_IMAGE; // the image is not complete yet
        }
        const uint32_t old = s.old_code;
        bool done;
        if (k < s.next_code && EntryLength(w->table[k]) != 0) {
            done = EmitString(d, k, EntryLength(w->table[k]));
            if (old != kNoCode) {
                GIF_insertcode(d, old, s.old_first); // old_first is now k's first pixel
            }
        } else if (k == s.next_code && old != kNoCode) {
            // The old code's string followed by its own first pixel.
            GIF_insertcode(d, old, s.old_first);
            done = EmitString(d, k, EntryLength(w->table[k]));
        } else {
            return RAS_BAD_IMAGE;
        }
        if (done) {
            return background;
        }
        s.old_code = uint16_t(k);
        if (s.next_code >= s.grow_limit && s.code_size < kMaxCodeSize) {
            s.code_size++;
            s.grow_limit = uint16_t(s.grow_limit * 2);
        }
    }
}
