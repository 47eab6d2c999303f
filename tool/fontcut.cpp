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
//      damaged, with a glyph wider or higher than max_side, with glyphs
//      that would make a block of more than max_block_bytes, or without
//      the Unicode table that --map unicode asks for
//   4  the block cannot be written
#include "font_block.h"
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
#include <zlib.h>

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

// The largest source, also after decompression, and the largest glyph
// width and height (those RAS_font_check accepts).
constexpr size_t max_source_bytes = size_t(64) << 20;
constexpr int64_t max_side = RAS_FONT_MAX_SIDE;
// The largest block written, and so the most glyph pixels kept while a
// source is read.
constexpr uint64_t max_block_bytes = uint64_t(256) << 20;
// The longest BDF line.
constexpr size_t max_line = 65536;

enum class MAP { DEFAULT, UNICODE, GLYPH };

struct OPTIONS {
    uint8_t foreground = 1;
    uint8_t background = 0;
    MAP map = MAP::DEFAULT;
    const char *source = nullptr;
    const char *block = nullptr;
    bool help = false;
    bool version = false;
};

// One glyph of the source: width x height bits, 1 for set, row by row.
struct SOURCE_GLYPH {
    int32_t width;
    std::vector<uint8_t> bits;
};

// What the block is made from.
struct SOURCE_FONT {
    std::string kind; // "PSF 1", "PSF 2" or "BDF"
    int32_t height = 0;
    int32_t blank_width = 0; // of the glyph of codes without one
    std::vector<SOURCE_GLYPH> glyphs;
    std::array<int32_t, 256> glyph_of; // index into glyphs, or -1
    uint64_t pixels = 0;               // in all glyphs
    std::string note;                  // said on standard error, when not empty
};

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Stores g as the glyph of code, within the budget of max_block_bytes.
// Result: empty, or why it does not fit.
std::string AddGlyph(SOURCE_FONT &font, size_t code, SOURCE_GLYPH g) {
    font.pixels += GLYPH_PIXELS + g.bits.size();
    if (font.pixels + RAS_FONT_HEADER > max_block_bytes) {
        return "the glyphs take more than the 256 MiB that a block may hold";
    }
    font.glyph_of[code] = int32_t(font.glyphs.size());
    font.glyphs.push_back(std::move(g));
    return "";
}

// A whole number from text: optional sign and decimal digits, within
// [low, high]. False when it is not one.
bool WholeNumber(std::string_view text, int64_t low, int64_t high, int64_t &value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        i++;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v = v * 10 + (text[i] - '0');
        if (v > (int64_t(1) << 40)) {
            return false;
        }
    }
    value = negative ? -v : v;
    return value >= low && value <= high;
}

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
                o.map = MAP::UNICODE;
            } else if (value == "glyph") {
                o.map = MAP::GLYPH;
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
    switch (ReadWholeFile(name, max_source_bytes, data, err)) {
    case WHOLE_FILE::OK:
        return EXIT_OK;
    case WHOLE_FILE::CANNOT_OPEN:
        std::fprintf(stderr, "FONTCUT: cannot open %s: %s\n", name, std::strerror(err));
        break;
    case WHOLE_FILE::TOO_LONG:
        std::fprintf(stderr, "FONTCUT: %s is 64 MiB or longer, too long for a font\n", name);
        break;
    case WHOLE_FILE::CANNOT_READ:
        std::fprintf(stderr, "FONTCUT: cannot read %s: %s\n", name, std::strerror(err));
        break;
    }
    return EXIT_UNREADABLE;
}

bool StartsWith(const std::vector<uint8_t> &data, std::string_view magic) {
    return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

// Decompresses gzip data (one member or several one after the other) into
// out, at most max_source_bytes. Result: empty, or what is wrong.
std::string Gunzip(const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        return "zlib cannot start decompressing";
    }
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = uInt(in.size());
    std::vector<uint8_t> chunk(65536);
    std::string error;
    for (;;) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        if (out.size() >= max_source_bytes) {
            error = "decompresses to 64 MiB or more, too long for a font";
            break;
        }
        if (r == Z_STREAM_END) {
            // Another member may follow; anything else after the data is
            // not looked at.
            if (z.avail_in >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B) {
                inflateReset(&z);
                continue;
            }
            break;
        }
        if (r == Z_BUF_ERROR || (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            error = "the gzip data ends early (the file is cut short)";
            break;
        }
        if (r != Z_OK) {
            error =
                std::string("the gzip data is damaged (") + (z.msg ? z.msg : "zlib error") + ")";
            break;
        }
    }
    inflateEnd(&z);
    return error;
}

