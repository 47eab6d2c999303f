// Tests of the IFF picture decoder: hand-made planar and chunky files for the
// row layout, ByteRun1 and the refusals, and files written by netpbm's
// ppmtoilbm as third-party input.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBlank = 0xEE;

// One chunk: id, length (the data's unless given), data, and the zero pad
// byte after odd-length data.
Bytes Chunk(const char *id, const Bytes &data, int64_t stated_length = -1) {
    Bytes c(id, id + 4);
    AppendBE32(c, uint32_t(stated_length < 0 ? int64_t(data.size()) : stated_length));
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        c.push_back(0);
    }
    return c;
}

Bytes Form(const char *type, const std::vector<Bytes> &chunks) {
    Bytes body(type, type + 4);
    for (const Bytes &c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes f{'F', 'O', 'R', 'M'};
    AppendBE32(f, uint32_t(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

Bytes Bmhd(uint16_t width, uint16_t height, uint8_t planes, uint8_t masking, uint8_t compression,
           uint16_t transparent = 0) {
    Bytes b;
    AppendBE16(b, width);
    AppendBE16(b, height);
    AppendBE32(b, 0); // x and y position
    b.insert(b.end(), {planes, masking, compression, 0});
    AppendBE16(b, transparent);
    b.insert(b.end(), {10, 11}); // aspect ratio
    AppendBE32(b, 0);            // page width and height
    return b;
}

// ByteRun1 as encoders write it, each row of row_length bytes on its own:
// repeats of 3 or more, literals otherwise.
Bytes PackByteRun1(const Bytes &rows, size_t row_length) {
    Bytes out;
    for (size_t at = 0; at < rows.size(); at += row_length) {
        const Bytes in(rows.begin() + long(at), rows.begin() + long(at + row_length));
        size_t i = 0;
        while (i < in.size()) {
            size_t run = 1;
            while (i + run < in.size() && run < 128 && in[i + run] == in[i]) {
                run++;
            }
            if (run >= 3) {
                out.push_back(uint8_t(257 - run));
                out.push_back(in[i]);
                i += run;
                continue;
            }
            size_t n = 0;
            while (i + n < in.size() && n < 128 &&
                   !(i + n + 2 < in.size() && in[i + n] == in[i + n + 1] &&
                     in[i + n] == in[i + n + 2])) {
                n++;
            }
            out.push_back(uint8_t(n - 1));
            out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + n));
            i += n;
        }
    }
    return out;
}

// Planar rows of the pixels: plane k of each row holds bit k of the colours,
// then, when mask_byte >= 0, a mask plane row filled with mask_byte.
Bytes PlanarRows(int32_t width, int32_t height, const Bytes &px, int planes, int mask_byte = -1) {
    const int32_t b = 2 * ((width + 15) / 16);
    Bytes rows;
    for (int32_t y = 0; y < height; y++) {
        for (int k = 0; k < planes; k++) {
            Bytes plane(size_t(b), 0);
            for (int32_t x = 0; x < width; x++) {
                if ((px[size_t(y * width + x)] >> k) & 1) {
                    plane[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                }
            }
            rows.insert(rows.end(), plane.begin(), plane.end());
        }
        if (mask_byte >= 0) {
            rows.insert(rows.end(), size_t(b), uint8_t(mask_byte));
        }
    }
    return rows;
}

// Chunky rows padded to an even length with pad.
Bytes ChunkyRows(int32_t width, int32_t height, const Bytes &px, uint8_t pad = 0) {
    Bytes rows;
    for (int32_t y = 0; y < height; y++) {
        rows.insert(rows.end(), px.begin() + y * width, px.begin() + (y + 1) * width);
        if (width % 2 != 0) {
            rows.push_back(pad);
        }
    }
    return rows;
}

Bytes RandomPixels(size_t n, uint32_t colours, uint32_t seed) {
    Bytes px(n);
    for (uint8_t &p : px) {
        p = uint8_t(XorShift32(seed) % colours);
    }
    return px;
}

int32_t Len(const Bytes &b) {
    return int32_t(b.size());
}

// The pixels of the window's top-left w x h corner, row by row.
Bytes Corner(const TestWindow &c, int32_t w, int32_t h) {
    Bytes out;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            out.push_back(c.at(x, y));
        }
    }
    return out;
}

// Chunk search ---------------------------------------------------------------

TEST(IlbmChunks, OddLengthPadAndFullLengthsAreWalked) {
    // An odd-length chunk with its pad byte, then one longer than 65535
    // bytes, so that a walk that drops the pad or the high half of the
    // length misses the chunks after them.
    const Bytes odd{1, 2, 3};
    const Bytes big(0x10004, 0x42);
    const Bytes f =
        Form("ILBM", {Chunk("ANNO", odd), Chunk("AUTH", big), Chunk("BMHD", Bmhd(4, 3, 8, 0, 0)),
                      Chunk("CMAP", TestColours(2))});
    int32_t n = -1;
    const uint8_t *anno = find_ILBM_property("ANNO", f.data(), Len(f), &n);
    ASSERT_EQ(anno, f.data() + 20);
    EXPECT_EQ(n, 3);
    const uint8_t *bmhd = find_ILBM_property("BMHD", f.data(), Len(f), &n);
    ASSERT_EQ(bmhd, f.data() + 20 + 4 + 8 + 0x10004 + 8);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(RAS_ILBM_resolution(f.data(), Len(f)), (4u << 16) | 3u);
    EXPECT_EQ(find_ILBM_property("BODY", f.data(), Len(f), &n), nullptr);

    // The length reported is the part of the data inside the file.
    EXPECT_NE(find_ILBM_property("CMAP", f.data(), Len(f) - 2, &n), nullptr);
    EXPECT_EQ(n, 4);
}

TEST(IlbmChunks, MissingAndOutOfRangeChunks) {
    // A CMAP whose stated length runs far past the end hides the BODY
    // behind it: the walk stops at the end of the file.
    const Bytes body = ChunkyRows(2, 1, {1, 2});
    const Bytes f = Form("PBM ", {Chunk("BMHD", Bmhd(2, 1, 8, 0, 0)),
                                  Chunk("CMAP", TestColours(1), 0xFFFFFFF0), Chunk("BODY", body)});
    auto img = HeapCopy(f);
    int32_t n = 0;
    EXPECT_EQ(find_ILBM_property("BODY", img.get(), Len(f), &n), nullptr);
    TestWindow c(2, 1, kBlank);
    RAS_PANE pane = c.Whole();
    EXPECT_EQ(RAS_ILBM_draw(&pane, img.get(), Len(f)), RAS_BAD_IMAGE);

    uint8_t palette[768];
    const Bytes no_cmap = Form("PBM ", {Chunk("BMHD", Bmhd(2, 1, 8, 0, 0)), Chunk("BODY", body)});
    EXPECT_EQ(RAS_ILBM_palette(no_cmap.data(), Len(no_cmap), palette), RAS_BAD_IMAGE);
    EXPECT_EQ(RAS_ILBM_draw(&pane, no_cmap.data(), Len(no_cmap)), 0);

    const Bytes no_bmhd = Form("PBM ", {Chunk("CMAP", TestColours(256)), Chunk("BODY", body)});
    EXPECT_EQ(RAS_ILBM_resolution(no_bmhd.data(), Len(no_bmhd)), 0u);
    EXPECT_EQ(RAS_ILBM_draw(&pane, no_bmhd.data(), Len(no_bmhd)), RAS_BAD_IMAGE);

    const Bytes no_body =
        Form("PBM ", {Chunk("BMHD", Bmhd(2, 1, 8, 0, 0)), Chunk("CMAP", TestColours(256))});
    EXPECT_EQ(RAS_ILBM_draw(&pane, no_body.data(), Len(no_body)), RAS_BAD_IMAGE);

    Bytes short_bmhd_data = Bmhd(2, 1, 8, 0, 0);
    short_bmhd_data.resize(19);
    const Bytes short_bmhd = Form("PBM ", {Chunk("BMHD", short_bmhd_data), Chunk("BODY", body)});
    EXPECT_EQ(RAS_ILBM_resolution(short_bmhd.data(), Len(short_bmhd)), 0u);
    EXPECT_EQ(RAS_ILBM_draw(&pane, short_bmhd.data(), Len(short_bmhd)), RAS_BAD_IMAGE);
}

// Palette --------------------------------------------------------------------

TEST(IlbmPalette, SixBitValuesAndShortMaps) {
    Bytes full = TestColours(256);
    full[0] = 0xFF;
    full[1] = 0xFC;
    full[2] = 0x03;
    full.insert(full.end(), {9, 9, 9}); // beyond 256 entries: not read
    uint8_t palette[768];
    const Bytes f = Form("ILBM", {Chunk("BMHD", Bmhd(1, 1, 8, 0, 0)), Chunk("CMAP", full)});
    ASSERT_EQ(RAS_ILBM_palette(f.data(), Len(f), palette), 0);
    for (int i = 0; i < 768; i++) {
        ASSERT_EQ(palette[i], full[size_t(i)] >> 2) << i;
    }
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[1], 63);
    EXPECT_EQ(palette[2], 0);

    // Two entries and a stray byte: entries 0 and 1 change, the rest stay.
    Bytes two = TestColours(2);
    two.push_back(0xFF);
    const Bytes g = Form("ILBM", {Chunk("CMAP", two)});
    std::memset(palette, 0x3F, sizeof palette);
    ASSERT_EQ(RAS_ILBM_palette(g.data(), Len(g), palette), 0);
    EXPECT_EQ(palette[3], 1 >> 2);
    EXPECT_EQ(palette[4], 254 >> 2);
    for (int i = 6; i < 768; i++) {
        ASSERT_EQ(palette[i], 0x3F) << i;
    }
}

