// Tests of the FLIC frame decoder: animations made by the test writer,
// checked against the pictures they were made from and against ffmpeg's
// reading of the same files; hand-made chunks for the opcodes; and damaged
// files, which must give -1 without a read or write out of bounds.
#include "flic_writer.h"
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A pre-filled window with a pane over all of it, and the decoder's state
// over a file.
struct Player {
    TestWindow canvas;
    RAS_PANE pane;
    Bytes file;
    FLIC_STATE state;
    uint8_t palette[768];

    Player(const Bytes &f, int width, int height, uint8_t fill = 0xEE)
        : canvas(width, height, fill), pane(canvas.Whole()),
          file(f), state{file.data(), nullptr, nullptr, int32_t(file.size())} {
        std::memset(palette, 0x55, sizeof palette);
    }
    Player(const Player &) = delete;
    int32_t Draw() { return FLIC_frame_draw(&pane, &state, palette); }
    size_t FrameOffset() const { return size_t(state.frame - file.data()); }
};

// A picture with a bit of everything: runs, noise, repeated pairs.
Bytes Picture(int width, int height, uint32_t seed) {
    Bytes p(size_t(width) * size_t(height));
    uint32_t x = seed;
    for (int y = 0; y < height; y++) {
        for (int i = 0; i < width; i++) {
            const uint32_t r = XorShift32(x);
            uint8_t v = uint8_t(r);
            if (y % 3 == 0) {
                v = uint8_t(seed + y); // a line of one colour
            } else if (i < width / 3) {
                v = uint8_t((i / 4) * 2 + y); // short runs
            }
            p[size_t(y) * width + i] = v;
        }
    }
    return p;
}

// A copy of base with a few scattered changes: a block, a lone pixel at the
// end of a line, a changed line.
Bytes Changed(const Bytes &base, int width, int height, uint8_t salt) {
    Bytes p = base;
    for (int y = 1; y < height / 2; y++) {
        for (int x = 2; x < width / 2; x++) {
            p[size_t(y) * width + x] = uint8_t(salt + x);
        }
    }
    p[size_t(height - 1) * width + width - 1] ^= 0x5A;
    for (int x = 0; x < width; x++) {
        p[size_t(height / 2 + 1) * width + x] = salt;
    }
    return p;
}

Bytes Palette6(uint32_t seed) {
    Bytes p(768);
    uint32_t x = seed;
    for (uint8_t &v : p) {
        v = uint8_t(XorShift32(x) & 63);
    }
    return p;
}

// ffmpeg's reading of a file: per frame the pixel indices and the palette
// (as 6-bit levels: ffmpeg widens type-11 levels by 4 and keeps type-4 levels
// as stored, so a level shifted right by 2 is what the decoder should hold).
struct Decoded {
    Bytes pixels;
    Bytes palette;
};

std::vector<Decoded> FfmpegDecode(const Bytes &file, int width, int height) {
    TempDir dir;
    WriteFile(dir / "anim.flc", file);
    EXPECT_TRUE(Shell("ffmpeg -v error -i '" + (dir / "anim.flc") +
                      "' -vsync passthrough -f rawvideo -pix_fmt pal8 '" + (dir / "out.raw") +
                      "'"));
    const Bytes raw = ReadFile(dir / "out.raw");
    // pal8 rawvideo carries each frame's 256 BGRA palette entries after it.
    const size_t frame = size_t(width) * size_t(height) + 1024;
    EXPECT_EQ(raw.size() % frame, 0u);
    std::vector<Decoded> out;
    for (size_t at = 0; at + frame <= raw.size(); at += frame) {
        Decoded d;
        d.pixels.assign(raw.begin() + long(at), raw.begin() + long(at + frame - 1024));
        const uint8_t *pal = raw.data() + at + frame - 1024;
        for (int i = 0; i < 256; i++) {
            d.palette.push_back(uint8_t(pal[4 * i + 2] >> 2));
            d.palette.push_back(uint8_t(pal[4 * i + 1] >> 2));
            d.palette.push_back(uint8_t(pal[4 * i + 0] >> 2));
        }
        out.push_back(std::move(d));
    }
    return out;
}

struct AnimCase {
    const char *name;
    bool flc;
    int width, height;
    std::vector<flic::PixelChunk> kinds; // per frame
    flic::PaletteChunk palette_kind;
};

