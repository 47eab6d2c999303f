// flic_writer.h - writes FLI and FLC animations from whole pictures, for the
// tests and the benchmarks.
//
// Each frame is given as a full picture (width x height bytes) and a palette
// (768 bytes of 6-bit levels); the writer encodes it against the previous
// frame with the chunk kinds asked for. An FLC gets a ring frame that leads
// from the last picture back to the first. The writer always produces
// well-formed files; tests that need damaged ones edit the bytes afterwards.
#pragma once

#include "byte_append.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace flic {

using Bytes = std::vector<uint8_t>;

enum class PaletteChunk {
    kNone,    // no palette chunk
    k256,     // type 4, 8-bit levels
    k64,      // type 11, 6-bit levels
    kDefault, // k256 for an FLC, k64 for an FLI
};

enum class PixelChunk {
    kNone,     // no pixel chunk (the picture must equal the previous one)
    kByteRun,  // type 15, the whole picture
    kDeltaFlc, // type 7, against the previous picture
    kDeltaFli, // type 12, against the previous picture
    kLiteral,  // type 16, the whole picture
    kBlack,    // type 13, then a delta (type 7 in an FLC, 12 in an FLI) from black
};

struct Frame {
    const uint8_t *pixels;  // width x height bytes
    const uint8_t *palette; // 768 bytes, levels 0 to 63
    PaletteChunk palette_chunk = PaletteChunk::kDefault;
    PixelChunk pixel_chunk = PixelChunk::kByteRun;
    // Only the palette entries that differ from the previous frame's are
    // written (all of them in the first frame); false writes all 256.
    bool palette_changes_only = true;
    // Chunks written as they are before the frame's own (header included).
    std::vector<Bytes> extra_chunks = {};
};

struct Options {
    bool flc = true;
    // FLC only: a prefix chunk of this many bytes (at least 6) between the
    // header and the first frame, found through the first-frame offset.
    uint32_t prefix_bytes = 0;
    bool ring_frame = true;                        // FLC only
    PixelChunk ring_chunk = PixelChunk::kDeltaFlc; // the ring frame's pixels
};

// A chunk of the given type around data.
inline Bytes Chunk(uint16_t type, const Bytes &data) {
    Bytes c(6 + data.size());
    PutLE32(c.data(), uint32_t(c.size()));
    PutLE16(c.data() + 4, type);
    if (!data.empty()) {
        std::memcpy(c.data() + 6, data.data(), data.size());
    }
    return c;
}

// A frame around its chunks.
inline Bytes FrameBytes(const std::vector<Bytes> &chunks) {
    Bytes f(16, 0);
    for (const Bytes &c : chunks) {
        AppendBytes(f, c);
    }
    PutLE32(f.data(), uint32_t(f.size()));
    PutLE16(f.data() + 4, 0xF1FA);
    PutLE16(f.data() + 6, uint32_t(chunks.size()));
    return f;
}

// Palette packets for the entries that differ from prev (all when prev is
// null), levels stored as 8-bit (type 4) or 6-bit (type 11) values.
inline Bytes PaletteChunkBytes(const uint8_t *pal, const uint8_t *prev, bool eight_bit) {
    auto level = [&](uint8_t v) { return eight_bit ? uint8_t((v << 2) | (v >> 4)) : v; };
    auto same = [&](int i) { return prev && std::memcmp(pal + 3 * i, prev + 3 * i, 3) == 0; };
    Bytes d(2, 0);
    uint32_t packets = 0;
    if (!prev) {
        d.push_back(0);
        d.push_back(0); // 256 entries
        for (int i = 0; i < 768; i++) {
            d.push_back(level(pal[i]));
        }
        packets = 1;
    } else {
        int index = 0;
        while (index < 256) {
            int i = index;
            while (i < 256 && same(i)) {
                i++;
            }
            if (i == 256) {
                break;
            }
            // A skip beyond 255 re-sends the entry at 255 entries on.
            const int start = i - index > 255 ? index + 255 : i;
            int end = start + 1;
            while (end < 256 && end - start < 255 && !same(end)) {
                end++;
            }
            d.push_back(uint8_t(start - index));
            d.push_back(uint8_t(end - start));
            for (int k = start * 3; k < end * 3; k++) {
                d.push_back(level(pal[k]));
            }
            packets++;
            index = end;
        }
    }
    PutLE16(d.data(), packets);
    return Chunk(eight_bit ? 4 : 11, d);
}

