// Tests of the PCX decoder: hand-made files for the packet rules and the
// refusals, and files written by netpbm's ppmtopcx as third-party input.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBlank = 0xEE;

// A file whose encoded data is given byte for byte: header fields, the data,
// a marker byte and the palette.
Bytes RawPcx(uint16_t min_x, uint16_t min_y, uint16_t max_x, uint16_t max_y,
             uint16_t bytes_per_line, const Bytes &data, uint8_t marker = 12) {
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    PutLE16(f.data() + 4, min_x);
    PutLE16(f.data() + 6, min_y);
    PutLE16(f.data() + 8, max_x);
    PutLE16(f.data() + 10, max_y);
    f[65] = 1;
    PutLE16(f.data() + 66, bytes_per_line);
    AppendBytes(f, data);
    f.push_back(marker);
    AppendBytes(f, TestColours(256));
    return f;
}

int32_t Draw(const RAS_PANE &pane, const Bytes &file) {
    auto image = HeapCopy(file);
    return RAS_PCX_draw(&pane, image.get(), int32_t(file.size()));
}

// Rows of pixels from a small alphabet with runs of all lengths, including
// values of 0xC0 and above that have to be stored as runs of one.
Bytes TestPixels(int32_t width, int32_t height, uint32_t seed) {
    Bytes px;
    uint32_t rng = seed;
    while (int32_t(px.size()) < width * height) {
        uint8_t c = uint8_t(0xBE + XorShift32(rng) % 6);
        px.insert(px.end(), 1 + XorShift32(rng) % 70, c);
    }
    px.resize(size_t(width) * size_t(height));
    return px;
}

TEST(PcxResolution, FromMinimumAndMaximumFields) {
    struct Case {
        uint16_t min_x, min_y, max_x, max_y;
        uint32_t result;
    } cases[] = {
        {10, 20, 29, 24, 20u << 16 | 5}, {0, 0, 639, 479, 640u << 16 | 480},
        {0, 0, 0, 0, 1u << 16 | 1},      {0, 0, 65534, 65534, 65535u << 16 | 65535},
        {0, 0, 65535, 0, 0u << 16 | 1}, // 65536 wraps to 0
        {5, 3, 3, 2, 65535u << 16 | 0}, // minimum above maximum
    };
    for (const Case &c : cases) {
        Bytes f = RawPcx(c.min_x, c.min_y, c.max_x, c.max_y, 0, {});
        // The header alone is enough.
        auto image = HeapCopy(f, 128);
        EXPECT_EQ(RAS_PCX_resolution(image.get(), 128), c.result)
            << c.min_x << "," << c.min_y << " " << c.max_x << "," << c.max_y;
    }
    Bytes f = RawPcx(0, 0, 9, 9, 10, {});
    auto image = HeapCopy(f, 127);
    EXPECT_EQ(RAS_PCX_resolution(image.get(), 127), 0u);
}

TEST(PcxPalette, LastBytesShiftedToSixBits) {
    // Marker byte 0 instead of 12: the palette is the last 768 bytes anyway.
    Bytes f = RawPcx(0, 0, 0, 0, 1, {5}, 0);
    const size_t at = f.size() - 768;
    f[at] = 0xFF;
    f[at + 1] = 0xFC;
    f[at + 2] = 0x03;
    auto image = HeapCopy(f);
    uint8_t pal[768];
    ASSERT_EQ(RAS_PCX_palette(image.get(), int32_t(f.size()), pal), 0);
    EXPECT_EQ(pal[0], 63);
    EXPECT_EQ(pal[1], 63);
    EXPECT_EQ(pal[2], 0);
    for (size_t i = 3; i < 768; i++) {
        ASSERT_EQ(pal[i], f[at + i] >> 2) << "byte " << i;
    }
}

TEST(PcxPalette, ShortFileIsRefused) {
    Bytes f = RawPcx(0, 0, 0, 0, 1, {5});
    uint8_t pal[768];
    std::fill_n(pal, 768, kBlank);
    auto image = HeapCopy(f, 767);
    EXPECT_EQ(RAS_PCX_palette(image.get(), 767, pal), RAS_BAD_IMAGE);
    EXPECT_EQ(RAS_PCX_palette(image.get(), 0, pal), RAS_BAD_IMAGE);
    EXPECT_EQ(RAS_PCX_palette(image.get(), -1, pal), RAS_BAD_IMAGE);
    EXPECT_TRUE(std::all_of(pal, pal + 768, [](uint8_t v) { return v == kBlank; }));
}