// Where a fault of a binary source lies, for its message.
struct WHERE {
    bool decompressed; // offsets count in the decompressed data
    std::string At(uint64_t offset) const {
        return "offset " + std::to_string(offset) +
               (decompressed ? " of the decompressed data" : "");
    }
};

// A console font's bitmap: count glyphs of width x height bits, each row
// (width + 7) / 8 bytes with the leftmost pixel in bit 7 of its first byte.
struct PSF_BITMAP {
    const uint8_t *glyphs;
    int64_t count;
    int32_t width, height;
    int64_t glyph_bytes;
};

SOURCE_GLYPH GlyphBits(const PSF_BITMAP &b, int64_t g) {
    SOURCE_GLYPH out{b.width, std::vector<uint8_t>(size_t(b.width) * size_t(b.height))};
    const uint8_t *p = b.glyphs + g * b.glyph_bytes;
    const int64_t row_bytes = (int64_t(b.width) + 7) / 8;
    for (int32_t y = 0; y < b.height; y++) {
        for (int32_t x = 0; x < b.width; x++) {
            out.bits[size_t(y) * size_t(b.width) + size_t(x)] =
                (p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return out;
}

// What a console font's Unicode table gives the characters U+0000 to
// U+00FF: the first glyph whose entry names the character alone (not in a
// sequence), or -1. Only these are kept, so that a font of millions of
// glyphs takes no more memory than its file.
using LATIN1_GLYPHS = std::array<int64_t, 256>;

void NoteCharacter(LATIN1_GLYPHS &table, uint32_t c, int64_t g) {
    if (c < 256 && table[c] < 0) {
        table[c] = g;
    }
}

// Reads the PSF 1 Unicode table at data[at..): per glyph 16-bit characters
// up to FFFF, FFFE starting the glyph's sequences. Result: empty, or what
// is wrong.
std::string Psf1Table(const std::vector<uint8_t> &data, size_t at, int64_t count, WHERE where,
                      LATIN1_GLYPHS &table) {
    table.fill(-1);
    for (int64_t g = 0; g < count; g++) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) {
                return where.At(at) + ": the Unicode table ends inside the entry of glyph " +
                       std::to_string(g) + " of " + std::to_string(count);
            }
            const uint16_t v = GetLE16(data.data() + at);
            at += 2;
            if (v == 0xFFFF) {
                break;
            }
            if (v == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                NoteCharacter(table, v, g);
            }
        }
    }
    return "";
}

// Reads the PSF 2 Unicode table at data[at..): per glyph UTF-8 characters
// up to the byte FF, FE starting the glyph's sequences. Result: empty, or
// what is wrong.
std::string Psf2Table(const std::vector<uint8_t> &data, size_t at, int64_t count, WHERE where,
                      LATIN1_GLYPHS &table) {
    table.fill(-1);
    for (int64_t g = 0; g < count; g++) {
        bool in_sequence = false;
        for (;;) {
            if (at >= data.size()) {
                return where.At(at) + ": the Unicode table ends inside the entry of glyph " +
                       std::to_string(g) + " of " + std::to_string(count);
            }
            const uint8_t lead = data[at];
            if (lead == 0xFF) {
                at++;
                break;
            }
            if (lead == 0xFE) {
                in_sequence = true;
                at++;
                continue;
            }
            // One UTF-8 character: its lead byte tells the length.
            int n;
            uint32_t c;
            if (lead < 0x80) {
                n = 1, c = lead;
            } else if ((lead & 0xE0) == 0xC0) {
                n = 2, c = lead & 0x1F;
            } else if ((lead & 0xF0) == 0xE0) {
                n = 3, c = lead & 0x0F;
            } else if ((lead & 0xF8) == 0xF0) {
                n = 4, c = lead & 0x07;
            } else {
                return where.At(at) + ": byte " + Hex(lead) +
                       " cannot start a UTF-8 character in the Unicode table entry of glyph " +
                       std::to_string(g);
            }
            if (at + size_t(n) > data.size()) {
                return where.At(at) +
                       ": the Unicode table ends inside a UTF-8 character of "
                       "glyph " +
                       std::to_string(g);
            }
            for (int k = 1; k < n; k++) {
                const uint8_t b = data[at + size_t(k)];
                if ((b & 0xC0) != 0x80) {
                    return where.At(at + size_t(k)) +
                           ": a UTF-8 character of the Unicode table entry of glyph " +
                           std::to_string(g) + " is broken off";
                }
                c = (c << 6) | (b & 0x3F);
            }
            at += size_t(n);
            if (!in_sequence) {
                NoteCharacter(table, c, g);
            }
        }
    }
    return "";
}