// Drawing --------------------------------------------------------------------

TEST(IlbmDraw, PlanarRowLayoutOfTwentyPixels) {
    // 20 pixels: 4 bytes per plane row, 32 per row. Pixel 19 (colour 0xA5)
    // comes from byte 2, bit 0x10 of every plane; pixel 0 (0x5A) from the
    // top bits of byte 0. Bytes 3 of each plane are padding and set, so a
    // reader of the wrong byte sees it.
    Bytes row(32, 0);
    for (int k = 0; k < 8; k++) {
        row[size_t(k * 4 + 3)] = 0xFF;
        if ((0xA5 >> k) & 1) {
            row[size_t(k * 4 + 2)] |= 0x10;
        }
        if ((0x5A >> k) & 1) {
            row[size_t(k * 4)] |= 0x80;
        }
    }
    Bytes rows = row;
    rows.insert(rows.end(), row.begin(), row.end());
    const Bytes f = Form("ILBM", {Chunk("BMHD", Bmhd(20, 2, 8, 0, 0)), Chunk("BODY", rows)});
    TestWindow c(24, 2, kBlank);
    RAS_PANE pane = c.Whole();
    ASSERT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), 0);
    for (int y = 0; y < 2; y++) {
        EXPECT_EQ(c.at(0, y), 0x5A);
        EXPECT_EQ(c.at(19, y), 0xA5);
        for (int x = 1; x < 19; x++) {
            EXPECT_EQ(c.at(x, y), 0) << x;
        }
        for (int x = 20; x < 24; x++) {
            EXPECT_EQ(c.at(x, y), kBlank) << x;
        }
    }
}

