// Fuzz target for FONTCUT's readers: any byte string as a source font, read
// with each of the three glyph mappings under a small budget. Every read
// must end in one of two ways: a refusal that names the byte offset or line
// of the fault (or, for a fault of the whole file, says which), or a font
// from which a block is made that RAS_font_check accepts and that keeps to
// the budget. AddressSanitizer watches every read of the source, and
// -rss_limit_mb (in fontcut_fuzz.options) that the budget bounds the memory.
#include "font_make.h"
#include "font_read.h"
#include "fuzz_support.h"
#include "raster.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// 1 MiB of decompressed source and 8 MiB of block: every limit of the
// readers can be reached from a short input, as gzip data or a glyph of
// RAS_FONT_MAX_SIDE.
constexpr FONT_LIMITS kLimits{size_t(1) << 20, uint64_t(8) << 20, 4096};

bool StartsWith(const std::string &text, const std::string &start) {
    return text.compare(0, start.size(), start) == 0;
}

// The number that text holds from position at on, and whether it holds one.
bool NumberAt(const std::string &text, size_t at, uint64_t &n) {
    size_t end = at;
    n = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 19) {
        n = n * 10 + uint64_t(text[end] - '0');
        end++;
    }
    return end > at;
}

// Whether a refusal names its place: "offset N" within the data or "line N"
// within its lines, or is one of the faults of the whole source.
bool NamesItsPlace(const FONT_READ_RESULT &r, const uint8_t *data, size_t size) {
    const std::string &why = r.why;
    uint64_t n;
    if (StartsWith(why, "offset ") && NumberAt(why, 7, n)) {
        return r.decompressed || n <= size;
    }
    if (StartsWith(why, "line ") && NumberAt(why, 5, n)) {
        return n >= 1 && (r.decompressed || n <= uint64_t(std::count(data, data + size, '\n')) + 1);
    }
    return why == "the font has no Unicode table, which --map unicode needs" ||
           why == "the glyphs take more than the 8 MiB that a block may hold" ||
           (r.decompressed &&
            (StartsWith(why, "the gzip data ") || StartsWith(why, "decompresses to 1 MiB")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    for (const FONT_MAP map : {FONT_MAP::DEFAULT, FONT_MAP::UNICODE, FONT_MAP::GLYPH}) {
        SOURCE_FONT font;
        const FONT_READ_RESULT r = ReadFont(file, map, kLimits, font);
        if (r.status == FONT_READ::NOT_A_FONT) {
            Require(StartsWith(r.why, "is not a PSF 1, PSF 2 or BDF font"));
            return 0; // the kind does not depend on the mapping
        }
        if (r.status == FONT_READ::DAMAGED) {
            Require(NamesItsPlace(r, data, size));
            continue;
        }
        Require(r.why.empty());
        Require(font.pixels + RAS_FONT_HEADER <= kLimits.block_bytes);
        std::vector<uint8_t> block;
        int32_t glyphs = 0;
        const std::string e = MakeFontBlock(font, 0xC3, 0x3C, kLimits, block, glyphs);
        if (!e.empty()) {
            // Only the one blank glyph can take a block past the budget.
            Require(StartsWith(e, "the block would be "));
            continue;
        }
        Require(block.size() <= kLimits.block_bytes);
        Require(glyphs >= 1 && glyphs <= 256);
        Require(RAS_font_check(block.data(), int32_t(block.size())) == 0);
    }
    return 0;
}