// ffmpeg reads a literal chunk only when its rows are a multiple of 4 long,
// so the files with literal frames have such widths.
//
// Every animation is played through once plus a wrap: each frame must give
// back its picture and palette, and agree with ffmpeg frame by frame.
TEST(FlicDecode, AnimationsMatchPicturesAndFfmpeg) {
    using K = flic::PixelChunk;
    using P = flic::PaletteChunk;
    const AnimCase cases[] = {
        {"flc all chunk kinds",
         true,
         32,
         9,
         {K::kByteRun, K::kDeltaFlc, K::kLiteral, K::kBlack, K::kDeltaFlc},
         P::k256},
        {"flc odd width",
         true,
         33,
         9,
         {K::kByteRun, K::kDeltaFlc, K::kBlack, K::kDeltaFlc},
         P::k256},
        {"flc 6-bit palettes", true, 20, 6, {K::kLiteral, K::kDeltaFlc, K::kByteRun}, P::k64},
        {"fli all chunk kinds",
         false,
         28,
         7,
         {K::kByteRun, K::kDeltaFli, K::kLiteral, K::kBlack, K::kDeltaFli},
         P::k64},
        {"fli odd width",
         false,
         31,
         7,
         {K::kByteRun, K::kDeltaFli, K::kBlack, K::kDeltaFli},
         P::k64},
        {"fli 8-bit palettes", false, 300, 4, {K::kByteRun, K::kDeltaFli, K::kDeltaFli}, P::k256},
        {"wide flc", true, 600, 3, {K::kByteRun, K::kDeltaFlc, K::kDeltaFlc}, P::k256},
    };
    for (const AnimCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.width, h = c.height;
        std::vector<Bytes> pics, pals;
        for (size_t i = 0; i < c.kinds.size(); i++) {
            pics.push_back(i == 0 ? Picture(w, h, 7) : Changed(pics.back(), w, h, uint8_t(40 * i)));
            pals.push_back(i % 2 ? pals.back() : Palette6(uint32_t(i + 3)));
            if (i % 2) {
                pals.back()[3 * 17] ^= 9; // a one-entry change
            }
        }
        std::vector<flic::Frame> frames;
        for (size_t i = 0; i < c.kinds.size(); i++) {
            frames.push_back({pics[i].data(), pals[i].data(), c.palette_kind, c.kinds[i]});
        }
        flic::Options opt;
        opt.flc = c.flc;
        const Bytes file = flic::Write(w, h, frames, opt);
        const std::vector<Decoded> ff = FfmpegDecode(file, w, h);
        const size_t played = frames.size() + (c.flc ? 1 : 0); // with the ring frame
        ASSERT_EQ(ff.size(), played);

        Player p(file, w, h);
        for (size_t i = 0; i < played; i++) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const size_t want = i % frames.size();
            const int32_t r = p.Draw();
            const bool new_palette = i == 0 || pals[want] != pals[(i - 1) % frames.size()];
            EXPECT_EQ(r, new_palette ? FLIC_NEW_PALETTE : 0);
            EXPECT_EQ(p.canvas.Snapshot(), pics[want]);
            EXPECT_EQ(Bytes(p.palette, p.palette + 768), pals[want]);
            Bytes theirs = ff[i].pixels;
            if (c.flc && w % 2) {
                // ffmpeg puts the last pixel of an odd-width line at the end
                // of its padded row, where it is not seen; that column is
                // checked against the picture alone.
                for (int y = 0; y < h; y++) {
                    theirs[size_t(y) * w + w - 1] = p.canvas.pixels[size_t(y) * w + w - 1];
                }
            }
            EXPECT_EQ(p.canvas.Snapshot(), theirs);
            EXPECT_EQ(Bytes(p.palette, p.palette + 768), ff[i].palette);
        }
        if (c.flc) {
            // After the ring frame, playback goes on with the second frame.
            EXPECT_EQ(p.FrameOffset(), file.size());
            EXPECT_EQ(p.Draw(), pals[1] != pals[0] ? FLIC_NEW_PALETTE : 0);
            EXPECT_EQ(p.canvas.Snapshot(), pics[1]);
            const size_t second = GetLE32(file.data() + 84);
            EXPECT_EQ(p.FrameOffset(), second + GetLE32(file.data() + second));
        } else {
            // An FLI has no second-frame offset: past the end there is no frame.
            EXPECT_EQ(p.Draw(), -1);
            EXPECT_EQ(p.Draw(), -1);
            EXPECT_EQ(p.canvas.Snapshot(), pics.back());
        }
    }
}