TEST(IlbmDraw, ByteRun1Controls) {
    // Chunky rows of 130 bytes. Row 0: 128 is a no-op, 129 repeats 128
    // times, 0 copies one byte, and a two-byte literal overshoots the row by
    // one byte that must be dropped. Row 1 starts with the next control.
    Bytes data{128, 129, 7, 0, 9, 1, 0xA, 0xB};
    data.insert(data.end(), {255, 0x22, 127});
    for (int i = 0; i < 128; i++) {
        data.push_back(uint8_t(i));
    }
    const Bytes f = Form("PBM ", {Chunk("BMHD", Bmhd(130, 2, 8, 0, 1)),
                                  Chunk("CMAP", TestColours(256)), Chunk("BODY", data)});
    TestWindow c(131, 2, kBlank);
    RAS_PANE pane = c.Whole();
    auto img = HeapCopy(f);
    ASSERT_EQ(RAS_ILBM_draw(&pane, img.get(), Len(f)), 0);
    Bytes want(128, 7);
    want.insert(want.end(), {9, 0xA, kBlank});
    want.insert(want.end(), {0x22, 0x22});
    for (int i = 0; i < 128; i++) {
        want.push_back(uint8_t(i));
    }
    want.push_back(kBlank);
    EXPECT_EQ(Corner(c, 131, 2), want);
}

