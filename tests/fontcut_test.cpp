// FONTCUT end to end: console fonts (PSF 1 and PSF 2, plain and gzip) and
// BDF fonts converted into font blocks, every glyph compared with the
// source's bitmap, and damaged sources refused with the file and the place
// named.
#include "byte_order.h"
#include "font_block.h"
#include "raster.h"
#include "test_support.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The tests run the built program at this path as a separate process, so they judge it by its exit
// code, its two output streams and the file it writes.
const std::string kFontcut = FONTCUT_PATH;

// The arguments come by value, so putting the program's path in front changes only this copy. A
// cwd is needed just where a test passes bare relative file names.
RunOutput Fontcut(std::vector<std::string> args, const std::string &cwd = "") {
    args.insert(args.begin(), kFontcut);
    return RunCapturingStderr(args, cwd);
}

// A glyph as rows of '#' (set) and '.' (clear).
using Bitmap = std::vector<std::string>;

// This is the expected picture of a code that has no glyph: it still has a width and a height,
// with every pixel background.
Bitmap Blank(int32_t width, int32_t height) {
    return Bitmap(size_t(height), std::string(size_t(width), '.'));
}

// Code's glyph in a checked block, '#' for foreground and '.' for
// background; any other value shows as '?'.
Bitmap BlockGlyph(const Bytes &block, int32_t code, uint8_t fg = 1, uint8_t bg = 0) {
    // Offsets count from the start of the block, and several codes may give the same one, so a
    // glyph must be reached through its code's offset and not by counting glyphs.
    const uint8_t *glyph = block.data() + GlyphOffset(block.data(), code);
    const int32_t width = GlyphWidth(glyph);
    Bitmap rows;
    for (int32_t y = 0; y < FontHeight(block.data()); y++) {
        std::string row;
        for (int32_t x = 0; x < width; x++) {
            // Pixels are one byte each, row after row with no padding, so the row stride is the
            // glyph's own width.
            const uint8_t v = glyph[GLYPH_PIXELS + y * width + x];
            // The foreground is tested first, so fg and bg must differ for a picture to mean
            // anything. A '?' never occurs in an expected bitmap, so a stray pixel value always
            // fails the comparison.
            row += v == fg ? '#' : v == bg ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Glyph g of a console font's bitmap: rows of (width + 7) / 8 bytes, the
// leftmost pixel in bit 7.
Bitmap PsfGlyph(const uint8_t *glyphs, int32_t g, int32_t width, int32_t height) {
    // Rounding up gives each row whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, of which
    // the last 6 bits are padding.
    const int32_t row_bytes = (width + 7) / 8;
    const uint8_t *p = glyphs + size_t(g) * size_t(row_bytes * height);
    Bitmap rows;
    for (int32_t y = 0; y < height; y++) {
        std::string row;
        for (int32_t x = 0; x < width; x++) {
            // For x = 9 this reads byte 1 and shifts by 7 - 1 = 6. Since x stays below the width,
            // the padding bits are never looked at.
            row += (p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Converts source into a block (with extra options), which must pass the
// font check and carry FONTCUT's header fields.
Bytes Convert(const TempDir &dir, const std::string &source,
              const std::vector<std::string> &options = {}) {
    // Options go before the two file names. The output name is fixed, so a second call in the same
    // directory replaces the file, while blocks already returned stay valid because they are
    // copies in memory.
    std::vector<std::string> args = options;
    args.push_back(source);
    args.push_back(dir / "out.fnt");
    const RunOutput r = Fontcut(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Bytes block = ReadFile(dir / "out.fnt");
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing or tiny file
    // is reported here and an empty block returned before any header field is read.
    if (block.size() < size_t(RAS_FONT_HEADER)) {
        ADD_FAILURE() << "no block written";
        return {};
    }
    EXPECT_EQ(RAS_font_check(block.data(), int32_t(block.size())), 0);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "QFN1");
    // Codes that share a glyph have equal offsets, so the size of this set is the number of
    // distinct glyphs, which the header's glyph count must match. The widest glyph is recomputed
    // over all 256 codes in the same pass.
    std::set<uint32_t> offsets;
    int32_t widest = 0;
    for (int32_t c = 0; c < 256; c++) {
        offsets.insert(GlyphOffset(block.data(), c));
        widest = std::max(widest, RAS_character_width(block.data(), c));
    }
    EXPECT_EQ(GetLE32(block.data() + FONT_GLYPHS), offsets.size());
    EXPECT_EQ(int32_t(GetLE32(block.data() + FONT_WIDEST)), widest);
    return block;
}

// Returns the four bytes as a piece that Cat can join, which lets Psf2 list its header fields in
// file order.
Bytes Le32(uint32_t v) {
    Bytes b(4);
    PutLE32(b.data(), v);
    return b;
}

// Takes the characters only, without a terminating zero, so the length is exactly that of the file
// to be written.
Bytes Text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// A PSF 1 font: the header, the glyph bytes, then the table bytes.
Bytes Psf1(uint8_t mode, uint8_t height, const Bytes &glyphs, const std::vector<uint16_t> &table) {
    // Each table entry takes two bytes, low byte first. An empty table adds nothing to the file.
    // Nothing here checks that mode, height, glyphs and table agree, which is what lets the tests
    // build damaged fonts.
    Bytes entries(2 * table.size());
    for (size_t i = 0; i < table.size(); i++) {
        PutLE16(entries.data() + 2 * i, table[i]);
    }
    return Cat({Bytes{0x36, 0x04, mode, height}, glyphs, entries});
}

// A PSF 2 font of count glyphs of width x height with the flags, then the
// glyph bytes and the table bytes.
Bytes Psf2(uint32_t flags, uint32_t count, uint32_t width, uint32_t height, const Bytes &glyphs,
           const Bytes &table) {
    // For 10 x 3 pixels this is 3 * ((10 + 7) / 8) = 6 bytes.
    const uint32_t glyph_bytes = height * ((width + 7) / 8);
    // The fields lie at offsets 4 version, 8 header size, 12 flags, 16 count, 20 bytes per glyph,
    // 24 height and 28 width, so the glyphs start at 32. The damage tests patch these offsets
    // directly, so the order must stay.
    return Cat({Bytes{0x72, 0xB5, 0x4A, 0x86}, Le32(0), Le32(32), Le32(flags), Le32(count),
                Le32(glyph_bytes), Le32(height), Le32(width), glyphs, table});
}

// The tiny PSF 2 font: three glyphs of 10 x 3, whose second row bytes
// carry set padding bits beyond the width; its table gives glyph 0 "A",
// glyph 1 U+00E9 and U+263A and the sequence "B" + U+0301, glyph 2 "A"
// again and "C".
const Bytes kPsf2Glyphs{
    0xFF, 0xC0, 0x80, 0x7F, 0x00, 0x00, // ##########  #........#  ..........
    0x55, 0x40, 0xAA, 0xBF, 0x00, 0x00, // .#.#.#.#.#  #.#.#.#.#.  ..........
    0x01, 0x80, 0x00, 0x00, 0xFF, 0xFF, // .......##.  ..........  ##########
};
// FF ends a glyph's entry and FE starts a sequence, while the characters between are UTF-8: C3 A9
// is U+00E9, E2 98 BA is U+263A and CC 81 is U+0301. The three entries take 2, 10 and 3 bytes.
const Bytes kPsf2Table{0x41, 0xFF, 0xC3, 0xA9, 0xE2, 0x98, 0xBA, 0xFE,
                       0x42, 0xCC, 0x81, 0xFF, 0x41, 0x43, 0xFF};
// Flag 1 announces the table. The file is 32 + 18 + 15 = 65 bytes, with the table at offset 50;
// the offsets in the error messages and the cut positions below depend on this layout. Each call
// returns a fresh copy that a test may damage.
Bytes TinyPsf2() {
    return Psf2(1, 3, 10, 3, kPsf2Glyphs, kPsf2Table);
}

// The tiny BDF font: cell 7 rows high (ascent 5, descent 2); "A" on the
// baseline, "g" with a descender, U+00E9 with pixels left of and beyond
// its width, which are dropped, and two glyphs without a code 0 to 255.
const char kTinyBdf[] = "STARTFONT 2.1\n"
                        "FONT -test-tiny-medium-r-normal--7-70-75-75-c-50-iso10646-1\n"
                        "SIZE 7 75 75\n"
                        "FONTBOUNDINGBOX 6 7 -1 -2\n"
                        "STARTPROPERTIES 2\n"
                        "FONT_ASCENT 5\n"
                        "FONT_DESCENT 2\n"
                        "ENDPROPERTIES\n"
                        "CHARS 5\n"
                        "STARTCHAR A\n"
                        "ENCODING 65\n"
                        "SWIDTH 500 0\n"
                        "DWIDTH 5 0\n"
                        "BBX 5 5 0 0\n"
                        "BITMAP\n"
                        "20\n50\n88\nF8\n88\n"
                        "ENDCHAR\n"
                        "STARTCHAR g\n"
                        "ENCODING 103\n"
                        "DWIDTH 4 0\n"
                        "BBX 3 4 0 -2\n"
                        "BITMAP\n"
                        "60\nA0\n60\nC0\n"
                        "ENDCHAR\n"
                        "STARTCHAR eacute\n"
                        "ENCODING 233\n"
                        "DWIDTH 3 0\n"
                        "BBX 5 2 -1 3\n"
                        "BITMAP\n"
                        "F8\n88\n"
                        "ENDCHAR\n"
                        "STARTCHAR unencoded\n"
                        "ENCODING -1\n"
                        "DWIDTH 2 0\n"
                        "BBX 1 1 0 0\n"
                        "BITMAP\n"
                        "80\n"
                        "ENDCHAR\n"
                        "STARTCHAR beyond\n"
                        "ENCODING 300\n"
                        "DWIDTH 2 0\n"
                        "BBX 1 1 0 0\n"
                        "BITMAP\n"
                        "80\n"
                        "ENDCHAR\n"
                        "ENDFONT\n";

// The expected code-to-glyph map is worked out here from the unpacked font, while the program is
// given the compressed one, so neither its unpacking nor its table reader is used to check itself.
TEST(Fontcut, DebianConsoleFontThroughItsUnicodeTable) {
    // The console font that the default 8 x 8 font is made from, unpacked
    // by gzip and read here on its own: a PSF 1 font of 256 or 512 glyphs
    // with a Unicode table of 16-bit characters per glyph up to FFFF, FFFE
    // starting sequences.
    TempDir dir;
    const std::string source = CONSOLE_FONT_8X8;
    ASSERT_TRUE(Shell("gzip -dc '" + source + "' > '" + (dir / "font.psf") + "'"));
    const Bytes psf = ReadFile(dir / "font.psf");
    // The four header bytes must exist before they are indexed below.
    ASSERT_GE(psf.size(), 4u);
    ASSERT_EQ(psf[0], 0x36);
    ASSERT_NE(psf[2] & 2, 0) << "the font has a Unicode table";
    const int32_t height = psf[3];
    // Bit 0 of the mode selects 512 glyphs instead of 256; bit 1, asserted above, announces the
    // table.
    const int32_t count = psf[2] & 1 ? 512 : 256;
    std::array<int32_t, 256> glyph_of;
    // -1 marks a code that no glyph claims, which must come out blank.
    glyph_of.fill(-1);
    // The table follows the last glyph, one byte per row: 256 glyphs of height 8 would put it at 4
    // + 2048 = 2052.
    size_t at = 4 + size_t(count) * size_t(height);
    for (int32_t g = 0; g < count; g++) {
        // Reset for each glyph. Once FFFE is seen, everything up to the closing FFFF belongs to
        // sequences and maps no code.
        bool sequence = false;
        for (uint16_t v; (v = GetLE16(psf.data() + at)) != 0xFFFF; at += 2) {
            sequence = sequence || v == 0xFFFE;
            // The first glyph that names a character keeps it, later ones are passed over. The v <
            // 256 test has to come before the array is indexed.
            if (!sequence && v < 256 && glyph_of[v] < 0) {
                glyph_of[v] = g;
            }
        }
        // The inner loop stops on the FFFF without passing it, so it is stepped over here to reach
        // the next glyph's entry.
        at += 2;
    }

    const Bytes block = Convert(dir, source);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(RAS_font_height(block.data()), height);
    for (int32_t c = 0; c < 256; c++) {
        const Bitmap want = glyph_of[size_t(c)] < 0
                                ? Blank(8, height)
                                : PsfGlyph(psf.data() + 4, glyph_of[size_t(c)], 8, height);
        EXPECT_EQ(BlockGlyph(block, c), want) << "code " << c;
    }
    EXPECT_TRUE(glyph_of['A'] >= 0 && glyph_of[0xE9] >= 0) << "Latin-1 letters present";
    // The default font of the build is that very block.
    EXPECT_EQ(ReadFile(FONT_8X8_PATH), block);

    // By glyph position instead, with other pixel values.
    const Bytes by_glyph =
        Convert(dir, source, {"--map", "glyph", "--foreground=15", "--background=200"});
    // The table plays no part in this mode: code c takes glyph c, and only the first 256 glyphs
    // can be reached.
    for (int32_t c = 0; c < 256; c++) {
        EXPECT_EQ(BlockGlyph(by_glyph, c, 15, 200), PsfGlyph(psf.data() + 4, c, 8, height))
            << "glyph " << c;
    }
}

TEST(Fontcut, TinyPsf1WithAndWithoutTable) {
    TempDir dir;
    // 512 glyphs of 8 x 4, glyph g row r = g * 3 + r * 50. The table gives
    // glyph 300 "A" and U+00C0, glyph 7 "B" and then the sequence "C" +
    // U+0301, glyph 8 U+263A; the other glyphs nothing.
    Bytes glyphs;
    // Values wrap at 256: glyph 7 has the rows 21, 71, 121, 171 and glyph 300 has 132, 182, 232,
    // 26. As 3 is odd, the first 256 glyphs all differ in row 0, so a wrong glyph there cannot
    // pass for the right one.
    for (int g = 0; g < 512; g++) {
        for (int r = 0; r < 4; r++) {
            glyphs.push_back(uint8_t(g * 3 + r * 50));
        }
    }
    std::vector<uint16_t> table;
    for (int g = 0; g < 512; g++) {
        if (g == 300) {
            table.insert(table.end(), {0x41, 0xC0});
        } else if (g == 7) {
            // The "C" after FFFE is part of a sequence, so code 'C' must stay blank although the
            // letter appears in the table.
            table.insert(table.end(), {0x42, 0xFFFE, 0x43, 0x301});
        } else if (g == 8) {
            // U+263A lies beyond code 255 and so must not give glyph 8 to any code.
            table.push_back(0x263A);
        }
        // Every glyph needs its end mark, even one without characters, because entries are matched
        // to glyphs by counting these marks.
        table.push_back(0xFFFF);
    }
    // Mode 3 is both bits together: 512 glyphs and a table.
    WriteFile(dir / "table.psf", Psf1(3, 4, glyphs, table));
    const Bytes block = Convert(dir, dir / "table.psf");
    for (int32_t c = 0; c < 256; c++) {
        const int32_t g = c == 'A' || c == 0xC0 ? 300 : c == 'B' ? 7 : -1;
        EXPECT_EQ(BlockGlyph(block, c), g < 0 ? Blank(8, 4) : PsfGlyph(glyphs.data(), g, 8, 4))
            << "code " << c;
    }
    // "A" and U+00C0 share one glyph; with the blank one, three in all.
    EXPECT_EQ(GlyphOffset(block.data(), 'A'), GlyphOffset(block.data(), 0xC0));
    EXPECT_EQ(GetLE32(block.data() + FONT_GLYPHS), 3u);

    // Without a table code c is glyph c (of the first 256 only).
    WriteFile(dir / "plain.psf", Psf1(0, 4, Bytes(glyphs.begin(), glyphs.begin() + 1024), {}));
    // This also covers options whose value is a separate argument, where the test above joins it
    // with "=". Height 4 makes 256 glyphs exactly 1024 bytes.
    const Bytes plain =
        Convert(dir, dir / "plain.psf", {"--foreground", "7", "--background", "255"});
    for (int32_t c = 0; c < 256; c++) {
        EXPECT_EQ(BlockGlyph(plain, c, 7, 255), PsfGlyph(glyphs.data(), c, 8, 4)) << "code " << c;
    }
    // Asking for the table by name is an error when there is none, while leaving --map out falls
    // back to glyph positions as just shown.
    const RunOutput r = Fontcut({"--map", "unicode", dir / "plain.psf", dir / "x.fnt"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "FONTCUT: " + (dir / "plain.psf") +
                         ": the font has no Unicode table, which --map unicode needs\n");
}

TEST(Fontcut, TinyPsf2PlainAndCompressed) {
    TempDir dir;
    WriteFile(dir / "tiny.psf", TinyPsf2());
    const Bytes block = Convert(dir, dir / "tiny.psf");
    EXPECT_EQ(RAS_font_height(block.data()), 3);
    // The middle row is 80 7F: bit 7 of the first byte sets x = 0, and the second byte gives 0 for
    // x = 8 and 1 for x = 9. Its six remaining set bits are padding and must not widen the glyph.
    // The table names "A" for glyph 2 too, but glyph 0 came first.
    EXPECT_EQ(BlockGlyph(block, 'A'), (Bitmap{"##########", "#........#", ".........."}));
    EXPECT_EQ(BlockGlyph(block, 0xE9), (Bitmap{".#.#.#.#.#", "#.#.#.#.#.", ".........."}));
    EXPECT_EQ(BlockGlyph(block, 'C'), (Bitmap{".......##.", "..........", "##########"}));
    for (int32_t c = 0; c < 256; c++) {
        // 'B' is among the blank codes, since it occurs only inside a sequence. Blank glyphs take
        // the font's width of 10.
        if (c != 'A' && c != 0xE9 && c != 'C') {
            EXPECT_EQ(BlockGlyph(block, c), Blank(10, 3)) << "code " << c;
        }
    }
    ASSERT_TRUE(Shell("gzip -c '" + (dir / "tiny.psf") + "' > '" + (dir / "tiny.psf.gz") + "'"));
    // The whole block must be the same, so the result may not depend on whether the source was
    // compressed.
    EXPECT_EQ(Convert(dir, dir / "tiny.psf.gz"), block);

    // By glyph position: codes 0 to 2 are the three glyphs.
    const Bytes by_glyph = Convert(dir, dir / "tiny.psf", {"--map=glyph"});
    EXPECT_EQ(BlockGlyph(by_glyph, 0), BlockGlyph(block, 'A'));
    EXPECT_EQ(BlockGlyph(by_glyph, 1), BlockGlyph(block, 0xE9));
    EXPECT_EQ(BlockGlyph(by_glyph, 2), BlockGlyph(block, 'C'));
    // Code 65 is past the last of the three glyphs, so it is blank here although the table would
    // give it one.
    EXPECT_EQ(BlockGlyph(by_glyph, 'A'), Blank(10, 3));
}

TEST(Fontcut, TinyBdfOnItsBaseline) {
    TempDir dir;
    WriteText(dir / "tiny.bdf", kTinyBdf);
    const Bytes block = Convert(dir, dir / "tiny.bdf");
    EXPECT_EQ(RAS_font_height(block.data()), 7);
    // The top row of a glyph is ascent - (y offset + height). For "A" that is 5 - (0 + 5) = 0,
    // which leaves the two descent rows empty; for "g" it is 5 - (-2 + 4) = 3.
    EXPECT_EQ(BlockGlyph(block, 'A'),
              (Bitmap{"..#..", ".#.#.", "#...#", "#####", "#...#", ".....", "....."}));
    EXPECT_EQ(BlockGlyph(block, 'g'),
              (Bitmap{"....", "....", "....", ".##.", "#.#.", ".##.", "##.."}));
    // The box starts at x = -1, so F8 covers x = -1 to 3 and only 0 to 2 remain in a width of 3.
    // In the second row, 88 sets just x = -1 and x = 3, so nothing is left of it.
    EXPECT_EQ(BlockGlyph(block, 0xE9), (Bitmap{"###", "...", "...", "...", "...", "...", "..."}));
    for (int32_t c = 0; c < 256; c++) {
        if (c != 'A' && c != 'g' && c != 0xE9) {
            // Blank glyphs take the 6 x 7 font bounding box as their size. The loop also shows
            // that ENCODING 300 is not wrapped to code 44 and that -1 does not end up at 255.
            EXPECT_EQ(BlockGlyph(block, c), Blank(6, 7)) << "code " << c;
        }
    }
    // Lines ended by CR LF read the same.
    std::string crlf;
    for (const char ch : std::string(kTinyBdf)) {
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    WriteText(dir / "crlf.bdf", crlf);
    EXPECT_EQ(Convert(dir, dir / "crlf.bdf"), block);

    // For BDF the option is harmless, so the program only adds a note to stderr and still
    // succeeds.
    const RunOutput r = Fontcut({"--map", "glyph", dir / "tiny.bdf", dir / "x.fnt"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "FONTCUT: note: --map applies to console fonts only; BDF glyphs take the code "
                     "of their ENCODING\n");
}

// A BDF source with line n (1-based) replaced, or removed when empty.
std::string BdfWithLine(size_t n, const std::string &line) {
    std::string out;
    size_t number = 1, start = 0;
    const std::string text = kTinyBdf;
    while (start < text.size()) {
        // Every line of the text ends in a newline, the last one included, so the search always
        // finds one.
        const size_t end = text.find('\n', start);
        const std::string current = text.substr(start, end - start);
        if (number != n) {
            out += current + "\n";
        } else if (!line.empty()) {
            out += line + "\n";
        }
        start = end + 1;
        number++;
    }
    return out;
}

TEST(Fontcut, DamagedSourcesNameTheFileAndThePlace) {
    TempDir dir;
    const Bytes tiny = TinyPsf2();
    Bytes bad_version = TinyPsf2();
    // Each copy below has one field or byte changed, so the message can only come from that
    // change.
    PutLE32(bad_version.data() + 4, 1);
    Bytes bad_header = TinyPsf2();
    PutLE32(bad_header.data() + 8, 16);
    Bytes no_width = TinyPsf2();
    PutLE32(no_width.data() + 28, 0);
    Bytes bad_bytes = TinyPsf2();
    // Five bytes per glyph contradicts the size: two bytes for each of three rows make 6.
    PutLE32(bad_bytes.data() + 20, 5);
    Bytes bad_utf8 = TinyPsf2();
    // The table starts at 32 + 18 = 50 and glyph 0's entry takes two bytes, which puts C3 at 52.
    // 0x80 is a continuation byte and cannot begin a character.
    bad_utf8[32 + 18 + 2] = 0x80; // the first byte of U+00E9
    Bytes broken_utf8 = TinyPsf2();
    // C3 promises one continuation byte, and 0x41 is not one.
    broken_utf8[32 + 18 + 3] = 0x41; // the second byte of U+00E9
    struct Case {
        const char *what;
        Bytes source;
        std::string message; // after "FONTCUT: <file>: "
    };
    const Case cases[] = {
        {"PSF 1 glyphs cut short", Psf1(0, 4, Bytes(10), {}),
         "offset 4: 256 glyphs of 4 bytes need 1024 bytes, the file has 10 after the header"},
        {"PSF 1 unknown mode", Psf1(8, 4, Bytes(1024), {}),
         "offset 2: mode 0x08 has bits that PSF 1 does not define (0 to 7)"},
        {"PSF 1 height 0", Psf1(0, 0, {}, {}), "offset 3: the glyph height is 0"},
        {"PSF 1 table cut short", Psf1(2, 1, Bytes(256), {0x41, 0xFFFF}),
         "offset 264: the Unicode table ends inside the entry of glyph 1 of 256"},
        {"PSF 1 header cut short", Bytes{0x36, 0x04, 0},
         "offset 0: 3 bytes, too short for the 4-byte PSF 1 header"},
        {"PSF 2 version", bad_version, "offset 4: version 1, only 0 is known"},
        {"PSF 2 header size", bad_header,
         "offset 8: header size 16 is below the header's 32 bytes"},
        {"PSF 2 width 0", no_width, "offset 28: glyph width 0 is not 1 to 4096"},
        {"PSF 2 glyph size", bad_bytes, "offset 20: 5 bytes per glyph, but 10 x 3 pixels take 6"},
        {"PSF 2 glyphs cut short", Bytes(tiny.begin(), tiny.begin() + 40),
         "offset 32: 3 glyphs of 6 bytes need 18 bytes, the file has 8 after the header"},
        {"PSF 2 UTF-8 lead", bad_utf8,
         "offset 52: byte 0x80 cannot start a UTF-8 character in the Unicode table entry of "
         "glyph 1"},
        {"PSF 2 UTF-8 broken", broken_utf8,
         "offset 53: a UTF-8 character of the Unicode table entry of glyph 1 is broken off"},
        {"PSF 2 table cut short", Bytes(tiny.begin(), tiny.end() - 1),
         "offset 64: the Unicode table ends inside the entry of glyph 2 of 3"},
        {"not a font", Text("P6\n1 1\n255\n"),
         "is not a PSF 1, PSF 2 or BDF font (it starts with neither 36 04, 72 B5 4A 86 nor "
         "\"STARTFONT\")"},
        {"BDF without ENDFONT", Text(BdfWithLine(54, "")), "line 53: the file ends before ENDFONT"},
        {"BDF bad number", Text(BdfWithLine(4, "FONTBOUNDINGBOX 6 x -1 -2")),
         "line 4: FONTBOUNDINGBOX: 'x' is not a whole number from -4096 to 4096"},
        {"BDF numbers missing", Text(BdfWithLine(14, "BBX 5 5 0")), "line 14: BBX needs 4 numbers"},
        {"BDF short row", Text(BdfWithLine(16, "2")),
         "line 16: bitmap row 1 of 5 has 1 hex digits, the BBX width 5 needs 2"},
        {"BDF not hex", Text(BdfWithLine(17, "5G")),
         "line 17: bitmap row 2: 'G' is not a hex digit"},
        {"BDF rows missing", Text(BdfWithLine(20, "")),
         "line 20: ENDCHAR after 4 bitmap rows, the BBX height is 5"},
        {"BDF no DWIDTH", Text(BdfWithLine(13, "")),
         "line 20: the glyph that starts on line 10 has no DWIDTH"},
        {"BDF no ENCODING", Text(BdfWithLine(11, "")),
         "line 20: the glyph that starts on line 10 has no ENCODING"},
        {"BDF no ENDCHAR", Text(BdfWithLine(21, "")),
         "line 21: STARTCHAR inside the glyph that starts on line 10 (no ENDCHAR)"},
        {"BDF no bounding box", Text(BdfWithLine(4, "")),
         "line 9: STARTCHAR before the font's FONTBOUNDINGBOX"},
        {"BDF negative width", Text(BdfWithLine(13, "DWIDTH -5 0")),
         "line 13: DWIDTH -5 is below 0"},
        {"BDF huge glyph", Text(BdfWithLine(14, "BBX 5000 5 0 0")),
         "line 14: BBX: '5000' is not a whole number from -4096 to 4096"},
        {"BDF cell height 0", Text(BdfWithLine(6, "FONT_ASCENT -2")),
         "line 10: the glyph height 0 (FONT_ASCENT + FONT_DESCENT) is not 1 to 4096"},
        {"BDF first line", Text(BdfWithLine(1, "COMMENT STARTFONT later")),
         "is not a PSF 1, PSF 2 or BDF font (it starts with neither 36 04, 72 B5 4A 86 nor "
         "\"STARTFONT\")"},
        {"BDF ends in a glyph", Text(std::string(kTinyBdf).substr(0, 200)),
         "line 11: the file ends inside the glyph that starts on line 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "source";
        WriteFile(path, c.source);
        const RunOutput r = Fontcut({path, dir / "out.fnt"});
        EXPECT_EQ(r.exit_code, 3);
        // Messages that begin with "is not" continue the file name as a sentence, so they follow
        // it after a space; the others follow a colon.
        const std::string sep = c.message.compare(0, 7, "is not ") == 0 ? " " : ": ";
        EXPECT_EQ(r.err, "FONTCUT: " + path + sep + c.message + "\n");
        // No case in this directory succeeds, so any block found here was left behind by a refused
        // source.
        EXPECT_FALSE(FileExists(dir / "out.fnt"));
    }
}

TEST(Fontcut, CutShortSourcesAreRefused) {
    // Cuts at and around every part of each tiny source, plain and
    // compressed: each is refused with one line naming the file.
    TempDir dir;
    Bytes psf1_glyphs(256, 0x5A);
    std::vector<uint16_t> table(256, 0xFFFF);
    // The four values go in front of the first FFFF and so become glyph 0's entry: "A", then the
    // sequence "B" "C". Entries lie at 260, 262, 264 and 266, with the end mark at 268.
    table.insert(table.begin(), {0x41, 0xFFFE, 0x42, 0x43});
    const Bytes psf1 = Psf1(6, 1, psf1_glyphs, table);
    const Bytes psf2 = TinyPsf2();
    const Bytes bdf = Text(kTinyBdf);
    WriteFile(dir / "whole.psf", psf2);
    ASSERT_TRUE(Shell("gzip -c '" + (dir / "whole.psf") + "' > '" + (dir / "whole.gz") + "'"));
    const Bytes gz = ReadFile(dir / "whole.gz");
    // The sources are held by reference, so the byte vectors above must outlive this array. In the
    // PSF 2 font 31 is one byte short of the header, 49 one short of the glyphs, and 50 leaves no
    // table. The BDF text is cut by at least two bytes, because losing only the final newline
    // would leave ENDFONT whole. A gzip file ends in 8 bytes of checksum and length, so size - 9
    // also loses compressed data.
    const struct {
        const char *what;
        const Bytes &source;
        std::vector<size_t> cuts;
    } sources[] = {
        {"PSF 1", psf1, {0, 1, 2, 3, 4, 5, 259, 260, 261, 262, 263, 266, 267, psf1.size() - 1}},
        {"PSF 2", psf2, {4, 31, 32, 33, 49, 50, 51, 52, 60, psf2.size() - 1}},
        {"BDF", bdf, {9, 10, 50, 100, 150, 158, 200, 300, 400, 500, bdf.size() - 2}},
        {"gzip", gz, {2, 10, gz.size() / 2, gz.size() - 9, gz.size() - 1}},
    };
    for (const auto &s : sources) {
        for (size_t n : s.cuts) {
            SCOPED_TRACE(std::string(s.what) + " cut to " + std::to_string(n));
            const std::string path = dir / "cut";
            WriteFile(path, Bytes(s.source.begin(), s.source.begin() + long(n)));
            const RunOutput r = Fontcut({path, dir / "out.fnt"});
            EXPECT_EQ(r.exit_code, 3);
            // rfind with position 0 tests for a prefix. The rest of the message differs from cut
            // to cut and is left open, but the next check holds it to one line.
            EXPECT_EQ(r.err.rfind("FONTCUT: " + path, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// The exit codes are 0 for success, help and version, 1 for wrong usage, 2 for a source that
// cannot be opened, 3 for a source that is refused and 4 for a block file that cannot be created.
TEST(Fontcut, CommandLine) {
    TempDir dir;
    WriteFile(dir / "tiny.psf", TinyPsf2());
    const std::string out = dir / "out.fnt";
    RunOutput r = Fontcut({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: FONTCUT ", 0), 0u);
    r = Fontcut({"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "FONTCUT V1.20\n");

    struct Wrong {
        std::vector<std::string> args;
        std::string err; // empty: none
    };
    // A call without arguments prints the usage text with nothing on stderr, yet still exits with
    // 1.
    const Wrong usage[] = {
        {{}, ""},
        {{dir / "tiny.psf"}, "FONTCUT: a source font and a block file must be named\n"},
        {{dir / "tiny.psf", out, out}, "FONTCUT: more than two files named\n"},
        {{"--frobnicate", dir / "tiny.psf", out}, "FONTCUT: unknown option --frobnicate\n"},
        {{"--foreground=256", dir / "tiny.psf", out},
         "FONTCUT: --foreground takes a whole number from 0 to 255, not '256'\n"},
        {{dir / "tiny.psf", out, "--background"}, "FONTCUT: --background needs a value\n"},
        {{"--map", "latin1", dir / "tiny.psf", out},
         "FONTCUT: --map takes unicode or glyph, not 'latin1'\n"},
    };
    for (const Wrong &w : usage) {
        r = Fontcut(w.args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, w.err);
        // Help goes to stdout in every one of these cases, so stderr holds the complaint alone.
        EXPECT_EQ(r.out.rfind("Usage: FONTCUT ", 0), 0u);
    }

    r = Fontcut({dir / "missing.psf", out});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err,
              "FONTCUT: cannot open " + (dir / "missing.psf") + ": No such file or directory\n");
    r = Fontcut({dir / "tiny.psf", dir / "no/such/dir.fnt"});
    EXPECT_EQ(r.exit_code, 4);
    // Only the beginning is compared, since the system's reason for the failure follows the name.
    EXPECT_EQ(r.err.rfind("FONTCUT: cannot create " + (dir / "no/such/dir.fnt") + ": ", 0), 0u);

    // Options anywhere, and "--" before a name that starts with "-".
    WriteFile(dir / "-dash.psf", TinyPsf2());
    // The names are given bare, with the directory as cwd, because a joined path would start with
    // the directory and never with "-".
    r = Fontcut({"--", "-dash.psf", "-dash.fnt"}, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(FileExists(dir / "-dash.fnt"));
    r = Fontcut({dir / "tiny.psf", "--background", "3", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The four glyphs are those of 'A', U+00E9 and 'C' and the shared blank one, which serves the
    // other 256 - 3 = 253 codes.
    EXPECT_EQ(r.out, out +
                         ": PSF 2 font, height 3, widest glyph 10, 4 glyphs for 256 codes (253 of "
                         "them blank), 1176 bytes\n");
    // The blank glyph must be filled with the chosen background: pixels left at 0 would show as
    // '?' here.
    EXPECT_EQ(BlockGlyph(ReadFile(out), 'B', 1, 3), Blank(10, 3));
}

} // namespace
