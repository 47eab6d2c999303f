// fontcut.cpp - FONTCUT: converts a console font (PSF 1 or PSF 2, plain or
// gzip-compressed, as Debian's console-setup ships them) or a BDF font into
// a font block for the raster library's text operations.
//
//     FONTCUT [--foreground N] [--background N] [--map unicode|glyph] source block
//
// The kind of the source is told by its first bytes, never by its name:
// 1F 8B is gzip (decompressed first, then told again), 36 04 PSF 1,
// 72 B5 4A 86 PSF 2, "STARTFONT" BDF. Every source is untrusted: all sizes
// are checked against the data before anything is read, nothing grows
// without a bound, and every fault is named with the file and the byte
// offset (in the decompressed data for a gzip file) or the line.
//
// The block holds one glyph for each byte code 0 to 255, every glyph as
// high as the font, its pixels the --foreground value (default 1) where
// the source's bit is set and the --background value (default 0) where it
// is clear. Header fields that the drawing operations do not read: offset 0
// the four bytes "QFN1", offset 4 the widest glyph's width, offset 12 the
// number of glyphs stored (each stored once, however many codes share it).
//
// Which source glyph a code gets:
//   - console fonts with a Unicode table (by default, or --map unicode):
//     code c gets the first glyph that the table gives the character
//     U+0000 + c, so that text in ISO 8859-1 (Latin-1) shows as written;
//     sequences of several characters are passed over;
//   - console fonts without one, or --map glyph: code c gets glyph c;
//   - BDF fonts: code c gets the first glyph whose ENCODING is c (glyphs
//     of ENCODING -1 and above 255 are passed over). A glyph's width is its
//     DWIDTH (or the font's DWIDTH), its height the font's FONT_ASCENT +
//     FONT_DESCENT when both properties are given, else the FONTBOUNDINGBOX
//     height; its BBX bitmap is placed on the baseline at its offsets, and
//     pixels that fall outside the width or the height are dropped.
// Codes that get no glyph share one glyph of background only, as wide as
// the console font or as the BDF FONTBOUNDINGBOX.
//
// Exit codes:
//   0  the block was written; also --help and --version
//   1  wrong usage
//   2  the source cannot be opened or read, or is 64 MiB or longer
//   3  the source is not a font that can be converted: of another kind,
//      damaged, with a glyph wider or higher than RAS_FONT_MAX_SIDE, with
//      glyphs that would make a block of more than 256 MiB, or without
//      the Unicode table that --map unicode asks for
//   4  the block cannot be written
#include "font_block.h"
#include "font_make.h"
#include "font_read.h"
#include "raster.h"
#include "whole_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,
    EXIT_UNREADABLE = 2,
    EXIT_NOT_A_FONT = 3,
    EXIT_UNWRITABLE = 4,
};

const char banner[] = "FONTCUT V1.20";

const char *const usage_text =
    "Usage: FONTCUT [--foreground N] [--background N] [--map unicode|glyph] source block\n"
    "\n"
    "Converts a console font (PSF 1 or PSF 2, also gzip-compressed) or a BDF\n"
    "font into a font block of one byte per pixel for the raster library.\n"
    "\n"
    "Options:\n"
    "  --foreground N  the value of set pixels, 0 to 255 (default 1)\n"
    "  --background N  the value of clear pixels, 0 to 255 (default 0)\n"
    "  --map unicode   console fonts: code c gets the glyph of the character\n"
    "                  U+0000 + c (Latin-1), from the font's Unicode table; the\n"
    "                  default when the font has one\n"
    "  --map glyph     console fonts: code c gets glyph number c; the default\n"
    "                  for a font without a Unicode table\n"
    "  -h, --help      print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "BDF glyphs take the code of their ENCODING (0 to 255). Codes without a\n"
    "glyph share a blank one.\n"
    "\n"
    "Exit codes: 0 written; 1 usage; 2 source unreadable; 3 not a font that\n"
    "can be converted; 4 block not written.\n";

struct OPTIONS {
    uint8_t foreground = 1;
    uint8_t background = 0;
    FONT_MAP map = FONT_MAP::DEFAULT;
    const char *source = nullptr;
    const char *block = nullptr;
    bool help = false;
    bool version = false;
};

// Parses the command line into o. Result: empty, or what is wrong with it.
std::string ParseArguments(int argc, char **argv, OPTIONS &o) {
    std::vector<const char *> names;
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const std::string_view arg = argv[i];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            names.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        // Options with a value, as "--name value" or "--name=value".
        std::string_view name = arg, value;
        bool has_value = false;
        if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name != "--foreground" && name != "--background" && name != "--map") {
            return "unknown option " + std::string(arg);
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                return std::string(name) + " needs a value";
            }
            value = argv[++i];
        }
        if (name == "--map") {
            if (value == "unicode") {
                o.map = FONT_MAP::UNICODE;
            } else if (value == "glyph") {
                o.map = FONT_MAP::GLYPH;
            } else {
                return "--map takes unicode or glyph, not '" + std::string(value) + "'";
            }
            continue;
        }
        int64_t v;
        if (!WholeNumber(value, 0, 255, v)) {
            return std::string(name) + " takes a whole number from 0 to 255, not '" +
                   std::string(value) + "'";
        }
        (name == "--foreground" ? o.foreground : o.background) = uint8_t(v);
    }
    if (o.help || o.version) {
        return "";
    }
    if (names.size() != 2) {
        return names.size() < 2 ? "a source font and a block file must be named"
                                : "more than two files named";
    }
    o.source = names[0];
    o.block = names[1];
    return "";
}