// Byte-run packets of a whole picture, one line at a time.
inline Bytes ByteRunChunk(const uint8_t *pix, int width, int height) {
    Bytes d;
    for (int y = 0; y < height; y++) {
        const uint8_t *line = pix + size_t(y) * size_t(width);
        const size_t count_at = d.size();
        d.push_back(0);
        uint32_t packets = 0;
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 127 && line[x + run] == line[x]) {
                run++;
            }
            if (run >= 3 || x + run == width) {
                d.push_back(uint8_t(run));
                d.push_back(line[x]);
                x += run;
            } else {
                // Literal bytes up to the next run of three.
                int n = 0;
                while (x + n < width && n < 128 &&
                       !(x + n + 2 < width && line[x + n] == line[x + n + 1] &&
                         line[x + n] == line[x + n + 2])) {
                    n++;
                }
                d.push_back(uint8_t(-n));
                AppendBytes(d, line + x, size_t(n));
                x += n;
            }
            packets++;
        }
        d[count_at] = uint8_t(packets > 255 ? 0 : packets);
    }
    return Chunk(15, d);
}

// Byte-oriented delta from prev to cur: the changed lines from the first to
// the last, each as skips, copies and repeats.
inline Bytes DeltaFliChunk(const uint8_t *cur, const uint8_t *prev, int width, int height) {
    auto row_same = [&](int y) {
        return std::memcmp(cur + size_t(y) * width, prev + size_t(y) * width, size_t(width)) == 0;
    };
    int first = 0, last = height - 1;
    while (first < height && row_same(first)) {
        first++;
    }
    while (last >= first && row_same(last)) {
        last--;
    }
    Bytes d(4, 0);
    if (first > last) {
        return Chunk(12, d);
    }
    PutLE16(d.data(), uint32_t(first));
    PutLE16(d.data() + 2, uint32_t(last - first + 1));
    for (int y = first; y <= last; y++) {
        const uint8_t *c = cur + size_t(y) * width, *p = prev + size_t(y) * width;
        Bytes line;
        uint32_t packets = 0;
        int x = 0, pos = 0;
        while (true) {
            while (x < width && c[x] == p[x]) {
                x++;
            }
            if (x == width) {
                break;
            }
            while (x - pos > 255) {
                line.push_back(255);
                line.push_back(0); // an empty copy: only the skip counts
                packets++;
                pos += 255;
            }
            line.push_back(uint8_t(x - pos));
            int run = 1;
            while (x + run < width && run < 128 && c[x + run] == c[x]) {
                run++;
            }
            if (run >= 3) {
                line.push_back(uint8_t(-run));
                line.push_back(c[x]);
                x += run;
            } else {
                int n = 0;
                while (x + n < width && n < 127 && c[x + n] != p[x + n]) {
                    n++;
                }
                line.push_back(uint8_t(n));
                AppendBytes(line, c + x, size_t(n));
                x += n;
            }
            pos = x;
            packets++;
        }
        if (packets > 255) {
            // Too many packets: the whole line as plain copies.
            line.clear();
            packets = 0;
            for (int at = 0; at < width; at += 127) {
                const int n = width - at < 127 ? width - at : 127;
                line.push_back(0);
                line.push_back(uint8_t(n));
                AppendBytes(line, c + at, size_t(n));
                packets++;
            }
        }
        d.push_back(uint8_t(packets));
        AppendBytes(d, line);
    }
    return Chunk(12, d);
}

// Word-oriented delta from prev to cur: pixel pairs as skips, copies and
// repeats, runs of unchanged lines as skip opcodes, and the last pixel of an
// odd-width line through its own opcode.
inline Bytes DeltaFlcChunk(const uint8_t *cur, const uint8_t *prev, int width, int height) {
    Bytes d(2, 0);
    uint32_t lines = 0;
    int pending_skip = 0;
    const int pairs = width / 2;
    for (int y = 0; y < height; y++) {
        const uint8_t *c = cur + size_t(y) * width, *p = prev + size_t(y) * width;
        if (std::memcmp(c, p, size_t(width)) == 0) {
            pending_skip++;
            continue;
        }
        while (pending_skip > 0) {
            const int n = pending_skip < 16384 ? pending_skip : 16384;
            AppendLE16(d, uint32_t(uint16_t(-n)));
            pending_skip -= n;
        }
        if (width % 2 && c[width - 1] != p[width - 1]) {
            AppendLE16(d, 0x8000u | c[width - 1]);
        }
        auto pair_same = [&](int k) {
            return c[2 * k] == p[2 * k] && c[2 * k + 1] == p[2 * k + 1];
        };
        auto pair_eq = [&](int a, int b) {
            return c[2 * a] == c[2 * b] && c[2 * a + 1] == c[2 * b + 1];
        };
        Bytes line;
        uint32_t packets = 0;
        int k = 0, pos = 0; // in pairs
        while (true) {
            while (k < pairs && pair_same(k)) {
                k++;
            }
            if (k == pairs) {
                break;
            }
            while (k - pos > 127) {
                line.push_back(254);
                line.push_back(0); // an empty copy: only the skip counts
                packets++;
                pos += 127;
            }
            line.push_back(uint8_t(2 * (k - pos)));
            int run = 1;
            while (k + run < pairs && run < 128 && pair_eq(k + run, k)) {
                run++;
            }
            if (run >= 2) {
                line.push_back(uint8_t(-run));
                line.push_back(c[2 * k]);
                line.push_back(c[2 * k + 1]);
                k += run;
            } else {
                int n = 0;
                while (k + n < pairs && n < 127 && !pair_same(k + n)) {
                    n++;
                }
                line.push_back(uint8_t(n));
                AppendBytes(line, c + 2 * k, 2 * size_t(n));
                k += n;
            }
            pos = k;
            packets++;
        }
        AppendLE16(d, packets);
        AppendBytes(d, line);
        lines++;
    }
    PutLE16(d.data(), lines);
    return Chunk(7, d);
}