TEST(PcxDraw, PacketRules) {
    struct Case {
        const char *name;
        uint16_t bytes_per_line;
        Bytes data;
        std::vector<Bytes> rows; // the picture is bytes_per_line wide
    } cases[] = {
        {"literals up to 0xBF, runs from 0xC0",
         3,
         {0xBF, 0xC1, 0xC0, 0xC3, 0x07},
         {{0xBF, 0xC0, 7}}},
        {"run of 0 writes nothing", 3, {0xC0, 0x55, 1, 0xC0, 0x66, 2, 3}, {{1, 2, 3}}},
        {"run of 63 one byte before the end",
         4,
         {1, 2, 3, 0xFF, 9, 4, 5, 6, 7},
         {{1, 2, 3, 9}, {4, 5, 6, 7}}},
        {"run ending exactly at the end",
         4,
         {0xC2, 8, 0xC2, 9, 1, 2, 3, 4},
         {{8, 8, 9, 9}, {1, 2, 3, 4}}},
        {"long runs",
         130,
         {0xFF, 1, 0xFF, 2, 0xC4, 3},
         {Cat({Bytes(63, 1), Bytes(63, 2), {3, 3, 3, 3}})}},
        {"one packet per line when lines are empty", 0, {5, 0xC3, 7, 0xC0, 0}, {{}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t lines = int32_t(c.rows.size());
        const int32_t width = std::max<int32_t>(c.bytes_per_line, 1);
        Bytes f = RawPcx(0, 0, uint16_t(width - 1), uint16_t(lines - 1), c.bytes_per_line, c.data);
        TestWindow canvas(width, lines, kBlank);
        EXPECT_EQ(Draw(canvas.Whole(), f), 0);
        Bytes want;
        for (const Bytes &row : c.rows) {
            want.insert(want.end(), row.begin(), row.end());
        }
        if (c.bytes_per_line == 0) {
            want = Bytes(size_t(lines), kBlank);
        }
        EXPECT_EQ(canvas.Snapshot(), want);

        // The same data with two lines more runs out before they are
        // complete (the marker byte before the palette is read as data).
        Bytes longer =
            RawPcx(0, 0, uint16_t(width - 1), uint16_t(lines + 1), c.bytes_per_line, c.data);
        TestWindow taller(width, lines + 2, kBlank);
        EXPECT_EQ(Draw(taller.Whole(), longer), RAS_BAD_IMAGE);
    }
}

TEST(PcxDraw, PaddedLinesAreClippedToTheWindow) {
    // Odd width: every line carries one padding byte (0). The picture uses no
    // 0, and a guard row below the pane would catch a padding byte that was
    // not clipped.
    const int32_t width = 37, height = 6;
    Bytes px = TestPixels(width, height, 7);
    Bytes f = MakePcx(width, height, px.data(), TestColours(256).data());
    ASSERT_EQ(GetLE16(f.data() + 66), width + 1);
    TestWindow canvas(width, height + 1, kBlank);
    RAS_PANE pane{&canvas.window, 0, 0, width - 1, height - 1};
    EXPECT_EQ(Draw(pane, f), 0);
    Bytes want = px;
    want.insert(want.end(), size_t(width), kBlank);
    EXPECT_EQ(canvas.Snapshot(), want);
}

TEST(PcxDraw, PictureStartsAtPaneOrigin) {
    // A 6 x 8 picture (lines of 6 bytes) through panes placed anywhere on a
    // 10 x 5 window: picture pixel (i, r) lands on window point
    // (x0 + i, y0 + r) when that lies inside the pane and the window. The
    // header's minimum x and y do not move it.
    const int32_t width = 6, height = 8;
    Bytes px = TestPixels(width, height, 99);
    Bytes f = MakePcx(width, height, px.data(), TestColours(256).data(), 0, 10, 20);
    struct Case {
        const char *name;
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {"shorter than the picture", 0, 0, 5, 2},
        {"inside, offset", 3, 1, 7, 3},
        {"above and left of the window", -2, -3, 4, 6},
        {"beyond the right and bottom edges", 7, 2, 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow canvas(10, 5, kBlank);
        const RAS_PANE pane{&canvas.window, c.x0, c.y0, c.x1, c.y1};
        EXPECT_EQ(Draw(pane, f), 0);
        for (int32_t y = 0; y < 5; y++) {
            for (int32_t x = 0; x < 10; x++) {
                const int32_t i = x - c.x0, r = y - c.y0;
                uint8_t want = kBlank;
                if (x <= c.x1 && y <= c.y1 && i >= 0 && r >= 0 && i < width && r < height) {
                    want = px[size_t(r * width + i)];
                }
                ASSERT_EQ(canvas.at(x, y), want) << "window point " << x << "," << y;
            }
        }
    }
}

TEST(PcxDraw, MinimumFieldsOnlyEnterThroughDifferences) {
    const int32_t width = 20, height = 5;
    Bytes px = TestPixels(width, height, 3);
    Bytes f = MakePcx(width, height, px.data(), TestColours(256).data(), 0, 10, 20);
    EXPECT_EQ(RAS_PCX_resolution(f.data(), int32_t(f.size())), 20u << 16 | 5u);
    TestWindow canvas(width, height, kBlank);
    EXPECT_EQ(Draw(canvas.Whole(), f), 0);
    EXPECT_EQ(canvas.Snapshot(), px);
}

TEST(PcxDraw, LinesOf65535Bytes) {
    // Each line: 1040 runs of 63, 14 literal bytes, then a run of 63 that
    // starts on the last byte and overshoots the line by 62.
    const int32_t width = 65535;
    Bytes data;
    Bytes want;
    for (int line = 0; line < 2; line++) {
        for (int i = 0; i < 1040; i++) {
            uint8_t v = uint8_t(i * 3 + line);
            data.insert(data.end(), {0xFF, v});
            want.insert(want.end(), 63, v);
        }
        for (int i = 0; i < 14; i++) {
            uint8_t v = uint8_t(line ? 0xC0 + i : 1 + i);
            if (v >= 0xC0) {
                data.push_back(0xC1);
            }
            data.push_back(v);
            want.push_back(v);
        }
        data.insert(data.end(), {0xFF, uint8_t(0x42 + line)});
        want.push_back(uint8_t(0x42 + line));
    }
    Bytes f = RawPcx(0, 0, width - 1, 1, width, data);
    EXPECT_EQ(RAS_PCX_resolution(f.data(), int32_t(f.size())), uint32_t(width) << 16 | 2u);
    TestWindow canvas(width, 2, kBlank);
    EXPECT_EQ(Draw(canvas.Whole(), f), 0);
    EXPECT_EQ(canvas.Snapshot(), want);
}

TEST(PcxDraw, TruncatedAtEveryLength) {
    // Even width, so no padding: the last packet of the file is a run, and
    // a cut between its two bytes has to be noticed.
    const int32_t width = 8, height = 3;
    Bytes px = TestPixels(width, height, 11);
    std::fill(px.end() - 3, px.end(), 0xC5);
    const Bytes f = MakePcx(width, height, px.data(), TestColours(256).data());
    const size_t data = f.size() - 128 - 769; // the encoded lines
    for (size_t n = 0; n <= f.size(); n++) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        auto image = HeapCopy(f, n);
        const int32_t len = int32_t(n);
        EXPECT_EQ(RAS_PCX_resolution(image.get(), len), n < 128 ? 0u : uint32_t(width) << 16 | 3u);
        uint8_t pal[768];
        EXPECT_EQ(RAS_PCX_palette(image.get(), len, pal), n < 768 ? RAS_BAD_IMAGE : 0);
        TestWindow canvas(width, height, kBlank);
        const RAS_PANE pane = canvas.Whole();
        const int32_t r = RAS_PCX_draw(&pane, image.get(), len);
        if (n >= 128 + data + 768) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(canvas.Snapshot(), px);
        } else {
            EXPECT_EQ(r, RAS_BAD_IMAGE);
        }
    }
}

TEST(PcxDraw, DamagedHeadersAreRefused) {
    const int32_t width = 7, height = 3;
    Bytes px = TestPixels(width, height, 5);
    const Bytes good = MakePcx(width, height, px.data(), TestColours(256).data());
    struct Case {
        const char *name;
        size_t at;
        uint16_t value;
        bool wide; // a 16-bit field
        bool untouched;
    } cases[] = {
        {"1 bit per pixel", 3, 1, false, true},
        {"4 bits per pixel", 3, 4, false, true},
        {"24 bits per pixel", 3, 24, false, true},
        {"3 planes", 65, 3, false, true},
        {"no planes", 65, 0, false, true},
        {"65536 lines", 10, 65535, true, false},
        {"lines of 65535 bytes", 66, 65535, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = good;
        if (c.wide) {
            PutLE16(f.data() + c.at, c.value);
        } else {
            f[c.at] = uint8_t(c.value);
        }
        TestWindow canvas(width, height, kBlank);
        EXPECT_EQ(Draw(canvas.Whole(), f), RAS_BAD_IMAGE);
        if (c.untouched) {
            EXPECT_EQ(canvas.Snapshot(), Bytes(size_t(width * height), kBlank));
        }
    }
}

// netpbm's ppmtopcx ----------------------------------------------------------

// Writes the pixels as a binary PPM, converts it with ppmtopcx and returns
// the PCX file.
Bytes NetpbmPcx(const TempDir &dir, int32_t width, int32_t height, const std::vector<Rgb> &px,
                const std::string &options) {
    WriteFile(dir / "in.ppm", PpmOf(width, height, px));
    const std::string cmd = "ppmtopcx " + options + " '" + (dir / "in.ppm") + "' > '" +
                            (dir / "out.pcx") + "' 2>/dev/null";
    EXPECT_TRUE(Shell(cmd)) << cmd << " failed (netpbm must be installed)";
    return ReadFile(dir / "out.pcx");
}

TEST(PcxNetpbm, DecodesEveryPixelToItsColour) {
    TempDir dir;
    uint32_t rng = 0xC0FFEE;
    struct Case {
        const char *name;
        int32_t width, height;
        std::vector<Rgb> px;
        std::string options;
    };
    std::vector<Case> cases;
    {
        // Four colours in runs of up to 150 pixels, odd width.
        Case c{"few colours, long runs", 131, 7, {}, "-8bit"};
        while (c.px.size() < size_t(131 * 7)) {
            c.px.insert(c.px.end(), 1 + XorShift32(rng) % 150, Distinct(int(XorShift32(rng) % 4)));
        }
        c.px.resize(131 * 7);
        cases.push_back(c);
    }
    {
        // All 256 colours in every row, forwards, backwards and shuffled in
        // short runs, so that indices of 0xC0 and above occur singly.
        Case c{"256 colours", 256, 3, {}, "-8bit"};
        for (int i = 0; i < 256; i++) {
            c.px.push_back(Distinct(i));
        }
        for (int i = 255; i >= 0; i--) {
            c.px.push_back(Distinct(i));
        }
        std::vector<int> order(256);
        for (int i = 0; i < 256; i++) {
            order[size_t(i)] = i;
        }
        for (int i = 255; i > 0; i--) {
            std::swap(order[size_t(i)], order[XorShift32(rng) % uint32_t(i + 1)]);
        }
        for (int i : order) {
            c.px.push_back(Distinct(i));
        }
        cases.push_back(c);
    }
    {
        // Grey levels with placement offsets in the header.
        Case c{"grey, offset", 97, 11, {}, "-8bit -xpos=10 -ypos=20"};
        for (int32_t i = 0; i < 97 * 11; i++) {
            uint8_t v = uint8_t(((i / 13) * 29) % 200 + 50);
            c.px.push_back(Rgb{v, v, v});
        }
        cases.push_back(c);
    }
    {
        Case c{"single pixel", 1, 1, {Distinct(200)}, "-8bit"};
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes f = NetpbmPcx(dir, c.width, c.height, c.px, c.options);
        ASSERT_GT(f.size(), 128u + 768u);
        ASSERT_EQ(f[3], 8);
        ASSERT_EQ(f[65], 1);
        auto image = HeapCopy(f);
        const int32_t len = int32_t(f.size());
        EXPECT_EQ(RAS_PCX_resolution(image.get(), len),
                  uint32_t(c.width) << 16 | uint32_t(c.height));
        uint8_t pal[768];
        ASSERT_EQ(RAS_PCX_palette(image.get(), len, pal), 0);
        const uint8_t *raw = image.get() + len - 768;
        for (int i = 0; i < 768; i++) {
            ASSERT_EQ(pal[i], raw[i] >> 2) << "palette byte " << i;
        }
        TestWindow canvas(c.width, c.height, kBlank);
        const RAS_PANE pane = canvas.Whole();
        ASSERT_EQ(RAS_PCX_draw(&pane, image.get(), len), 0);
        for (int32_t y = 0; y < c.height; y++) {
            for (int32_t x = 0; x < c.width; x++) {
                const Rgb want = c.px[size_t(y * c.width + x)];
                const uint8_t *got = raw + 3 * canvas.at(x, y);
                ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b)
                    << "pixel " << x << "," << y << " index " << int(canvas.at(x, y));
            }
        }
    }
}

TEST(PcxNetpbm, OtherKindsAreRefused) {
    // Three 8-bit planes, and the packed and planar kinds that ppmtopcx
    // writes for few colours.
    // The pictures are noisy so that the files are longer than a header and
    // a palette: the kind alone decides.
    TempDir dir;
    const int32_t width = 64, height = 32;
    std::vector<Rgb> px;
    uint32_t rng = 77;
    for (int i = 0; i < width * height; i++) {
        px.push_back(Distinct(int(XorShift32(rng) % 13)));
    }
    for (const char *options : {"-24bit", "-packed", ""}) {
        SCOPED_TRACE(options);
        const Bytes f = NetpbmPcx(dir, width, height, px, options);
        ASSERT_GE(f.size(), 128u + 768u);
        ASSERT_FALSE(f[3] == 8 && f[65] == 1);
        TestWindow canvas(width, height, kBlank);
        EXPECT_EQ(Draw(canvas.Whole(), f), RAS_BAD_IMAGE);
        EXPECT_EQ(canvas.Snapshot(), Bytes(size_t(width * height), kBlank));
    }
}

} // namespace