TEST(IlbmDraw, PlanarPicturesOfEveryPlaneCount) {
    // Every plane count, with and without a mask plane (filled with 0xFF so
    // that a decoder that does not skip it shifts every later row), packed
    // and not, at widths that end mid-byte and mid-word.
    struct Case {
        int planes;
        int masking;
        int compression;
        int32_t width, height;
    };
    const Case cases[] = {
        {1, 0, 0, 17, 3}, {2, 1, 1, 31, 4}, {3, 0, 1, 8, 2},   {4, 2, 0, 33, 3}, {5, 0, 1, 64, 2},
        {6, 1, 0, 15, 5}, {7, 0, 1, 99, 3}, {8, 1, 1, 321, 4}, {8, 0, 0, 1, 1},
    };
    uint32_t seed = 99;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.planes << " planes, masking " << k.masking << ", compression "
                     << k.compression << ", " << k.width << " wide");
        const Bytes px = RandomPixels(size_t(k.width * k.height), 1u << k.planes, seed++);
        Bytes rows = PlanarRows(k.width, k.height, px, k.planes, k.masking == 1 ? 0xFF : -1);
        if (k.compression == 1) {
            rows = PackByteRun1(rows, rows.size() / size_t(k.height));
        }
        const Bytes f = Form(
            "ILBM", {Chunk("BMHD", Bmhd(uint16_t(k.width), uint16_t(k.height), uint8_t(k.planes),
                                        uint8_t(k.masking), uint8_t(k.compression), 0x0105)),
                     Chunk("CMAP", TestColours(1 << k.planes)), Chunk("BODY", rows)});
        TestWindow c(k.width, k.height, kBlank);
        RAS_PANE pane = c.Whole();
        auto img = HeapCopy(f);
        // The result is the low byte of the transparent colour.
        ASSERT_EQ(RAS_ILBM_draw(&pane, img.get(), Len(f)), 5);
        EXPECT_EQ(c.Snapshot(), px);
    }
}

TEST(IlbmDraw, ChunkyOddWidthAndWidestRows) {
    // Width 321: rows of 322 bytes whose pad byte must neither be drawn
    // into a wider window nor start the next row.
    {
        const Bytes px = RandomPixels(321 * 3, 256, 5);
        for (int compression : {0, 1}) {
            Bytes rows = ChunkyRows(321, 3, px, 0x77);
            if (compression == 1) {
                rows = PackByteRun1(rows, 322);
            }
            const Bytes f = Form("RGB8", {Chunk("BMHD", Bmhd(321, 3, 8, 0, uint8_t(compression))),
                                          Chunk("BODY", rows)});
            TestWindow c(330, 3, kBlank);
            RAS_PANE pane = c.Whole();
            ASSERT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), 0);
            EXPECT_EQ(Corner(c, 321, 3), px);
            for (int y = 0; y < 3; y++) {
                EXPECT_EQ(c.at(321, y), kBlank);
            }
        }
    }
    // The widest picture, chunky and planar with a mask, packed with runs
    // of 128 so that the last one overshoots the row.
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar" : "chunky");
        const int32_t w = 65535;
        const Bytes px = RandomPixels(size_t(w) * 2, 256, 6);
        const Bytes rows = planar ? PlanarRows(w, 2, px, 8, 0) : ChunkyRows(w, 2, px);
        const size_t row_length = rows.size() / 2;
        Bytes packed;
        for (size_t r = 0; r < 2; r++) {
            for (size_t i = 0; i < row_length; i += 128) {
                packed.push_back(127);
                for (size_t j = 0; j < 128; j++) {
                    packed.push_back(i + j < row_length ? rows[r * row_length + i + j] : 0x5A);
                }
            }
        }
        const Bytes f = Form(
            planar ? "ILBM" : "PBM ",
            {Chunk("BMHD", Bmhd(uint16_t(w), 2, 8, planar ? 1 : 0, 1)), Chunk("BODY", packed)});
        TestWindow c(w, 2, kBlank);
        RAS_PANE pane = c.Whole();
        ASSERT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), 0);
        EXPECT_TRUE(c.Snapshot() == px);
    }
}