// One-frame files around hand-made chunks, for the opcodes and the errors.
Bytes OneFrame(bool flc, int width, int height, const std::vector<Bytes> &chunks) {
    Bytes file(128, 0);
    PutLE16(file.data() + 4, flc ? 0xAF12 : 0xAF11);
    PutLE16(file.data() + 6, 1);
    PutLE16(file.data() + 8, uint32_t(width));
    PutLE16(file.data() + 10, uint32_t(height));
    PutLE16(file.data() + 12, 8);
    if (flc) {
        PutLE32(file.data() + 80, 128);
    }
    const Bytes f = flic::FrameBytes(chunks);
    file.insert(file.end(), f.begin(), f.end());
    PutLE32(file.data(), uint32_t(file.size()));
    return file;
}

TEST(FlicDecode, FirstFramePosition) {
    const Bytes pic = Picture(8, 4, 1), pal = Palette6(1);
    // FLI: the first frame is at 128 whatever the header says, and 128 is
    // stored in the file image's first-frame field.
    {
        Bytes file = flic::Write(8, 4, {{pic.data(), pal.data()}}, {.flc = false});
        PutLE32(file.data() + 80, 5000);
        Player p(file, 8, 4);
        EXPECT_EQ(p.Draw(), FLIC_NEW_PALETTE);
        EXPECT_EQ(GetLE32(p.file.data() + 80), 128u);
        EXPECT_EQ(p.canvas.Snapshot(), pic);
        EXPECT_EQ(p.FrameOffset(), file.size());
    }
    // FLC: the first frame is where the header says, here past a prefix chunk.
    {
        flic::Options opt;
        opt.prefix_bytes = 40;
        const Bytes file = flic::Write(8, 4, {{pic.data(), pal.data()}}, opt);
        ASSERT_EQ(GetLE32(file.data() + 80), 168u);
        Player p(file, 8, 4);
        EXPECT_EQ(p.Draw(), FLIC_NEW_PALETTE);
        EXPECT_EQ(p.canvas.Snapshot(), pic);
        EXPECT_EQ(GetLE32(p.file.data() + 80), 168u);
        // Restarting: frame set back to null starts from the first frame again.
        EXPECT_EQ(p.Draw(), 0); // the ring frame: same palette, same picture
        p.state.frame = nullptr;
        std::fill_n(p.canvas.pixels.get(), p.canvas.size(), 0);
        EXPECT_EQ(p.Draw(), FLIC_NEW_PALETTE);
        EXPECT_EQ(p.canvas.Snapshot(), pic);
    }
}

