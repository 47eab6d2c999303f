// flic.cpp - FLI and FLC animations, decoded one frame per call.
//
// The file image is untrusted. Every frame must lie inside the file and
// every chunk inside its frame; each chunk decoder reads only its own chunk's
// bytes and checks each write against the window's bytes (rows of the FLIC
// width) and the palette's 256 entries. Any breach makes the frame -1. The
// chunks of a frame that were decoded before the bad one keep their effect on
// the window and the palette, and the frame position does not move. Every
// loop consumes input bytes or is bounded by a 16-bit count, so no input can
// make decoding run on forever.
#include "byte_order.h"
#include "flic_chunks.h"
#include "raster.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t FLIC_BAD = -1;
constexpr int32_t FLIC_HEADER = 128;
constexpr int32_t FRAME_HEADER = 16;
constexpr int32_t CHUNK_HEADER = 6;
constexpr uint16_t FLI_MAGIC = 0xAF11;
constexpr uint16_t FRAME_MAGIC = 0xF1FA;

enum : uint16_t {
    CHUNK_COLOR_256 = 4,
    CHUNK_DELTA_FLC = 7,
    CHUNK_COLOR_64 = 11,
    CHUNK_DELTA_FLI = 12,
    CHUNK_BLACK = 13,
    CHUNK_BYTE_RUN = 15,
    CHUNK_LITERAL = 16,
    CHUNK_PSTAMP = 18,
};

// The current chunk's data as a bounded reader. A read past the end sets
// bad and yields 0, so a decoder may read a field and test once afterwards.
struct Reader {
    const uint8_t *p;
    const uint8_t *end;
    bool bad;

    bool Has(size_t n) const { return size_t(end - p) >= n; }
    uint8_t U8() {
        if (!Has(1)) {
            bad = true;
            return 0;
        }
        return *p++;
    }
    uint16_t U16() {
        if (!Has(2)) {
            bad = true;
            p = end;
            return 0;
        }
        const uint16_t v = GetLE16(p);
        p += 2;
        return v;
    }
};

// The chunk data reader; the dispatcher has checked that the chunk's size
// is at least its header and lies inside the frame.
Reader ChunkData(const FLIC_STATE *state) {
    const uint8_t *c = state->chunk;
    return Reader{c + CHUNK_HEADER, c + GetLE32(c), false};
}

// Where a chunk decoder may write: the window's bytes, in rows of the FLIC
// width (FLIC_frame_draw has checked that the window's rows are that long).
struct Target {
    uint8_t *pixels;
    int64_t size;
    int64_t width;
};

Target WindowTarget(const RAS_PANE *pane, const FLIC_STATE *state) {
    const RAS_WINDOW *w = pane->window;
    return Target{w->buffer, (int64_t(w->x_max) + 1) * (int64_t(w->y_max) + 1),
                  int64_t(GetLE16(state->file + 8))};
}

bool Fits(const Target &t, int64_t at, int64_t n) {
    return at >= 0 && n >= 0 && at <= t.size && n <= t.size - at;
}

// Both palette chunks: packets of a skip, a count (0 for 256) and that many
// red, green, blue triples, each level shifted right by shift.
int32_t DecodePalette(const FLIC_STATE *state, uint8_t *palette, int shift) {
    Reader r = ChunkData(state);
    const uint32_t packets = r.U16();
    if (r.bad) {
        return FLIC_BAD;
    }
    uint32_t index = 0;
    for (uint32_t k = 0; k < packets; k++) {
        index += r.U8();
        uint32_t count = r.U8();
        if (r.bad) {
            return FLIC_BAD;
        }
        count = count ? count : 256;
        if (index + count > 256 || !r.Has(size_t(count) * 3)) {
            return FLIC_BAD;
        }
        for (uint32_t i = 0; i < count * 3; i++) {
            palette[index * 3 + i] = uint8_t(r.p[i] >> shift);
        }
        r.p += count * 3;
        index += count;
    }
    return FLIC_NEW_PALETTE;
}

} // namespace

int32_t FLIC_COLOR_256_decode(const FLIC_STATE *state, uint8_t *palette) {
    return DecodePalette(state, palette, 2);
}

int32_t FLIC_COLOR_64_decode(const FLIC_STATE *state, uint8_t *palette) {
    return DecodePalette(state, palette, 0);
}