// Fills the font's codes from a console font's bitmap, through its Unicode
// table when it has one and the mapping asks for it.
std::string PlaceConsoleGlyphs(const PSF_BITMAP &bitmap, const LATIN1_GLYPHS *table, MAP map,
                               SOURCE_FONT &font) {
    if (map == MAP::UNICODE && !table) {
        return "the font has no Unicode table, which --map unicode needs";
    }
    LATIN1_GLYPHS source_glyph;
    if (table && map != MAP::GLYPH) {
        source_glyph = *table;
    } else {
        for (int64_t c = 0; c < 256; c++) {
            source_glyph[size_t(c)] = c < bitmap.count ? c : -1;
        }
    }
    font.height = bitmap.height;
    font.blank_width = bitmap.width;
    font.glyph_of.fill(-1);
    for (size_t c = 0; c < 256; c++) {
        const int64_t g = source_glyph[c];
        if (g < 0) {
            continue;
        }
        // Each source glyph is stored once, however many codes name it.
        const size_t first =
            size_t(std::find(source_glyph.begin(), source_glyph.end(), g) - source_glyph.begin());
        if (first < c) {
            font.glyph_of[c] = font.glyph_of[first];
        } else if (std::string e = AddGlyph(font, c, GlyphBits(bitmap, g)); !e.empty()) {
            return e;
        }
    }
    return "";
}

// PSF 1: 36 04, a mode byte (bit 0: 512 glyphs instead of 256; bit 1 or 2:
// a Unicode table follows the glyphs), the glyph height; glyphs 8 pixels
// wide, one byte a row.
std::string ReadPsf1(const std::vector<uint8_t> &data, WHERE where, MAP map, SOURCE_FONT &font) {
    font.kind = "PSF 1";
    if (data.size() < 4) {
        return where.At(0) + ": " + std::to_string(data.size()) +
               " bytes, too short for the 4-byte PSF 1 header";
    }
    const uint8_t mode = data[2];
    if (mode > 7) {
        return where.At(2) + ": mode " + Hex(mode) +
               " has bits that PSF 1 does not define (0 to 7)";
    }
    const int32_t height = data[3];
    if (height == 0) {
        return where.At(3) + ": the glyph height is 0";
    }
    const int64_t count = (mode & 1) ? 512 : 256;
    const int64_t bytes = count * height;
    if (4 + bytes > int64_t(data.size())) {
        return where.At(4) + ": " + std::to_string(count) + " glyphs of " + std::to_string(height) +
               " bytes need " + std::to_string(bytes) + " bytes, the file has " +
               std::to_string(data.size() - 4) + " after the header";
    }
    const PSF_BITMAP bitmap{data.data() + 4, count, 8, height, height};
    LATIN1_GLYPHS table;
    const bool has_table = (mode & 6) != 0;
    if (has_table) {
        if (std::string e = Psf1Table(data, size_t(4 + bytes), count, where, table); !e.empty()) {
            return e;
        }
    }
    return PlaceConsoleGlyphs(bitmap, has_table ? &table : nullptr, map, font);
}