inline Bytes LiteralChunk(const uint8_t *pix, int width, int height) {
    return Chunk(16, Bytes(pix, pix + size_t(width) * size_t(height)));
}

// The pixel chunks that turn prev into cur (prev null: no previous picture,
// so a delta is taken against black).
inline std::vector<Bytes> PixelChunks(PixelChunk kind, bool flc, const uint8_t *cur,
                                      const uint8_t *prev, int width, int height) {
    const Bytes black(size_t(width) * size_t(height), 0);
    const uint8_t *base = prev ? prev : black.data();
    switch (kind) {
    case PixelChunk::kNone:
        return {};
    case PixelChunk::kByteRun:
        return {ByteRunChunk(cur, width, height)};
    case PixelChunk::kDeltaFlc:
        return {DeltaFlcChunk(cur, base, width, height)};
    case PixelChunk::kDeltaFli:
        return {DeltaFliChunk(cur, base, width, height)};
    case PixelChunk::kLiteral:
        return {LiteralChunk(cur, width, height)};
    case PixelChunk::kBlack:
        return {Chunk(13, {}), flc ? DeltaFlcChunk(cur, black.data(), width, height)
                                   : DeltaFliChunk(cur, black.data(), width, height)};
    }
    return {};
}

// The complete file. An FLI holds 0 in its first- and second-frame offsets
// (a player starts at 128); an FLC holds both.
inline Bytes Write(int width, int height, const std::vector<Frame> &frames,
                   const Options &opt = {}) {
    Bytes file(128, 0);
    PutLE16(file.data() + 4, opt.flc ? 0xAF12 : 0xAF11);
    PutLE16(file.data() + 6, uint32_t(frames.size()));
    PutLE16(file.data() + 8, uint32_t(width));
    PutLE16(file.data() + 10, uint32_t(height));
    PutLE16(file.data() + 12, 8);                // bits per pixel
    PutLE16(file.data() + 14, 3);                // flags: written completely
    PutLE32(file.data() + 16, opt.flc ? 70 : 5); // speed: milliseconds (FLC) or jiffies (FLI)
    if (opt.flc && opt.prefix_bytes >= 6) {
        Bytes prefix(opt.prefix_bytes, 0);
        PutLE32(prefix.data(), opt.prefix_bytes);
        PutLE16(prefix.data() + 4, 0xF100);
        AppendBytes(file, prefix);
    }
    uint32_t second = 0;
    const uint8_t *prev_pix = nullptr, *prev_pal = nullptr;
    auto add_frame = [&](const Frame &f, PixelChunk pixel_kind) {
        std::vector<Bytes> chunks = f.extra_chunks;
        PaletteChunk pk = f.palette_chunk;
        if (pk == PaletteChunk::kDefault) {
            pk = opt.flc ? PaletteChunk::k256 : PaletteChunk::k64;
        }
        const bool changed = !prev_pal || std::memcmp(f.palette, prev_pal, 768) != 0;
        if (pk != PaletteChunk::kNone && changed) {
            chunks.push_back(PaletteChunkBytes(
                f.palette, f.palette_changes_only ? prev_pal : nullptr, pk == PaletteChunk::k256));
        }
        for (Bytes &c : PixelChunks(pixel_kind, opt.flc, f.pixels, prev_pix, width, height)) {
            chunks.push_back(std::move(c));
        }
        AppendBytes(file, FrameBytes(chunks));
        prev_pix = f.pixels;
        prev_pal = f.palette;
    };
    const uint32_t first = uint32_t(file.size());
    for (size_t i = 0; i < frames.size(); i++) {
        if (i == 1) {
            second = uint32_t(file.size());
        }
        add_frame(frames[i], frames[i].pixel_chunk);
    }
    if (opt.flc && opt.ring_frame && !frames.empty()) {
        if (frames.size() == 1) {
            second = uint32_t(file.size());
        }
        Frame ring = frames[0];
        ring.extra_chunks.clear();
        if (ring.palette_chunk == PaletteChunk::kNone) {
            ring.palette_chunk = PaletteChunk::kDefault;
        }
        add_frame(ring, opt.ring_chunk);
    }
    if (opt.flc) {
        PutLE32(file.data() + 80, first);
        PutLE32(file.data() + 84, second);
    }
    PutLE32(file.data(), uint32_t(file.size()));
    return file;
}

} // namespace flic