TEST(FlicDecode, PaletteChunks) {
    Bytes all(2 + 2 + 768); // one packet: skip 0, count 0 = 256 entries
    PutLE16(all.data(), 1);
    for (int i = 0; i < 768; i++) {
        all[4 + size_t(i)] = uint8_t(i % 3 == 0 ? 255 : i / 3);
    }
    const Bytes two = {2, 0,  16, 2, 1, 2, 3, 4,
                       5, 63, 1,  1, 9, 8, 7}; // skip 16 count 2, skip 1 count 1
    struct Case {
        const char *name;
        uint16_t type;
        Bytes data;
        std::vector<std::pair<int, std::array<uint8_t, 3>>> want; // entry, levels
    };
    const Case cases[] = {
        {"type 4, all 256, 255 is 63",
         4,
         all,
         {{0, {63, 0, 0}}, {100, {63, 25, 25}}, {255, {63, 63, 63}}}},
        {"type 11, all 256, kept as stored", 11, all, {{0, {255, 0, 0}}, {255, {255, 255, 255}}}},
        {"type 11, skip 16 count 2, then skip 1",
         11,
         two,
         {{15, {0x55, 0x55, 0x55}},
          {16, {1, 2, 3}},
          {17, {4, 5, 63}},
          {18, {0x55, 0x55, 0x55}},
          {19, {9, 8, 7}},
          {20, {0x55, 0x55, 0x55}}}},
        {"type 4, skip 16 count 2", 4, two, {{16, {0, 0, 0}}, {17, {1, 1, 15}}, {19, {2, 2, 1}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p(OneFrame(true, 4, 2, {flic::Chunk(c.type, c.data)}), 4, 2);
        EXPECT_EQ(p.Draw(), FLIC_NEW_PALETTE);
        for (const auto &[entry, rgb] : c.want) {
            EXPECT_EQ(p.palette[3 * entry], rgb[0]) << entry;
            EXPECT_EQ(p.palette[3 * entry + 1], rgb[1]) << entry;
            EXPECT_EQ(p.palette[3 * entry + 2], rgb[2]) << entry;
        }
        EXPECT_EQ(p.canvas.Snapshot(), Bytes(8, 0xEE)); // pixels untouched
    }
}

TEST(FlicDecode, WordDeltaOpcodes) {
    // An 8 x 5 window of 0xEE; two counted lines. 0xFFFE skips lines 0 and 1;
    // on line 2, 0x8012 sets the last pixel, then one packet: skip 1, repeat
    // the word (0xA1, 0xA2) three times (columns 1 to 6). Line 3: one packet,
    // skip 0, copy one word (0xB1, 0xB2).
    const Bytes data = {2,    0,    0xFE, 0xFF, 0x12, 0x80, 1, 0,    1,
                        0xFD, 0xA1, 0xA2, 1,    0,    0,    1, 0xB1, 0xB2};
    Player p(OneFrame(true, 8, 5, {flic::Chunk(7, data)}), 8, 5);
    EXPECT_EQ(p.Draw(), 0);
    Bytes want(40, 0xEE);
    want[2 * 8 + 7] = 0x12;
    for (int x = 1; x < 7; x++) {
        want[2 * 8 + size_t(x)] = x % 2 ? 0xA1 : 0xA2;
    }
    want[3 * 8 + 0] = 0xB1;
    want[3 * 8 + 1] = 0xB2;
    EXPECT_EQ(p.canvas.Snapshot(), want);
}

TEST(FlicDecode, ByteDeltaAndBlackFrame) {
    // FLI delta from line 1, two lines: line 1 has one packet (skip 2, repeat
    // 0x44 four times); line 2 has two (skip 0, copy 1, 2; skip 3, copy 9).
    const Bytes delta = {1, 0, 2, 0, 1, 2, 0xFC, 0x44, 2, 0, 2, 1, 2, 3, 1, 9};
    Bytes want(6 * 3, 0xEE);
    for (int x = 2; x < 6; x++) {
        want[6 + size_t(x)] = 0x44;
    }
    want[12] = 1;
    want[13] = 2;
    want[17] = 9;
    {
        Player p(OneFrame(false, 6, 3, {flic::Chunk(12, delta)}), 6, 3);
        EXPECT_EQ(p.Draw(), 0);
        EXPECT_EQ(p.canvas.Snapshot(), want);
    }
    // A black frame first clears the pane (here the window's right half
    // only), then the delta is applied over it.
    {
        Player p(OneFrame(false, 6, 3, {flic::Chunk(13, {}), flic::Chunk(12, delta)}), 6, 3);
        p.pane = p.canvas.Pane(3, -1, 9, 9);
        EXPECT_EQ(p.Draw(), 0);
        for (int y = 0; y < 3; y++) {
            for (int x = 3; x < 6; x++) {
                if (want[size_t(y) * 6 + x] == 0xEE) {
                    want[size_t(y) * 6 + x] = 0;
                }
            }
        }
        EXPECT_EQ(p.canvas.Snapshot(), want);
    }
}

TEST(FlicDecode, EmptyFrameStampAndUnknownChunk) {
    // A frame without chunks returns 0 and still advances.
    {
        Player p(OneFrame(true, 4, 2, {}), 4, 2);
        EXPECT_EQ(p.Draw(), 0);
        EXPECT_EQ(p.FrameOffset(), 128u + 16u);
        EXPECT_EQ(p.canvas.Snapshot(), Bytes(8, 0xEE));
    }
    // A type-5 chunk prints one line and is skipped, a postage stamp is
    // skipped silently; the literal frame after them is still decoded.
    const Bytes lit = {1, 2, 3, 4, 5, 6, 7, 8};
    Player p(OneFrame(true, 4, 2,
                      {flic::Chunk(5, {9, 9, 9}), flic::Chunk(18, {1, 2}), flic::Chunk(16, lit)}),
             4, 2);
    testing::internal::CaptureStdout();
    const int32_t r = p.Draw();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FLIC_UNKNOWN\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(p.canvas.Snapshot(), lit);
}

TEST(FlicDecode, LiteralAndByteRunDetails) {
    // A literal chunk longer than width x height copies only width x height.
    {
        Player p(OneFrame(true, 3, 1, {flic::Chunk(16, {1, 2, 3, 4, 5})}), 3, 2);
        EXPECT_EQ(p.Draw(), 0);
        EXPECT_EQ(p.canvas.Snapshot(), (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE}));
    }
    // Byte run: the line's count byte is not relied on (here 99), a count of
    // 0 writes nothing, and a packet past the line's end runs on into the
    // next line's bytes; that line still decodes a full width of its own.
    {
        // line 0: nothing, 1 x2, then 4 5 6 (one pixel into line 1);
        // line 1: 8 x4 after it.
        const Bytes data = {99, 0, 7, 2, 1, 0xFD, 4, 5, 6, 0, 4, 8};
        Player p(OneFrame(true, 4, 2, {flic::Chunk(15, data)}), 4, 3);
        EXPECT_EQ(p.Draw(), 0);
        EXPECT_EQ(p.canvas.Snapshot(), (Bytes{1, 1, 4, 5, 6, 8, 8, 8, 8, 0xEE, 0xEE, 0xEE}));
    }
}

// Damaged files: each must give -1 and stay inside its buffers (the sanitized
// build checks the latter).
TEST(FlicDecode, DamagedFramesAndChunks) {
    const Bytes lit(8, 3);
    struct Case {
        const char *name;
        Bytes file;
        int width = 4, height = 2; // the window
    };
    auto with = [](Bytes f, size_t at, uint32_t v, bool wide = false) {
        wide ? PutLE32(f.data() + at, v) : PutLE16(f.data() + at, v);
        return f;
    };
    const Bytes good = OneFrame(true, 4, 2, {flic::Chunk(16, lit)});
    const size_t frame = 128, chunk = 144;
    std::vector<Case> cases = {
        {"frame size below 16", with(good, frame, 15, true)},
        {"frame size past the file", with(good, frame, uint32_t(good.size() - frame + 1), true)},
        {"frame size huge", with(good, frame, 0xFFFFFFF0u, true)},
        {"chunk size below 6", with(good, chunk, 5, true)},
        {"chunk size past the frame", with(good, chunk, 15, true)},
        {"more chunks than the frame holds", with(good, frame + 6, 2)},
        {"first-frame offset past the file", with(good, 80, 4000, true)},
        {"first-frame offset near the end", with(good, 80, uint32_t(good.size() - 8), true)},
        {"header width 0", with(good, 8, 0)},
        {"window row not the FLIC width", good, 2, 4},
        {"palette packet past 255",
         OneFrame(true, 4, 2, {flic::Chunk(11, {1, 0, 255, 2, 1, 1, 1, 2, 2, 2})})},
        {"palette skip past 255",
         OneFrame(true, 4, 2, {flic::Chunk(4, {2, 0, 0, 255, 0, 0, 0, 200, 1, 0, 0, 0})})},
        {"palette data short", OneFrame(true, 4, 2, {flic::Chunk(4, {1, 0, 0, 2, 1, 2, 3})})},
        {"palette chunk without count", OneFrame(true, 4, 2, {flic::Chunk(4, {1})})},
        {"word delta past the window",
         OneFrame(true, 4, 2, {flic::Chunk(7, {1, 0, 0xFE, 0xFF, 1, 0, 0, 1, 7, 7})})},
        {"word delta last pixel past the window",
         OneFrame(true, 4, 2, {flic::Chunk(7, {1, 0, 0xFE, 0xFF, 0x12, 0x80, 0, 0})})},
        {"word delta repeat past the window end",
         OneFrame(true, 4, 2, {flic::Chunk(7, {1, 0, 1, 0, 0, 0xFB, 7, 7})})},
        {"word delta column past the window",
         OneFrame(true, 4, 2, {flic::Chunk(7, {1, 0, 1, 0, 250, 1, 7, 7})})},
        {"word delta data short", OneFrame(true, 4, 2, {flic::Chunk(7, {2, 0, 1, 0, 0, 1, 7, 7})})},
        {"byte delta first line past the window",
         OneFrame(true, 4, 2, {flic::Chunk(12, {2, 0, 1, 0, 1, 0, 1, 7})})},
        {"byte delta repeat past the window",
         OneFrame(true, 4, 2, {flic::Chunk(12, {1, 0, 1, 0, 1, 1, 0xF9, 7})})},
        {"byte delta copy short",
         OneFrame(true, 4, 2, {flic::Chunk(12, {0, 0, 1, 0, 1, 0, 3, 7})})},
        {"byte delta header short", OneFrame(true, 4, 2, {flic::Chunk(12, {0, 0, 1})})},
        {"byte run past the window",
         OneFrame(true, 4, 3, {flic::Chunk(15, {1, 4, 1, 1, 4, 2, 1, 4, 3})})},
        {"byte run data short", OneFrame(true, 4, 2, {flic::Chunk(15, {1, 4, 1, 1, 2, 2})})},
        {"literal larger than the window", OneFrame(true, 4, 3, {flic::Chunk(16, Bytes(12, 1))})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p(c.file, c.width, c.height);
        // An exact-size heap copy, so that a read past the end is caught.
        const auto heap = HeapCopy(c.file);
        p.state.file = heap.get();
        EXPECT_EQ(p.Draw(), -1);
    }
    // The undamaged file itself decodes.
    Player p(good, 4, 2);
    EXPECT_EQ(p.Draw(), 0);
    EXPECT_EQ(p.canvas.Snapshot(), lit);
}

// Every prefix of small files (each chunk kind, both formats): never a read
// or write out of bounds, -1 whenever the frame is incomplete, and the
// complete file plays.
TEST(FlicDecode, TruncatedFiles) {
    using K = flic::PixelChunk;
    const int w = 9, h = 4;
    const Bytes a = Picture(w, h, 3), b = Changed(a, w, h, 90), pal = Palette6(4);
    Bytes pal2 = pal;
    pal2[30] ^= 1;
    for (bool flc : {false, true}) {
        const K delta = flc ? K::kDeltaFlc : K::kDeltaFli;
        const std::vector<flic::Frame> frames = {
            {a.data(), pal.data(), flic::PaletteChunk::k256, K::kByteRun},
            {b.data(), pal2.data(), flic::PaletteChunk::k64, delta},
            {a.data(), pal2.data(), flic::PaletteChunk::kDefault, K::kLiteral},
            {b.data(), pal2.data(), flic::PaletteChunk::kDefault, K::kBlack},
        };
        const Bytes file = flic::Write(w, h, frames, {.flc = flc});
        const size_t first_end = 128 + GetLE32(file.data() + 128);
        for (size_t len = 0; len <= file.size(); len++) {
            SCOPED_TRACE(std::to_string(flc) + " length " + std::to_string(len));
            const auto heap = HeapCopy(file, len);
            TestWindow canvas(w, h, 0xEE);
            const RAS_PANE pane = canvas.Whole();
            FLIC_STATE state{heap.get(), nullptr, nullptr, int32_t(len)};
            uint8_t palette[768];
            int32_t r = 0;
            int frames_drawn = 0;
            while (frames_drawn < 12 && (r = FLIC_frame_draw(&pane, &state, palette)) >= 0) {
                frames_drawn++;
            }
            if (len < first_end) {
                EXPECT_EQ(frames_drawn, 0);
            }
            if (len == file.size()) {
                EXPECT_EQ(frames_drawn, flc ? 12 : 4);
            }
        }
    }
}

} // namespace

TEST(FlicDecode, DeltaPacketOfCountZeroCopiesNothing) {
    // A 300 x 2 window of 0xEE. Each delta moves 254 or 255 columns with an
    // empty packet, whose count of 0 is followed by no data, then copies.
    const Bytes fli = {0, 0, 1, 0, 2, 255, 0, 10, 2, 7, 8}; // line 0: 265, 266
    const Bytes flc = {1, 0, 2, 0, 254, 0, 10, 1, 7, 8};    // line 0: 264, 265
    for (const auto &[type, data, at] :
         {std::tuple{uint16_t(12), fli, 265}, std::tuple{uint16_t(7), flc, 264}}) {
        SCOPED_TRACE(type);
        Player p(OneFrame(type == 7, 300, 2, {flic::Chunk(type, data)}), 300, 2);
        EXPECT_EQ(p.Draw(), 0);
        Bytes want(600, 0xEE);
        want[size_t(at)] = 7;
        want[size_t(at) + 1] = 8;
        EXPECT_EQ(p.canvas.Snapshot(), want);
    }
}