// PSF 2: a 32-byte header of eight 32-bit fields (magic, version 0, header
// size, flags with bit 0 for a Unicode table, glyph count, bytes per glyph,
// height, width), the glyphs from the header size on, then the table.
std::string ReadPsf2(const std::vector<uint8_t> &data, WHERE where, MAP map, SOURCE_FONT &font) {
    font.kind = "PSF 2";
    if (data.size() < 32) {
        return where.At(0) + ": " + std::to_string(data.size()) +
               " bytes, too short for the 32-byte PSF 2 header";
    }
    const uint8_t *h = data.data();
    const uint32_t version = GetLE32(h + 4), header_size = GetLE32(h + 8), flags = GetLE32(h + 12);
    const uint32_t count = GetLE32(h + 16), glyph_bytes = GetLE32(h + 20);
    const uint32_t height = GetLE32(h + 24), width = GetLE32(h + 28);
    if (version != 0) {
        return where.At(4) + ": version " + std::to_string(version) + ", only 0 is known";
    }
    if (header_size < 32 || header_size > data.size()) {
        return where.At(8) + ": header size " + std::to_string(header_size) +
               (header_size < 32 ? " is below the header's 32 bytes"
                                 : " reaches past the end of the file");
    }
    if (count == 0) {
        return where.At(16) + ": the font has no glyphs";
    }
    if (height == 0 || height > max_side) {
        return where.At(24) + ": glyph height " + std::to_string(height) + " is not 1 to " +
               std::to_string(max_side);
    }
    if (width == 0 || width > max_side) {
        return where.At(28) + ": glyph width " + std::to_string(width) + " is not 1 to " +
               std::to_string(max_side);
    }
    const int64_t need = int64_t(height) * ((int64_t(width) + 7) / 8);
    if (glyph_bytes != need) {
        return where.At(20) + ": " + std::to_string(glyph_bytes) + " bytes per glyph, but " +
               std::to_string(width) + " x " + std::to_string(height) + " pixels take " +
               std::to_string(need);
    }
    const int64_t bytes = int64_t(count) * glyph_bytes;
    if (header_size + bytes > int64_t(data.size())) {
        return where.At(header_size) + ": " + std::to_string(count) + " glyphs of " +
               std::to_string(glyph_bytes) + " bytes need " + std::to_string(bytes) +
               " bytes, the file has " + std::to_string(data.size() - header_size) +
               " after the header";
    }
    const PSF_BITMAP bitmap{data.data() + header_size, count, int32_t(width), int32_t(height),
                            glyph_bytes};
    LATIN1_GLYPHS table;
    const bool has_table = (flags & 1) != 0;
    if (has_table) {
        if (std::string e = Psf2Table(data, size_t(header_size + bytes), count, where, table);
            !e.empty()) {
            return e;
        }
    }
    return PlaceConsoleGlyphs(bitmap, has_table ? &table : nullptr, map, font);
}

// BDF ------------------------------------------------------------------------

// The words of one line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            i++;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            i++;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Reads a BDF file line by line; each fault names its line.
class BdfReader {
  public:
    BdfReader(const std::vector<uint8_t> &data, bool decompressed)
        : text_(reinterpret_cast<const char *>(data.data()), data.size()),
          decompressed_(decompressed) {}

    // The next line without its end; false at the end of the file or with
    // a line longer than max_line (then error() says so).
    bool Next(std::string_view &line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line_++;
        if (end - pos_ > max_line) {
            error_ = At() + "a line longer than " + std::to_string(max_line) + " characters";
            return false;
        }
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos_ = end + 1;
        return true;
    }

    // "line N: " of the line read last.
    std::string At() const {
        return "line " + std::to_string(line_) +
               (decompressed_ ? " of the decompressed data" : "") + ": ";
    }
    size_t line() const { return line_; }
    const std::string &error() const { return error_; }

  private:
    std::string_view text_;
    bool decompressed_;
    size_t pos_ = 0;
    size_t line_ = 0;
    std::string error_;
};