int32_t FLIC_DELTA_FLC_decode(const RAS_PANE *pane, const FLIC_STATE *state) {
    const Target t = WindowTarget(pane, state);
    Reader r = ChunkData(state);
    uint32_t lines = r.U16();
    int64_t line = 0;
    while (lines > 0) {
        const uint16_t word = r.U16();
        if (r.bad) {
            return FLIC_BAD;
        }
        if ((word & 0xC000) == 0xC000) {
            line -= int16_t(word);
            continue;
        }
        const int64_t row = line * t.width;
        if (word & 0x8000) {
            if (!Fits(t, row + t.width - 1, 1)) {
                return FLIC_BAD;
            }
            t.pixels[row + t.width - 1] = uint8_t(word);
            continue;
        }
        int64_t x = 0;
        for (uint32_t k = 0; k < word; k++) {
            x += r.U8();
            const int8_t count = int8_t(r.U8());
            if (r.bad) {
                return FLIC_BAD;
            }
            if (count >= 0) { // a count of 0 copies nothing and reads nothing
                const int64_t n = int64_t(count) * 2;
                if (!r.Has(size_t(n)) || !Fits(t, row + x, n)) {
                    return FLIC_BAD;
                }
                std::memcpy(t.pixels + row + x, r.p, size_t(n));
                r.p += n;
                x += n;
            } else {
                const int64_t n = -int64_t(count) * 2;
                const uint8_t a = r.U8(), b = r.U8();
                if (r.bad || !Fits(t, row + x, n)) {
                    return FLIC_BAD;
                }
                uint8_t *out = t.pixels + row + x;
                for (int64_t i = 0; i < n; i += 2) {
                    out[i] = a;
                    out[i + 1] = b;
                }
                x += n;
            }
        }
        line++;
        lines--;
    }
    return 0;
}

int32_t FLIC_DELTA_FLI_decode(const RAS_PANE *pane, const FLIC_STATE *state) {
    const Target t = WindowTarget(pane, state);
    Reader r = ChunkData(state);
    const int64_t first = r.U16();
    const uint32_t lines = r.U16();
    if (r.bad) {
        return FLIC_BAD;
    }
    for (uint32_t i = 0; i < lines; i++) {
        const int64_t row = (first + i) * t.width;
        const uint32_t packets = r.U8();
        int64_t x = 0;
        for (uint32_t k = 0; k < packets; k++) {
            x += r.U8();
            const int8_t count = int8_t(r.U8());
            if (r.bad) {
                return FLIC_BAD;
            }
            if (count >= 0) { // a count of 0 copies nothing and reads nothing
                if (!r.Has(size_t(count)) || !Fits(t, row + x, count)) {
                    return FLIC_BAD;
                }
                std::memcpy(t.pixels + row + x, r.p, size_t(count));
                r.p += count;
                x += count;
            } else {
                const int64_t n = -int64_t(count);
                const uint8_t v = r.U8();
                if (r.bad || !Fits(t, row + x, n)) {
                    return FLIC_BAD;
                }
                std::memset(t.pixels + row + x, v, size_t(n));
                x += n;
            }
        }
        if (r.bad) {
            return FLIC_BAD;
        }
    }
    return 0;
}

int32_t FLIC_BYTE_RUN_decode(const RAS_PANE *pane, const FLIC_STATE *state) {
    const Target t = WindowTarget(pane, state);
    Reader r = ChunkData(state);
    const uint32_t height = GetLE16(state->file + 10);
    int64_t out = 0;
    for (uint32_t y = 0; y < height; y++) {
        r.U8(); // the line's packet count, not relied on
        int64_t done = 0;
        while (done < t.width) {
            const int8_t count = int8_t(r.U8());
            if (r.bad) {
                return FLIC_BAD;
            }
            if (count < 0) {
                const int64_t n = -int64_t(count);
                if (!r.Has(size_t(n)) || !Fits(t, out, n)) {
                    return FLIC_BAD;
                }
                std::memcpy(t.pixels + out, r.p, size_t(n));
                r.p += n;
                out += n;
                done += n;
            } else {
                // A count of 0 writes nothing but still consumes its byte.
                const uint8_t v = r.U8();
                if (r.bad || !Fits(t, out, count)) {
                    return FLIC_BAD;
                }
                std::memset(t.pixels + out, v, size_t(count));
                out += count;
                done += count;
            }
        }
    }
    return 0;
}

