// Tests of the GIF decoder: files built here with a small LZW encoder for
// the code-table rules, row order and refusals, and files written by netpbm,
// ImageMagick and giflib's tools as third-party input.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kBlank = 0xEE;

// Packs codes of varying width, lowest bit first.
struct BitWriter {
    Bytes out;
    uint32_t buffer = 0;
    int bits = 0;
    void Put(uint32_t code, int size) {
        buffer |= code << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back(uint8_t(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    }
    Bytes Finish() {
        if (bits > 0) {
            out.push_back(uint8_t(buffer));
        }
        buffer = 0;
        bits = 0;
        return out;
    }
};

struct LzwOptions {
    bool clear_first = true;
    bool clear_when_full = true; // otherwise codes stay 12 bits wide, no entry added
    bool end_code = true;
};

// A plain LZW encoder with the code-size rule of common GIF writers: the
// width grows once the next entry to be added passes 2^width.
// Codes that the encoder wrote are marked in used, when given.
Bytes LzwEncode(const Bytes &pixels, int m, LzwOptions opt = {},
                std::vector<bool> *used = nullptr) {
    const uint32_t clear = 1u << m, end = clear + 1;
    BitWriter w;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> dict;
    uint32_t next = clear + 2;
    int size = m + 1;
    auto reset = [&] {
        dict.clear();
        next = clear + 2;
        size = m + 1;
    };
    if (opt.clear_first) {
        w.Put(clear, size);
    }
    bool have = false;
    uint32_t cur = 0;
    for (uint8_t p : pixels) {
        if (!have) {
            cur = p;
            have = true;
            continue;
        }
        auto it = dict.find({cur, p});
        if (it != dict.end()) {
            cur = it->second;
            continue;
        }
        w.Put(cur, size);
        if (used) {
            (*used)[cur] = true;
        }
        if (next < 4096) {
            dict[{cur, p}] = next++;
            if (next > (1u << size) && size < 12) {
                size++;
            }
        } else if (opt.clear_when_full) {
            w.Put(clear, size);
            reset();
        }
        cur = p;
    }
    if (have) {
        w.Put(cur, size);
        if (next < 4096 && next + 1 > (1u << size) && size < 12) {
            size++;
        }
    }
    if (opt.end_code) {
        w.Put(end, size);
    }
    return w.Finish();
}

// Wraps data in sub-blocks of at most block bytes, with the zero length.
Bytes SubBlocks(const Bytes &data, size_t block = 255) {
    Bytes out;
    for (size_t i = 0; i < data.size(); i += block) {
        const size_t n = std::min(block, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

struct GifLayout {
    uint16_t width = 0, height = 0;
    int global_bits = 0; // 0: no global table, else 1 to 8
    int local_bits = 0;
    uint8_t background = 0;
    uint16_t left = 0, top = 0;
    bool interlaced = false;
    Bytes extensions; // placed before the image descriptor
    int m = 8;
    Bytes data; // LZW bytes, wrapped in sub-blocks of block bytes
    size_t block = 255;
};

// A layout of width x height pixels with a global table of 1 << bits
// colours and LZW code size bits.
GifLayout Layout(uint16_t width, uint16_t height, int bits) {
    GifLayout s;
    s.width = width;
    s.height = height;
    s.global_bits = bits;
    s.m = bits;
    return s;
}

int BitsFor(int bits) {
    return bits > 0 ? bits : 1;
}

Bytes BuildGif(const GifLayout &s) {
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    AppendLE16(f, s.width + s.left);
    AppendLE16(f, s.height + s.top);
    f.push_back(uint8_t(s.global_bits ? 0x80 | (s.global_bits - 1) : 0));
    f.push_back(s.background);
    f.push_back(0);
    if (s.global_bits) {
        Bytes t = TestColours(1 << s.global_bits);
        f.insert(f.end(), t.begin(), t.end());
    }
    f.insert(f.end(), s.extensions.begin(), s.extensions.end());
    f.push_back(0x2C);
    AppendLE16(f, s.left);
    AppendLE16(f, s.top);
    AppendLE16(f, s.width);
    AppendLE16(f, s.height);
    f.push_back(uint8_t((s.local_bits ? 0x80 | (BitsFor(s.local_bits) - 1) : 0) |
                        (s.interlaced ? 0x40 : 0)));
    if (s.local_bits) {
        Bytes t = TestColours(1 << s.local_bits, 100);
        f.insert(f.end(), t.begin(), t.end());
    }
    f.push_back(uint8_t(s.m));
    Bytes blocks = SubBlocks(s.data, s.block);
    f.insert(f.end(), blocks.begin(), blocks.end());
    f.push_back(0x3B);
    return f;
}

// Rows in the order an interlaced file stores them.
std::vector<int32_t> InterlaceOrder(int32_t height) {
    std::vector<int32_t> rows;
    const int32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        for (int32_t y = start[pass]; y < height; y += step[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

// A file of the picture (rows top to bottom), encoded as LZW with minimum
// code size m, rows stored in interlaced order when asked.
Bytes GifOf(const Bytes &pixels, uint16_t width, uint16_t height, int m, bool interlaced = false,
            LzwOptions opt = {}) {
    Bytes stored;
    if (interlaced) {
        for (int32_t y : InterlaceOrder(height)) {
            stored.insert(stored.end(), pixels.begin() + long(y) * width,
                          pixels.begin() + long(y + 1) * width);
        }
    } else {
        stored = pixels;
    }
    GifLayout s;
    s.width = width;
    s.height = height;
    s.global_bits = m;
    s.interlaced = interlaced;
    s.m = m;
    s.data = LzwEncode(stored, m, opt);
    return BuildGif(s);
}

struct Decoded {
    int32_t result;
    Bytes pixels; // width x height of the canvas, kBlank where not drawn
};

// Draws the first n bytes of file (all by default) into a canvas of the
// given size through an exact-size heap copy and an exact-size work area.
Decoded Decode(const Bytes &file, int32_t width, int32_t height, size_t n = SIZE_MAX,
               size_t work_offset = 0) {
    n = std::min(n, file.size());
    auto image = HeapCopy(file, n);
    TestWindow canvas(width, height, kBlank);
    const RAS_PANE pane = canvas.Whole();
    auto work = std::make_unique<uint8_t[]>(size_t(RAS_GIF_WORK_SIZE) + work_offset);
    const int32_t result = RAS_GIF_draw(&pane, image.get(), int32_t(n), work.get() + work_offset);
    return Decoded{result, canvas.Snapshot()};
}

Bytes RandomPixels(size_t n, uint32_t colours, uint32_t seed, uint32_t max_run = 1) {
    Bytes px;
    uint32_t rng = seed;
    while (px.size() < n) {
        const uint8_t c = uint8_t(XorShift32(rng) % colours);
        px.insert(px.end(), 1 + XorShift32(rng) % max_run, c);
    }
    px.resize(n);
    return px;
}

TEST(GifDraw, LzwStreamsDecodeToTheirPixels) {
    struct Case {
        const char *name;
        uint16_t width, height;
        int m;
        uint32_t colours, max_run;
        LzwOptions opt;
    } cases[] = {
        // Long runs make the encoder emit the code it is just adding.
        {"runs of one colour (code not yet in the table)", 37, 11, 2, 1, 1, {}},
        {"two colours, minimum code size 2", 40, 30, 2, 2, 3, {}},
        {"minimum code size 1", 33, 17, 1, 2, 4, {}},
        {"256 colours", 64, 64, 8, 256, 1, {}},
        {"no leading clear, no end code", 50, 20, 4, 16, 3, {false, true, false}},
        // Thousands of codes: the width reaches 12 bits, the table fills and
        // the encoder clears it, or keeps writing 12-bit codes without
        // adding entries.
        {"table full, then cleared", 300, 200, 8, 256, 2, {}},
        {"table full, codes stay 12 bits", 300, 200, 8, 256, 2, {true, false, true}},
        {"table full with 4 colours", 400, 300, 2, 4, 3, {true, false, true}},
        {"lines of one pixel", 1, 300, 3, 8, 5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes px =
            RandomPixels(size_t(c.width) * c.height, c.colours, 0xC0FFEE11u + c.width, c.max_run);
        Bytes f = GifOf(px, c.width, c.height, c.m, false, c.opt);
        Decoded d = Decode(f, c.width, c.height);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.pixels, px);
        // A work area that starts off any 4-byte boundary works the same.
        Decoded odd = Decode(f, c.width, c.height, SIZE_MAX, 1);
        EXPECT_EQ(odd.pixels, px);
    }
}

TEST(GifDraw, FullTableKeepsItsLastEntry) {
    // Random pixels fill the table; repeating them makes the encoder use the
    // long strings it holds, entry 4095 among them, while writing 12-bit
    // codes without a clear.
    const Bytes part = RandomPixels(9000, 64, 99, 2);
    Bytes px;
    for (int i = 0; i < 4; i++) {
        px.insert(px.end(), part.begin(), part.end());
    }
    std::vector<bool> used(4096);
    LzwOptions opt;
    opt.clear_when_full = false;
    GifLayout s = Layout(120, uint16_t(px.size() / 120), 6);
    s.data = LzwEncode(px, 6, opt, &used);
    ASSERT_TRUE(used[4095]);
    Decoded d = Decode(BuildGif(s), s.width, s.height);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, px);
}

TEST(GifDraw, HandMadeCodes) {
    // Minimum code size 2: roots 0-3, clear 4, end 5, first entry 6, codes
    // of 3 bits until entry 8 is next, then 4 bits.
    struct Case {
        const char *name;
        std::vector<std::pair<uint32_t, int>> codes;
        Bytes want; // 4 x 2 picture, or empty for a damaged stream
    } cases[] = {
        // 1, then 6 = "1 1" and 7 = "1 1 1" each used as it is being added.
        {"code equal to the next entry repeats the old string plus its first pixel",
         {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {2, 4}, {3, 4}},
         {1, 1, 1, 1, 1, 1, 2, 3}},
        {"entry after the next one", {{4, 3}, {1, 3}, {7, 3}}, {}},
        {"next entry right after a clear", {{4, 3}, {6, 3}}, {}},
        {"end code right after a clear", {{4, 3}, {5, 3}}, {}},
        {"early end code", {{4, 3}, {1, 3}, {2, 3}, {5, 3}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        for (auto [code, size] : c.codes) {
            w.Put(code, size);
        }
        GifLayout s = Layout(4, 2, 2);
        s.data = w.Finish();
        Decoded d = Decode(BuildGif(s), 4, 2);
        if (c.want.empty()) {
            EXPECT_EQ(d.result, RAS_BAD_IMAGE);
        } else {
            EXPECT_EQ(d.result, 0);
            EXPECT_EQ(d.pixels, c.want);
        }
    }
    // The first code after a clear adds no entry: after 1 2 (entry 6 = "1 2")
    // and a clear, 2 3 6 decodes 6 as "2 3", added by code 3; entry 7 makes
    // the codes 4 bits wide.
    BitWriter w;
    for (auto [code, size] : std::vector<std::pair<uint32_t, int>>{
             {4, 3}, {1, 3}, {2, 3}, {4, 3}, {2, 3}, {3, 3}, {6, 3}, {1, 4}, {0, 4}}) {
        w.Put(code, size);
    }
    GifLayout s = Layout(4, 2, 2);
    s.data = w.Finish();
    Decoded d = Decode(BuildGif(s), 4, 2);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, (Bytes{1, 2, 2, 3, 2, 3, 1, 0}));
}

TEST(GifDraw, InterlacedRowOrder) {
    for (uint16_t height : {1, 2, 3, 4, 5, 10, 17}) {
        SCOPED_TRACE(height);
        // Each stored line holds its position in the file.
        const uint16_t width = 3;
        Bytes stored;
        for (uint16_t i = 0; i < height; i++) {
            stored.insert(stored.end(), width, uint8_t(i));
        }
        GifLayout s = Layout(width, height, 5);
        s.interlaced = true;
        s.data = LzwEncode(stored, 5);
        Decoded d = Decode(BuildGif(s), width, height);
        EXPECT_EQ(d.result, 0);
        std::vector<int32_t> order = InterlaceOrder(height);
        for (size_t i = 0; i < order.size(); i++) {
            EXPECT_EQ(d.pixels[size_t(order[i]) * width], i) << "row " << order[i];
        }
    }
    // The order from the description of a 10-row picture, spelled out.
    Bytes stored;
    for (int i = 0; i < 10; i++) {
        stored.push_back(uint8_t(i));
    }
    GifLayout s = Layout(1, 10, 4);
    s.interlaced = true;
    s.data = LzwEncode(stored, 4);
    Decoded d = Decode(BuildGif(s), 1, 10);
    EXPECT_EQ(d.pixels, (Bytes{0, 5, 3, 6, 2, 7, 4, 8, 1, 9}));
}

TEST(GifDraw, LayoutAroundTheImage) {
    const Bytes px = RandomPixels(12 * 7, 16, 7, 3);
    GifLayout s = Layout(12, 7, 4);
    s.background = 0xAB;
    s.left = 50;
    s.top = 20;
    s.data = LzwEncode(px, 4);
    // Comment, graphic control and application extensions, one of them
    // with two sub-blocks.
    s.extensions = {0x21, 0xFE, 3,   'a',  'b',  'c', 0,   0x21, 0xF9, 4,   1,   0,
                    0,    5,    0,   0x21, 0xFF, 11,  'N', 'E',  'T',  'S', 'C', 'A',
                    'P',  'E',  '2', '.',  '0',  3,   1,   0,    0,    0};
    Bytes f = BuildGif(s);
    // Drawn at the pane origin whatever left and top say; result is the
    // screen's background index.
    Decoded d = Decode(f, 12, 7);
    EXPECT_EQ(d.result, 0xAB);
    EXPECT_EQ(d.pixels, px);
    auto image = HeapCopy(f);
    EXPECT_EQ(RAS_GIF_resolution(image.get(), int32_t(f.size())), 12u << 16 | 7);

    // Sub-blocks of every length, and bytes after the last pixel.
    for (size_t block : {1, 2, 7, 254}) {
        s.block = block;
        EXPECT_EQ(Decode(BuildGif(s), 12, 7).pixels, px) << block;
    }
    s.block = 255;
    LzwOptions no_end;
    no_end.end_code = false;
    s.data = LzwEncode(px, 4, no_end);
    s.data.insert(s.data.end(), {0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Decode(BuildGif(s), 12, 7).pixels, px);
    // The picture is complete before the data runs out: whatever follows the
    // zero length, even nothing, is never looked at.
    Bytes g = BuildGif(s);
    EXPECT_EQ(Decode(g, 12, 7, g.size() - 2).result, 0xAB);
}

TEST(GifDraw, PaneSmallerOrLargerThanTheImage) {
    const Bytes px = RandomPixels(20 * 10, 256, 3, 2);
    Bytes f = GifOf(px, 20, 10, 8);
    Decoded small = Decode(f, 8, 4);
    EXPECT_EQ(small.result, 0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            ASSERT_EQ(small.pixels[size_t(y * 8 + x)], px[size_t(y * 20 + x)]);
        }
    }
    Decoded big = Decode(f, 30, 12);
    EXPECT_EQ(big.pixels[20], kBlank);
    EXPECT_EQ(big.pixels[size_t(11 * 30)], kBlank);
    EXPECT_EQ(big.pixels[size_t(9 * 30 + 19)], px[size_t(9 * 20 + 19)]);
}

TEST(GifDraw, WidestLine) {
    const uint16_t width = 65535;
    Bytes px = RandomPixels(size_t(width) * 2, 4, 9, 40);
    Decoded d = Decode(GifOf(px, width, 2, 2), width, 2);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, px);
}

TEST(GifDraw, DamagedFilesAreRefused) {
    const Bytes px = RandomPixels(9 * 5, 8, 11, 2);
    GifLayout s = Layout(9, 5, 3);
    // Without an end code the last data byte holds bits of the last pixel.
    LzwOptions no_end;
    no_end.end_code = false;
    s.data = LzwEncode(px, 3, no_end);
    const Bytes good = BuildGif(s);
    ASSERT_EQ(Decode(good, 9, 5, good.size() - 2).pixels, px);

    // Every shorter length: nothing is read beyond it (the copy is exact)
    // and the draw refuses it.
    for (size_t n = 0; n + 2 < good.size(); n++) {
        ASSERT_EQ(Decode(good, 9, 5, n).result, RAS_BAD_IMAGE) << n;
        auto image = HeapCopy(good, n);
        uint8_t pal[768];
        RAS_GIF_palette(image.get(), int32_t(n), pal);
        RAS_GIF_resolution(image.get(), int32_t(n));
    }

    struct Case {
        const char *name;
        GifLayout layout;
    } cases[] = {
        {"minimum code size 0",
         [&] {
             GifLayout t = s;
             t.m = 0;
             return t;
         }()},
        {"minimum code size 9",
         [&] {
             GifLayout t = s;
             t.m = 9;
             return t;
         }()},
        {"data ends early at a zero length",
         [&] {
             GifLayout t = s;
             t.data.resize(t.data.size() / 2);
             return t;
         }()},
        {"trailer where the image should be",
         [&] {
             GifLayout t = s;
             t.extensions = {0x3B};
             return t;
         }()},
        {"unknown block",
         [&] {
             GifLayout t = s;
             t.extensions = {0x00};
             return t;
         }()},
        {"extension without its zero length",
         [&] {
             GifLayout t = s;
             t.extensions = {0x21, 0xFE, 200};
             return t;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(BuildGif(c.layout), 9, 5).result, RAS_BAD_IMAGE);
    }

    // A zero length sub-block in the middle ends the data.
    Bytes f = BuildGif(s);
    const size_t data_at = f.size() - 2 - s.data.size() - 1;
    ASSERT_EQ(f[data_at - 1], 3); // the minimum code size
    Bytes split = f;
    split[data_at] = 4;
    split.insert(split.begin() + long(data_at + 5), 0);
    EXPECT_EQ(Decode(split, 9, 5).result, RAS_BAD_IMAGE);
}

TEST(GifResolutionAndPalette, TablesAndDescriptor) {
    struct Case {
        const char *name;
        int global_bits, local_bits;
        int first_local, local_entries, global_entries;
    } cases[] = {
        {"global only", 8, 0, 0, 0, 256},
        {"local only", 0, 3, 0, 8, 0},
        {"local 16 over global 256", 8, 4, 0, 16, 256},
        {"local 256 over global 2", 1, 8, 0, 256, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GifLayout s;
        s.width = 300;
        s.height = 2;
        s.global_bits = c.global_bits;
        s.local_bits = c.local_bits;
        s.m = 2;
        s.extensions = {0x21, 0xFE, 1, 'x', 0};
        s.data = LzwEncode(Bytes(600, 1), 2);
        Bytes f = BuildGif(s);
        auto image = HeapCopy(f);
        EXPECT_EQ(RAS_GIF_resolution(image.get(), int32_t(f.size())), 300u << 16 | 2);
        uint8_t pal[768];
        std::memset(pal, kBlank, sizeof pal);
        ASSERT_EQ(RAS_GIF_palette(image.get(), int32_t(f.size()), pal), 0);
        const Bytes global = TestColours(1 << (c.global_bits ? c.global_bits : 1));
        const Bytes local = TestColours(1 << (c.local_bits ? c.local_bits : 1), 100);
        for (int i = 0; i < 256; i++) {
            for (int j = 0; j < 3; j++) {
                const size_t at = size_t(3 * i + j);
                uint8_t want = kBlank;
                if (i < c.local_entries) {
                    want = uint8_t(local[at] >> 2);
                } else if (i < c.global_entries) {
                    want = uint8_t(global[at] >> 2);
                }
                ASSERT_EQ(pal[at], want) << "entry " << i;
            }
        }
        EXPECT_EQ(Decode(f, 300, 2).pixels, Bytes(600, 1));
    }
}

TEST(GifTransparent, GraphicControlBeforeTheImage) {
    // A graphic control extension: flags (bit 0: transparent index given),
    // a delay, the index.
    auto control = [](uint8_t flags, uint8_t index) {
        return Bytes{0x21, 0xF9, 4, flags, 10, 0, index, 0};
    };
    const Bytes comment = {0x21, 0xFE, 2, 'h', 'i', 0};
    const struct {
        const char *name;
        Bytes extensions;
        int32_t transparent;
    } cases[] = {
        {"none", comment, -1},
        {"index given", Cat({comment, control(0x09, 77)}), 77},
        {"index not given", control(0x08, 77), -1},
        {"the last one before the image counts", Cat({control(1, 3), comment, control(1, 200)}),
         200},
        {"a later one without an index", Cat({control(1, 3), control(0, 3)}), -1},
        {"block too short for the index", {0x21, 0xF9, 2, 1, 0, 0}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GifLayout s = Layout(4, 2, 2);
        s.background = 1;
        s.extensions = c.extensions;
        s.data = LzwEncode(Bytes(8, 2), 2);
        const Bytes f = BuildGif(s);
        auto image = HeapCopy(f);
        EXPECT_EQ(RAS_GIF_transparent(image.get(), int32_t(f.size())), c.transparent);
        EXPECT_EQ(Decode(f, 4, 2).result, 1); // the draw still gives the background
        // Every prefix is read within its length: it gives the index once
        // the image descriptor is complete, and -1 before.
        const size_t descriptor_end = 13 + 12 + c.extensions.size() + 10;
        for (size_t n = 0; n < f.size(); n++) {
            auto prefix = HeapCopy(f, n);
            ASSERT_EQ(RAS_GIF_transparent(prefix.get(), int32_t(n)),
                      n >= descriptor_end ? c.transparent : -1)
                << n;
        }
    }
}

// Third-party files ------------------------------------------------------

// A PPM of the picture, colour i being (i * 37, i * 91 + 5, 255 - i * 13)
// modulo 256, so that each index has its own colour.
Bytes Ppm(const Bytes &px, int32_t width, int32_t height) {
    std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes f(head.begin(), head.end());
    for (uint8_t i : px) {
        f.push_back(uint8_t(i * 37));
        f.push_back(uint8_t(i * 91 + 5));
        f.push_back(uint8_t(255 - i * 13));
    }
    return f;
}

// Decodes a file and compares every pixel's colour with the source's.
void ExpectColours(const Bytes &gif, const Bytes &px, int32_t width, int32_t height) {
    auto image = HeapCopy(gif);
    const int32_t n = int32_t(gif.size());
    ASSERT_EQ(RAS_GIF_resolution(image.get(), n), uint32_t(width) << 16 | uint32_t(height));
    uint8_t pal[768];
    ASSERT_EQ(RAS_GIF_palette(image.get(), n, pal), 0);
    Decoded d = Decode(gif, width, height);
    ASSERT_GE(d.result, 0);
    for (size_t i = 0; i < px.size(); i++) {
        const uint8_t *c = pal + 3 * d.pixels[i];
        const uint8_t want[3] = {uint8_t(uint8_t(px[i] * 37) >> 2),
                                 uint8_t(uint8_t(px[i] * 91 + 5) >> 2),
                                 uint8_t(uint8_t(255 - px[i] * 13) >> 2)};
        ASSERT_TRUE(c[0] == want[0] && c[1] == want[1] && c[2] == want[2])
            << "pixel " << i % size_t(width) << "," << i / size_t(width);
    }
}

std::string ImageMagick() {
    return FileExists("/usr/bin/magick") ? "/usr/bin/magick" : "/usr/bin/convert";
}

TEST(GifThirdParty, NetpbmPamtogif) {
    TempDir dir;
    struct Case {
        const char *name;
        int32_t width, height;
        uint32_t colours, max_run;
        const char *options;
    } cases[] = {
        {"256 colours, table refills", 320, 240, 256, 2, ""},
        {"2 colours", 61, 13, 2, 5, ""},
        {"interlaced", 45, 37, 16, 3, "-interlace"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes px = RandomPixels(size_t(c.width * c.height), c.colours, 77, c.max_run);
        WriteFile(dir / "in.ppm", Ppm(px, c.width, c.height));
        ASSERT_TRUE(Shell("pamtogif " + std::string(c.options) + " " + (dir / "in.ppm") + " > " +
                          (dir / "out.gif") + " 2>/dev/null"));
        ExpectColours(ReadFile(dir / "out.gif"), px, c.width, c.height);
    }
}

TEST(GifThirdParty, ImageMagick) {
    TempDir dir;
    struct Case {
        const char *name;
        int32_t width, height;
        uint32_t colours, max_run;
        std::string options;
    } cases[] = {
        {"256 colours", 200, 150, 256, 1, ""},
        {"interlaced", 64, 10, 8, 2, "-interlace GIF"},
        {"comment and graphic control extensions", 33, 21, 16, 4,
         "-set comment hello -delay 10 -dispose Background"},
        {"image smaller than its screen", 40, 30, 32, 3, "-page 100x80+50+20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes px = RandomPixels(size_t(c.width * c.height), c.colours, 5, c.max_run);
        WriteFile(dir / "in.ppm", Ppm(px, c.width, c.height));
        ASSERT_TRUE(Shell(ImageMagick() + " " + (dir / "in.ppm") + " " + c.options + " " +
                          (dir / "out.gif") + " 2>/dev/null"));
        ExpectColours(ReadFile(dir / "out.gif"), px, c.width, c.height);
    }
}

TEST(GifThirdParty, GiflibGifbuild) {
    TempDir dir;
    // Indices drawn from a text description: a global table of 256 colours,
    // a local table of 2 (minimum code size 2) or 16 entries, interlaced or
    // not, placed off the screen's origin, with an extension after it.
    struct Case {
        const char *name;
        int32_t width, height;
        int local; // entries of the local table, 0 for none
        bool interlaced;
    } cases[] = {
        {"global 256 colours", 120, 90, 0, false},
        {"local 2 colours", 50, 9, 2, false},
        {"local 16 colours, interlaced", 31, 10, 16, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t colours = c.local ? uint32_t(c.local) : 256;
        Bytes px = RandomPixels(size_t(c.width * c.height), colours, 21, 3);
        std::string t = "screen width " + std::to_string(c.width + 7) + "\nscreen height " +
                        std::to_string(c.height + 3) +
                        "\nscreen colors 256\nscreen background 200\nscreen map\n";
        for (int i = 0; i < 256; i++) {
            t += "rgb " + std::to_string(i) + " " + std::to_string(255 - i) + " " +
                 std::to_string(i * 7 % 256) + "\n";
        }
        t += "end\n\nimage\nimage left 7\nimage top 3\n";
        if (c.interlaced) {
            t += "image interlaced\n";
        }
        if (c.local) {
            t += "image map\n";
            for (int i = 0; i < c.local; i++) {
                t += "rgb 1 2 " + std::to_string(i) + "\n";
            }
            t += "end\n";
        }
        t += "image bits " + std::to_string(c.width) + " by " + std::to_string(c.height) + " hex\n";
        static const char kHex[] = "0123456789abcdef";
        for (int32_t y = 0; y < c.height; y++) {
            for (int32_t x = 0; x < c.width; x++) {
                const uint8_t v = px[size_t(y * c.width + x)];
                t += kHex[v >> 4];
                t += kHex[v & 15];
            }
            t += "\n";
        }
        t += "comment\nafter the image\nend\n";
        WriteText(dir / "in.txt", t);
        ASSERT_TRUE(Shell("gifbuild " + (dir / "in.txt") + " > " + (dir / "out.gif")));
        Bytes gif = ReadFile(dir / "out.gif");
        if (c.local == 2) {
            ASSERT_EQ(gif[13 + 768 + 10 + 6], 2) << "minimum code size";
        }
        Decoded d = Decode(gif, c.width, c.height);
        EXPECT_EQ(d.result, 200);
        EXPECT_EQ(d.pixels, px);
        auto image = HeapCopy(gif);
        uint8_t pal[768];
        ASSERT_EQ(RAS_GIF_palette(image.get(), int32_t(gif.size()), pal), 0);
        EXPECT_EQ(pal[3 * 1 + 2], c.local ? 0 : 7 >> 2);
        EXPECT_EQ(pal[3 * 255], 63);
    }
}

} // namespace