// Reads the numbers after a keyword: exactly want of them (at least want
// when extra ones may follow), each within [low, high]. Result: empty, or
// what is wrong, for the line read last.
std::string Numbers(const BdfReader &r, const std::vector<std::string_view> &words, size_t want,
                    bool extra_allowed, int64_t low, int64_t high, int64_t *out) {
    const std::string keyword(words[0]);
    if (words.size() - 1 < want || (!extra_allowed && words.size() - 1 > want)) {
        return r.At() + keyword + " needs " + std::to_string(want) +
               (want == 1 ? " number" : " numbers");
    }
    for (size_t i = 0; i < want; i++) {
        if (!WholeNumber(words[i + 1], low, high, out[i])) {
            return r.At() + keyword + ": '" + std::string(words[i + 1]) +
                   "' is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        }
    }
    return "";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The cell of every glyph: its height and where the baseline lies in it.
struct BDF_CELL {
    int64_t height;
    int64_t ascent; // rows above the baseline
};

// One glyph between STARTCHAR and ENDCHAR, the STARTCHAR line read last.
// The glyph is placed into font when its ENCODING names a code that has
// none yet. Result: empty, or what is wrong.
std::string ReadBdfGlyph(BdfReader &r, const BDF_CELL &cell, int64_t font_dwidth,
                         SOURCE_FONT &font) {
    const size_t start_line = r.line();
    int64_t encoding = -1, dwidth = font_dwidth;
    int64_t bbx[4] = {0, 0, 0, 0};
    bool has_encoding = false, has_bbx = false;
    std::vector<std::string_view> rows;
    std::string_view line;
    while (r.Next(line)) {
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) {
            continue;
        }
        const std::string_view key = words[0];
        std::string e;
        if (key == "ENCODING") {
            e = Numbers(r, words, 1, true, -1, INT32_MAX, &encoding);
            has_encoding = true;
        } else if (key == "DWIDTH") {
            int64_t d[2];
            e = Numbers(r, words, 2, false, -max_side, max_side, d);
            if (e.empty() && d[0] < 0) {
                e = r.At() + "DWIDTH " + std::to_string(d[0]) + " is below 0";
            }
            if (e.empty()) {
                dwidth = d[0];
            }
        } else if (key == "BBX") {
            // The rows already read were checked against the earlier BBX
            // width; a wider one would read past them.
            if (!rows.empty()) {
                return r.At() + "BBX after the glyph's BITMAP";
            }
            e = Numbers(r, words, 4, false, -max_side, max_side, bbx);
            if (e.empty() && (bbx[0] < 0 || bbx[1] < 0)) {
                e = r.At() + "BBX size " + std::to_string(bbx[0]) + " x " + std::to_string(bbx[1]) +
                    " is below 0";
            }
            has_bbx = true;
        } else if (key == "BITMAP") {
            if (!has_bbx) {
                return r.At() + "BITMAP before the glyph's BBX";
            }
            const size_t digits = 2 * ((size_t(bbx[0]) + 7) / 8);
            for (int64_t y = 0; y < bbx[1]; y++) {
                if (!r.Next(line)) {
                    break;
                }
                while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                    line.remove_suffix(1);
                }
                if (line == "ENDCHAR") {
                    return r.At() + "ENDCHAR after " + std::to_string(y) +
                           " bitmap rows, the BBX "
                           "height is " +
                           std::to_string(bbx[1]);
                }
                if (line.size() < digits) {
                    return r.At() + "bitmap row " + std::to_string(y + 1) + " of " +
                           std::to_string(bbx[1]) + " has " + std::to_string(line.size()) +
                           " hex digits, the BBX width " + std::to_string(bbx[0]) + " needs " +
                           std::to_string(digits);
                }
                for (const char c : line) {
                    if (HexDigit(c) < 0) {
                        return r.At() + "bitmap row " + std::to_string(y + 1) + ": '" + c +
                               "' is not a hex digit";
                    }
                }
                rows.push_back(line);
            }
            if (int64_t(rows.size()) < bbx[1]) {
                break; // the file ended inside the bitmap
            }
        } else if (key == "ENDCHAR") {
            if (!has_encoding) {
                return r.At() + "the glyph that starts on line " + std::to_string(start_line) +
                       " has no ENCODING";
            }
            if (dwidth < 0) {
                return r.At() + "the glyph that starts on line " + std::to_string(start_line) +
                       " has no DWIDTH";
            }
            if (encoding < 0 || encoding > 255 || font.glyph_of[size_t(encoding)] >= 0) {
                return "";
            }
            // Bitmap bit (x, y) lands at cell column bbx x offset + x and at
            // cell row ascent - (bbx y offset + bbx height) + y.
            SOURCE_GLYPH g{int32_t(dwidth), std::vector<uint8_t>(size_t(dwidth * cell.height))};
            const int64_t top = cell.ascent - (bbx[3] + bbx[1]);
            for (int64_t y = 0; y < int64_t(rows.size()); y++) {
                const int64_t cy = top + y;
                for (int64_t x = 0; x < bbx[0] && cy >= 0 && cy < cell.height; x++) {
                    const int64_t cx = bbx[2] + x;
                    const int bit = (HexDigit(rows[size_t(y)][size_t(x / 4)]) >> (3 - x % 4)) & 1;
                    if (cx >= 0 && cx < dwidth && bit) {
                        g.bits[size_t(cy * dwidth + cx)] = 1;
                    }
                }
            }
            if (std::string e = AddGlyph(font, size_t(encoding), std::move(g)); !e.empty()) {
                return r.At() + e;
            }
            return "";
        } else if (key == "STARTCHAR" || key == "ENDFONT") {
            return r.At() + std::string(key) + " inside the glyph that starts on line " +
                   std::to_string(start_line) + " (no ENDCHAR)";
        }
        if (!e.empty()) {
            return e;
        }
    }
    if (!r.error().empty()) {
        return r.error();
    }
    return r.At() + "the file ends inside the glyph that starts on line " +
           std::to_string(start_line);
}