int32_t FLIC_LITERAL_decode(const RAS_PANE *pane, const FLIC_STATE *state) {
    const Target t = WindowTarget(pane, state);
    const Reader r = ChunkData(state);
    const int64_t frame_bytes = t.width * int64_t(GetLE16(state->file + 10));
    int64_t n = int64_t(r.end - r.p);
    n = n < frame_bytes ? n : frame_bytes;
    if (!Fits(t, 0, n)) {
        return FLIC_BAD;
    }
    std::memcpy(t.pixels, r.p, size_t(n));
    return 0;
}

int32_t FLIC_frame_decode(const RAS_PANE *pane, FLIC_STATE *state, uint8_t *palette) {
    uint8_t *frame = state->frame;
    const uint32_t frame_size = GetLE32(frame);
    const uint32_t chunks = GetLE16(frame + 6);
    uint8_t *chunk = frame + FRAME_HEADER;
    uint8_t *const end = frame + frame_size;
    int32_t result = 0;
    for (uint32_t k = 0; k < chunks; k++) {
        if (end - chunk < CHUNK_HEADER) {
            return FLIC_BAD;
        }
        const uint32_t size = GetLE32(chunk);
        if (size < uint32_t(CHUNK_HEADER) || size > uint32_t(end - chunk)) {
            return FLIC_BAD;
        }
        state->chunk = chunk;
        int32_t r = 0;
        switch (GetLE16(chunk + 4)) {
        case CHUNK_COLOR_256:
            r = FLIC_COLOR_256_decode(state, palette);
            break;
        case CHUNK_DELTA_FLC:
            r = FLIC_DELTA_FLC_decode(pane, state);
            break;
        case CHUNK_COLOR_64:
            r = FLIC_COLOR_64_decode(state, palette);
            break;
        case CHUNK_DELTA_FLI:
            r = FLIC_DELTA_FLI_decode(pane, state);
            break;
        case CHUNK_BLACK:
            RAS_pane_wipe(pane, 0); // a pane outside its window wipes nothing
            break;
        case CHUNK_BYTE_RUN:
            r = FLIC_BYTE_RUN_decode(pane, state);
            break;
        case CHUNK_LITERAL:
            r = FLIC_LITERAL_decode(pane, state);
            break;
        case CHUNK_PSTAMP:
            break;
        default:
            std::fputs("FLIC_UNKNOWN\n", stdout);
            break;
        }
        if (r < 0) {
            return FLIC_BAD;
        }
        result |= r;
        chunk += size;
    }
    state->frame = end;
    return result;
}

int32_t FLIC_frame_draw(const RAS_PANE *pane, FLIC_STATE *state, uint8_t *palette) {
    if (state->file_length < FLIC_HEADER) {
        return FLIC_BAD;
    }
    uint8_t *const file = state->file;
    const int64_t length = state->file_length;
    const RAS_WINDOW *w = pane->window;
    const int64_t width = GetLE16(file + 8);
    if (width == 0 || w->x_max < 0 || w->y_max < 0 || int64_t(w->x_max) + 1 != width) {
        return FLIC_BAD;
    }

    // The position is kept as an offset while it is checked, so that no
    // pointer is formed outside the file image.
    int64_t at;
    if (state->frame == nullptr) {
        if (GetLE16(file + 4) == FLI_MAGIC) {
            PutLE32(file + 80, FLIC_HEADER);
        }
        at = GetLE32(file + 80);
    } else {
        at = state->frame - file;
    }
    if (at >= int64_t(GetLE32(file))) {
        at = GetLE32(file + 84);
    }
    if (at > length - FRAME_HEADER) {
        return FLIC_BAD;
    }
    state->frame = file + at;
    if (GetLE16(file + at + 4) != FRAME_MAGIC) {
        return FLIC_BAD;
    }
    const uint32_t frame_size = GetLE32(file + at);
    if (frame_size < uint32_t(FRAME_HEADER) || int64_t(frame_size) > length - at) {
        return FLIC_BAD;
    }
    return FLIC_frame_decode(pane, state, palette);
}
