// FONTCUT's readers held to a small budget: each limit of FONT_LIMITS at
// its boundary, which the program's own budget puts out of reach of its
// tests (64 MiB of source, 256 MiB of block).
#include "byte_order.h"
#include "font_make.h"
#include "font_read.h"
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t MiB = size_t(1) << 20;

// A PSF 2 font of count blank glyphs of side x side pixels, no Unicode table.
Bytes Psf2(uint32_t count, uint32_t side) {
    const uint32_t glyph_bytes = side * ((side + 7) / 8);
    Bytes f(32 + size_t(count) * glyph_bytes);
    const uint32_t header[8] = {0x864AB572, 0, 32, 0, count, glyph_bytes, side, side};
    for (size_t i = 0; i < 8; i++) {
        PutLE32(f.data() + 4 * i, header[i]);
    }
    return f;
}

TEST(FontRead, GlyphsAndBlockKeepToTheBlockBudget) {
    // Glyphs of 512 x 512 take 262,148 bytes each: 7 fit into 2 MiB with the
    // header, an 8th does not, nor does the blank glyph of the codes beyond 7.
    const FONT_LIMITS limits{MiB, 2 * MiB, 4096};
    const struct {
        uint32_t glyphs;
        FONT_READ read;
        std::string why; // of the read, else of the block
    } cases[] = {
        {6, FONT_READ::OK, ""},
        {7, FONT_READ::OK, "the block would be 2098224 bytes, more than 2 MiB"},
        {8, FONT_READ::DAMAGED, "the glyphs take more than the 2 MiB that a block may hold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.glyphs);
        SOURCE_FONT font;
        const FONT_READ_RESULT r = ReadFont(Psf2(c.glyphs, 512), FONT_MAP::DEFAULT, limits, font);
        ASSERT_EQ(r.status, c.read) << r.why;
        if (r.status != FONT_READ::OK) {
            EXPECT_EQ(r.why, c.why);
            continue;
        }
        std::vector<uint8_t> block;
        int32_t glyphs = 0;
        EXPECT_EQ(MakeFontBlock(font, 1, 0, limits, block, glyphs), c.why);
        if (c.why.empty()) {
            EXPECT_EQ(block.size(), RAS_FONT_HEADER + (c.glyphs + 1) * size_t(4 + 512 * 512));
            EXPECT_EQ(RAS_font_check(block.data(), int32_t(block.size())), 0);
        }
    }
}

TEST(FontRead, DecompressionStopsAtTheSourceBudget) {
    // A PSF 1 font padded to the size; compressed, it is read when it stays
    // below the budget and refused when it reaches it.
    const FONT_LIMITS limits{MiB, 2 * MiB, 4096};
    TempDir dir;
    for (const size_t size : {MiB - 1, MiB}) {
        SCOPED_TRACE(size);
        Bytes psf(size);
        psf[0] = 0x36, psf[1] = 0x04, psf[2] = 0, psf[3] = 8;
        WriteFile(dir / "f.psf", psf);
        ASSERT_TRUE(Shell("gzip -f '" + (dir / "f.psf") + "'"));
        SOURCE_FONT font;
        const FONT_READ_RESULT r =
            ReadFont(ReadFile(dir / "f.psf.gz"), FONT_MAP::DEFAULT, limits, font);
        EXPECT_TRUE(r.decompressed);
        if (size < limits.source_bytes) {
            EXPECT_EQ(r.status, FONT_READ::OK) << r.why;
        } else {
            EXPECT_EQ(r.status, FONT_READ::DAMAGED);
            EXPECT_EQ(r.why, "decompresses to 1 MiB or more, too long for a font");
        }
    }
}

TEST(FontRead, BdfLinesKeepToTheLineBudget) {
    const FONT_LIMITS limits{MiB, 2 * MiB, 4096};
    for (const size_t length : {4096, 4097}) {
        SCOPED_TRACE(length);
        const std::string text = "STARTFONT 2.1\nCOMMENT " + std::string(length - 8, 'x') + "\n";
        SOURCE_FONT font;
        const FONT_READ_RESULT r =
            ReadFont(Bytes(text.begin(), text.end()), FONT_MAP::DEFAULT, limits, font);
        EXPECT_EQ(r.status, FONT_READ::DAMAGED);
        EXPECT_EQ(r.why, length > limits.line ? "line 2: a line longer than 4096 characters"
                                              : "line 2: the file ends before ENDFONT");
    }
}

} // namespace