// A BDF font: STARTFONT, the font's FONTBOUNDINGBOX and properties, the
// glyphs from STARTCHAR to ENDCHAR, ENDFONT.
std::string ReadBdf(const std::vector<uint8_t> &data, bool decompressed, SOURCE_FONT &font) {
    font.kind = "BDF";
    font.glyph_of.fill(-1);
    BdfReader r(data, decompressed);
    std::string_view line;
    int64_t box[4];
    bool has_box = false, in_properties = false, has_cell = false;
    int64_t ascent = 0, descent = 0, font_dwidth = -1;
    bool has_ascent = false, has_descent = false;
    BDF_CELL cell{};
    bool first = true;
    while (r.Next(line)) {
        const std::vector<std::string_view> words = Words(line);
        if (first) {
            if (words.empty() || words[0] != "STARTFONT") {
                return r.At() + "a BDF font starts with STARTFONT";
            }
            first = false;
            continue;
        }
        if (words.empty()) {
            continue;
        }
        const std::string_view key = words[0];
        std::string e;
        if (in_properties) {
            if (key == "ENDPROPERTIES") {
                in_properties = false;
            } else if (key == "FONT_ASCENT") {
                e = Numbers(r, words, 1, false, -max_side, max_side, &ascent);
                has_ascent = true;
            } else if (key == "FONT_DESCENT") {
                e = Numbers(r, words, 1, false, -max_side, max_side, &descent);
                has_descent = true;
            }
        } else if (key == "STARTPROPERTIES") {
            in_properties = true;
        } else if (key == "FONTBOUNDINGBOX") {
            e = Numbers(r, words, 4, false, -max_side, max_side, box);
            if (e.empty() && (box[0] < 0 || box[1] < 0)) {
                e = r.At() + "FONTBOUNDINGBOX size " + std::to_string(box[0]) + " x " +
                    std::to_string(box[1]) + " is below 0";
            }
            has_box = true;
        } else if (key == "DWIDTH") {
            int64_t d[2];
            e = Numbers(r, words, 2, false, 0, max_side, d);
            if (e.empty()) {
                font_dwidth = d[0];
            }
        } else if (key == "STARTCHAR") {
            if (!has_box) {
                return r.At() + "STARTCHAR before the font's FONTBOUNDINGBOX";
            }
            if (!has_cell) {
                const bool from_properties = has_ascent && has_descent;
                cell.height = from_properties ? ascent + descent : box[1];
                cell.ascent = from_properties ? ascent : box[1] + box[3];
                if (cell.height < 1 || cell.height > max_side) {
                    return r.At() + "the glyph height " + std::to_string(cell.height) +
                           (from_properties ? " (FONT_ASCENT + FONT_DESCENT)"
                                            : " (FONTBOUNDINGBOX)") +
                           " is not 1 to " + std::to_string(max_side);
                }
                has_cell = true;
            }
            e = ReadBdfGlyph(r, cell, font_dwidth, font);
        } else if (key == "ENDFONT") {
            if (!has_box) {
                return r.At() + "ENDFONT before the font's FONTBOUNDINGBOX";
            }
            if (!has_cell) {
                cell.height = has_ascent && has_descent ? ascent + descent : box[1];
                if (cell.height < 1 || cell.height > max_side) {
                    return r.At() + "the glyph height " + std::to_string(cell.height) +
                           " is not 1 to " + std::to_string(max_side);
                }
            }
            font.height = int32_t(cell.height);
            font.blank_width = int32_t(box[0]);
            return "";
        }
        if (!e.empty()) {
            return e;
        }
    }
    if (!r.error().empty()) {
        return r.error();
    }
    return r.At() + "the file ends before ENDFONT";
}

// The block -----------------------------------------------------------------