TEST(IlbmDraw, PaneSmallerThanPictureGetsTopLeftOnly) {
    // A 16 x 4 picture whose BODY holds only its first two rows decodes into
    // a 10 x 2 pane: the rows below are never read.
    const Bytes px = RandomPixels(16 * 4, 16, 7);
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar" : "chunky");
        Bytes rows = planar ? PlanarRows(16, 2, px, 4) : ChunkyRows(16, 2, px);
        const Bytes f = Form(planar ? "ILBM" : "PBM ",
                             {Chunk("BMHD", Bmhd(16, 4, 4, 0, 0)), Chunk("BODY", rows)});
        TestWindow c(20, 6, kBlank);
        RAS_PANE pane{&c.window, 0, 0, 9, 1};
        ASSERT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), 0);
        for (int32_t y = 0; y < 6; y++) {
            for (int32_t x = 0; x < 20; x++) {
                const uint8_t want = x < 10 && y < 2 ? px[size_t(y * 16 + x)] : kBlank;
                ASSERT_EQ(c.at(x, y), want) << x << "," << y;
            }
        }
        // The whole picture needs the missing rows.
        RAS_PANE whole = c.Whole();
        EXPECT_EQ(RAS_ILBM_draw(&whole, f.data(), Len(f)), RAS_BAD_IMAGE);
    }
}

TEST(IlbmDraw, KindsNotDecodedAreRefused) {
    const Bytes rows(64, 0);
    struct Case {
        const char *name;
        const char *type;
        Bytes bmhd;
    };
    const Case cases[] = {
        {"24 planes", "ILBM", Bmhd(8, 2, 24, 0, 0)},
        {"0 planes", "ILBM", Bmhd(8, 2, 0, 0, 0)},
        {"9 planes", "ILBM", Bmhd(8, 2, 9, 0, 0)},
        {"chunky with a mask plane", "PBM ", Bmhd(8, 2, 8, 1, 0)},
        {"width 0", "ILBM", Bmhd(0, 2, 8, 0, 0)},
        {"height 0", "PBM ", Bmhd(8, 0, 8, 0, 0)},
    };
    for (const Case &k : cases) {
        const Bytes f = Form(k.type, {Chunk("BMHD", k.bmhd), Chunk("BODY", rows)});
        TestWindow c(8, 2, kBlank);
        RAS_PANE pane = c.Whole();
        EXPECT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), RAS_BAD_IMAGE) << k.name;
        EXPECT_EQ(c.Snapshot(), Bytes(16, kBlank)) << k.name;
    }
}

TEST(IlbmDraw, TruncatedAtEveryLength) {
    // Each prefix as an exact-size heap block: no read beyond it, and a
    // prefix that cuts the BODY is refused.
    const Bytes px = RandomPixels(13 * 5, 64, 8);
    const Bytes planar =
        Form("ILBM", {Chunk("BMHD", Bmhd(13, 5, 6, 1, 1)), Chunk("CMAP", TestColours(64)),
                      Chunk("BODY", PackByteRun1(PlanarRows(13, 5, px, 6, 0), 7 * 2))});
    const Bytes chunky =
        Form("PBM ", {Chunk("BMHD", Bmhd(13, 5, 8, 0, 0)), Chunk("CMAP", TestColours(64)),
                      Chunk("BODY", ChunkyRows(13, 5, px))});
    for (const Bytes *f : {&planar, &chunky}) {
        int32_t body_length = 0;
        const uint8_t *body = find_ILBM_property("BODY", f->data(), Len(*f), &body_length);
        ASSERT_NE(body, nullptr);
        const size_t body_end = size_t(body - f->data()) + size_t(body_length);
        for (size_t n = 0; n <= f->size(); n++) {
            auto img = HeapCopy(*f, n);
            uint8_t palette[768];
            RAS_ILBM_resolution(img.get(), int32_t(n));
            RAS_ILBM_palette(img.get(), int32_t(n), palette);
            TestWindow c(13, 5, kBlank);
            RAS_PANE pane = c.Whole();
            const int32_t r = RAS_ILBM_draw(&pane, img.get(), int32_t(n));
            if (n < body_end) {
                ASSERT_EQ(r, RAS_BAD_IMAGE) << n;
            } else {
                ASSERT_EQ(r, 0) << n;
                ASSERT_EQ(c.Snapshot(), px);
            }
        }
    }
}