// Reads the whole file into data. Result: an exit code, the failure told
// on standard error.
int ReadSource(const char *name, std::vector<uint8_t> &data) {
    int err = 0;
    switch (ReadWholeFile(name, FONTCUT_LIMITS.source_bytes, data, err)) {
    case WHOLE_FILE::OK:
        return EXIT_OK;
    case WHOLE_FILE::CANNOT_OPEN:
        std::fprintf(stderr, "FONTCUT: cannot open %s: %s\n", name, std::strerror(err));
        break;
    case WHOLE_FILE::TOO_LONG:
        std::fprintf(stderr, "FONTCUT: %s is %s or longer, too long for a font\n", name,
                     Mebibytes(FONTCUT_LIMITS.source_bytes).c_str());
        break;
    case WHOLE_FILE::CANNOT_READ:
        std::fprintf(stderr, "FONTCUT: cannot read %s: %s\n", name, std::strerror(err));
        break;
    }
    return EXIT_UNREADABLE;
}

// Writes the block; a failure is told on standard error and leaves no file.
int WriteBlock(const char *name, const std::vector<uint8_t> &block) {
    FILE *f = std::fopen(name, "wb");
    if (!f) {
        std::fprintf(stderr, "FONTCUT: cannot create %s: %s\n", name, std::strerror(errno));
        return EXIT_UNWRITABLE;
    }
    const bool written = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    const int err = errno;
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "FONTCUT: cannot write %s: %s\n", name,
                     std::strerror(written ? errno : err));
        std::remove(name);
        return EXIT_UNWRITABLE;
    }
    return EXIT_OK;
}

} // namespace

int main(int argc, char **argv) {
    OPTIONS o;
    if (const std::string wrong = ParseArguments(argc, argv, o); !wrong.empty()) {
        // Called without arguments the usage alone says what is missing.
        if (argc > 1) {
            std::fprintf(stderr, "FONTCUT: %s\n", wrong.c_str());
        }
        std::fputs(usage_text, stdout);
        return EXIT_USAGE;
    }
    if (o.help) {
        std::fputs(usage_text, stdout);
        return EXIT_OK;
    }
    if (o.version) {
        std::printf("%s\n", banner);
        return EXIT_OK;
    }

    std::vector<uint8_t> file;
    if (const int r = ReadSource(o.source, file); r != EXIT_OK) {
        return r;
    }
    SOURCE_FONT font;
    if (const FONT_READ_RESULT r = ReadFont(file, o.map, FONTCUT_LIMITS, font);
        r.status != FONT_READ::OK) {
        if (r.status == FONT_READ::NOT_A_FONT) {
            std::fprintf(stderr, "FONTCUT: %s%s %s\n", o.source,
                         r.decompressed ? " decompressed" : "", r.why.c_str());
        } else {
            std::fprintf(stderr, "FONTCUT: %s: %s\n", o.source, r.why.c_str());
        }
        return EXIT_NOT_A_FONT;
    }
    if (!font.note.empty()) {
        std::fprintf(stderr, "FONTCUT: note: %s\n", font.note.c_str());
    }
    std::vector<uint8_t> block;
    int32_t glyphs = 0;
    if (const std::string e =
            MakeFontBlock(font, o.foreground, o.background, FONTCUT_LIMITS, block, glyphs);
        !e.empty()) {
        std::fprintf(stderr, "FONTCUT: %s: %s\n", o.source, e.c_str());
        return EXIT_NOT_A_FONT;
    }
    // Every block written must pass the library's own check.
    if (RAS_font_check(block.data(), int32_t(block.size())) != 0) {
        std::fprintf(stderr, "FONTCUT: %s: the block made from it fails the font check\n",
                     o.source);
        return EXIT_NOT_A_FONT;
    }
    if (const int r = WriteBlock(o.block, block); r != EXIT_OK) {
        return r;
    }
    int32_t blank_codes = 0;
    for (const int32_t g : font.glyph_of) {
        blank_codes += g < 0;
    }
    std::printf("%s: %s font, height %d, widest glyph %d, %d %s for 256 codes (%d of them "
                "blank), %zu bytes\n",
                o.block, font.kind.c_str(), font.height,
                int32_t(GetLE32(block.data() + FONT_WIDEST)), glyphs,
                glyphs == 1 ? "glyph" : "glyphs", blank_codes, block.size());
    return EXIT_OK;
}