// The font block of the source's glyphs, with the codes that have none
// sharing one blank glyph. Result: empty, or why no block can be made.
std::string MakeBlock(const SOURCE_FONT &font, uint8_t foreground, uint8_t background,
                      std::vector<uint8_t> &block, int32_t &glyphs) {
    std::vector<const SOURCE_GLYPH *> records;
    for (const SOURCE_GLYPH &g : font.glyphs) {
        records.push_back(&g);
    }
    const SOURCE_GLYPH blank{font.blank_width,
                             std::vector<uint8_t>(size_t(font.blank_width) * size_t(font.height))};
    for (const int32_t g : font.glyph_of) {
        if (g < 0) {
            records.push_back(&blank);
            break;
        }
    }
    uint64_t size = RAS_FONT_HEADER;
    int32_t widest = 0;
    for (const SOURCE_GLYPH *g : records) {
        size += GLYPH_PIXELS + g->bits.size();
        widest = std::max(widest, g->width);
    }
    if (size > max_block_bytes) {
        return "the block would be " + std::to_string(size) + " bytes, more than 256 MiB";
    }
    block.assign(size_t(size), 0);
    uint8_t *b = block.data();
    std::memcpy(b + FONT_MAGIC, FONT_MAGIC_TEXT, 4);
    PutLE32(b + FONT_WIDEST, uint32_t(widest));
    PutLE32(b + FONT_HEIGHT, uint32_t(font.height));
    PutLE32(b + FONT_GLYPHS, uint32_t(records.size()));
    std::vector<uint32_t> offset(records.size());
    uint32_t at = RAS_FONT_HEADER;
    for (size_t i = 0; i < records.size(); i++) {
        offset[i] = at;
        PutLE32(b + at, uint32_t(records[i]->width));
        for (size_t k = 0; k < records[i]->bits.size(); k++) {
            b[at + GLYPH_PIXELS + k] = records[i]->bits[k] ? foreground : background;
        }
        at += uint32_t(GLYPH_PIXELS + records[i]->bits.size());
    }
    const uint32_t blank_offset = offset.back();
    for (size_t c = 0; c < 256; c++) {
        const int32_t g = font.glyph_of[c];
        PutLE32(b + FONT_OFFSETS + 4 * c, g < 0 ? blank_offset : offset[size_t(g)]);
    }
    glyphs = int32_t(records.size());
    return "";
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

// Tells the source's kind and reads it. Result: an exit code, the fault
// told on standard error.
int ReadFont(const char *name, const std::vector<uint8_t> &file, MAP map, SOURCE_FONT &font) {
    const std::vector<uint8_t> *data = &file;
    std::vector<uint8_t> unpacked;
    WHERE where{false};
    if (StartsWith(file, "\x1F\x8B")) {
        if (const std::string e = Gunzip(file, unpacked); !e.empty()) {
            std::fprintf(stderr, "FONTCUT: %s: %s\n", name, e.c_str());
            return EXIT_NOT_A_FONT;
        }
        data = &unpacked;
        where.decompressed = true;
    }
    std::string e;
    if (StartsWith(*data, "\x36\x04")) {
        e = ReadPsf1(*data, where, map, font);
    } else if (StartsWith(*data, "\x72\xB5\x4A\x86")) {
        e = ReadPsf2(*data, where, map, font);
    } else if (StartsWith(*data, "STARTFONT")) {
        if (map != MAP::DEFAULT) {
            font.note = "--map applies to console fonts only; BDF glyphs take the code of their "
                        "ENCODING";
        }
        e = ReadBdf(*data, where.decompressed, font);
    } else {
        std::fprintf(stderr,
                     "FONTCUT: %s%s is not a PSF 1, PSF 2 or BDF font (it starts with neither "
                     "36 04, 72 B5 4A 86 nor \"STARTFONT\")\n",
                     name, where.decompressed ? " decompressed" : "");
        return EXIT_NOT_A_FONT;
    }
    if (!e.empty()) {
        // A console font's faults start with their offset, a BDF font's
        // with their line.
        std::fprintf(stderr, "FONTCUT: %s: %s\n", name, e.c_str());
        return EXIT_NOT_A_FONT;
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
    if (const int r = ReadFont(o.source, file, o.map, font); r != EXIT_OK) {
        return r;
    }
    if (!font.note.empty()) {
        std::fprintf(stderr, "FONTCUT: note: %s\n", font.note.c_str());
    }
    std::vector<uint8_t> block;
    int32_t glyphs = 0;
    if (const std::string e = MakeBlock(font, o.foreground, o.background, block, glyphs);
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