// netpbm's ppmtoilbm -------------------------------------------------------

TEST(IlbmNetpbm, DecodesEveryPixelToItsColour) {
    TempDir dir;
    struct Case {
        int colours;
        int32_t width, height;
        const char *options;
        int planes; // in the BMHD that ppmtoilbm writes
    };
    const Case cases[] = {
        {256, 255, 7, "-maxplanes 8", 8}, {256, 64, 3, "-maxplanes 8 -nocompress", 8},
        {128, 77, 5, "-maxplanes 8", 7},  {16, 33, 6, "", 4},
        {16, 9, 4, "-nocompress", 4},     {2, 41, 3, "", 1},
    };
    uint32_t seed = 0xC0FFEE;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.colours << " colours, " << k.width << " wide, " << k.options);
        std::vector<Rgb> px;
        for (int i = 0; i < k.width * k.height; i++) {
            // Every colour at least once, the rest at random in short runs.
            const int c = i < k.colours ? i : int(XorShift32(seed) % uint32_t(k.colours));
            px.push_back(Distinct(c));
        }
        WriteFile(dir / "in.ppm", PpmOf(k.width, k.height, px));
        const std::string cmd = std::string("ppmtoilbm ") + k.options + " '" + (dir / "in.ppm") +
                                "' > '" + (dir / "out.lbm") + "' 2>/dev/null";
        ASSERT_TRUE(Shell(cmd)) << cmd << " failed (netpbm must be installed)";
        const Bytes f = ReadFile(dir / "out.lbm");
        auto img = HeapCopy(f);

        int32_t n = 0;
        const uint8_t *bmhd = find_ILBM_property("BMHD", img.get(), Len(f), &n);
        ASSERT_NE(bmhd, nullptr);
        EXPECT_EQ(bmhd[8], k.planes);
        EXPECT_EQ(RAS_ILBM_resolution(img.get(), Len(f)),
                  (uint32_t(k.width) << 16) | uint32_t(k.height));

        const uint8_t *cmap = find_ILBM_property("CMAP", img.get(), Len(f), &n);
        ASSERT_NE(cmap, nullptr);
        uint8_t palette[768] = {};
        ASSERT_EQ(RAS_ILBM_palette(img.get(), Len(f), palette), 0);
        for (int i = 0; i < n && i < 768; i++) {
            ASSERT_EQ(palette[i], cmap[i] >> 2) << i;
        }

        TestWindow c(k.width, k.height, kBlank);
        RAS_PANE pane = c.Whole();
        ASSERT_EQ(RAS_ILBM_draw(&pane, img.get(), Len(f)), 0);
        for (size_t i = 0; i < px.size(); i++) {
            const size_t index = c.pixels[i];
            ASSERT_LT(index * 3 + 2, size_t(n)) << "pixel " << i;
            const Rgb got{cmap[index * 3], cmap[index * 3 + 1], cmap[index * 3 + 2]};
            ASSERT_EQ(got, px[i]) << "pixel " << i;
        }
    }
}

TEST(IlbmNetpbm, DeepPictureIsRefused) {
    // 256 colours without a plane limit: ppmtoilbm writes 24 planes.
    TempDir dir;
    std::vector<Rgb> px;
    for (int i = 0; i < 512; i++) {
        px.push_back(Distinct(i % 256));
    }
    WriteFile(dir / "in.ppm", PpmOf(256, 2, px));
    ASSERT_TRUE(
        Shell("ppmtoilbm '" + (dir / "in.ppm") + "' > '" + (dir / "out.lbm") + "' 2>/dev/null"));
    const Bytes f = ReadFile(dir / "out.lbm");
    int32_t n = 0;
    const uint8_t *bmhd = find_ILBM_property("BMHD", f.data(), Len(f), &n);
    ASSERT_NE(bmhd, nullptr);
    EXPECT_EQ(bmhd[8], 24);
    TestWindow c(256, 2, kBlank);
    RAS_PANE pane = c.Whole();
    EXPECT_EQ(RAS_ILBM_draw(&pane, f.data(), Len(f)), RAS_BAD_IMAGE);
}

} // namespace
