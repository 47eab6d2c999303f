// font_read.cpp - the readers of console and BDF fonts.
#include "font_read.h"

#include "font_block.h"
#include "raster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

// The largest glyph width and height (those RAS_font_check accepts).
constexpr int64_t max_side = RAS_FONT_MAX_SIDE;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Counts a glyph of the given pixels against the budget before it is made.
// Result: empty, or why it does not fit.
std::string ReserveGlyph(SOURCE_FONT &font, uint64_t pixels, const FONT_LIMITS &limits) {
    font.pixels += GLYPH_PIXELS + pixels;
    if (font.pixels + RAS_FONT_HEADER > limits.block_bytes) {
        return "the glyphs take more than the " + Mebibytes(limits.block_bytes) +
               " that a block may hold";
    }
    return "";
}

// Stores g, counted by ReserveGlyph, as the glyph of code.
void KeepGlyph(SOURCE_FONT &font, size_t code, SOURCE_GLYPH g) {
    font.glyph_of[code] = int32_t(font.glyphs.size());
    font.glyphs.push_back(std::move(g));
}

bool StartsWith(const std::vector<uint8_t> &data, std::string_view magic) {
    return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

// Decompresses gzip data (one member or several one after the other) into
// out, less than limits.source_bytes. Result: empty, or what is wrong.
std::string Gunzip(const std::vector<uint8_t> &in, const FONT_LIMITS &limits,
                   std::vector<uint8_t> &out) {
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
        if (out.size() >= limits.source_bytes) {
            error = "decompresses to " + Mebibytes(limits.source_bytes) +
                    " or more, too long for a font";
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
std::string PlaceConsoleGlyphs(const PSF_BITMAP &bitmap, const LATIN1_GLYPHS *table, FONT_MAP map,
                               const FONT_LIMITS &limits, SOURCE_FONT &font) {
    if (map == FONT_MAP::UNICODE && !table) {
        return "the font has no Unicode table, which --map unicode needs";
    }
    LATIN1_GLYPHS source_glyph;
    if (table && map != FONT_MAP::GLYPH) {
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
        } else if (std::string e =
                       ReserveGlyph(font, uint64_t(bitmap.width) * uint64_t(bitmap.height), limits);
                   !e.empty()) {
            return e;
        } else {
            KeepGlyph(font, c, GlyphBits(bitmap, g));
        }
    }
    return "";
}

// PSF 1: 36 04, a mode byte (bit 0: 512 glyphs instead of 256; bit 1 or 2:
// a Unicode table follows the glyphs), the glyph height; glyphs 8 pixels
// wide, one byte a row.
std::string ReadPsf1(const std::vector<uint8_t> &data, WHERE where, FONT_MAP map,
                     const FONT_LIMITS &limits, SOURCE_FONT &font) {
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
    return PlaceConsoleGlyphs(bitmap, has_table ? &table : nullptr, map, limits, font);
}

// PSF 2: a 32-byte header of eight 32-bit fields (magic, version 0, header
// size, flags with bit 0 for a Unicode table, glyph count, bytes per glyph,
// height, width), the glyphs from the header size on, then the table.
std::string ReadPsf2(const std::vector<uint8_t> &data, WHERE where, FONT_MAP map,
                     const FONT_LIMITS &limits, SOURCE_FONT &font) {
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
    return PlaceConsoleGlyphs(bitmap, has_table ? &table : nullptr, map, limits, font);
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

// The lines of a BDF file, read one after the other; each fault names its
// line.
struct BDF_LINES {
    std::string_view text;
    bool decompressed;
    size_t longest; // the longest line allowed
    size_t pos;
    size_t line; // the line read last, from 1
    std::string error;
};

BDF_LINES BdfLines(const std::vector<uint8_t> &data, bool decompressed, const FONT_LIMITS &limits) {
    return {std::string_view(reinterpret_cast<const char *>(data.data()), data.size()),
            decompressed,
            limits.line,
            0,
            0,
            ""};
}

// "line N: " of the line read last.
std::string At(const BDF_LINES &r) {
    return "line " + std::to_string(r.line) + (r.decompressed ? " of the decompressed data" : "") +
           ": ";
}

// The next line without its end; false at the end of the file or with a
// line longer than the longest allowed (then r.error says so).
bool NextLine(BDF_LINES &r, std::string_view &line) {
    if (r.pos >= r.text.size()) {
        return false;
    }
    size_t end = r.text.find('\n', r.pos);
    if (end == std::string_view::npos) {
        end = r.text.size();
    }
    r.line++;
    if (end - r.pos > r.longest) {
        r.error = At(r) + "a line longer than " + std::to_string(r.longest) + " characters";
        return false;
    }
    line = r.text.substr(r.pos, end - r.pos);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    r.pos = end + 1;
    return true;
}

// Reads the numbers after a keyword: exactly want of them (at least want
// when extra ones may follow), each within [low, high]. Result: empty, or
// what is wrong, for the line read last.
std::string Numbers(const BDF_LINES &r, const std::vector<std::string_view> &words, size_t want,
                    bool extra_allowed, int64_t low, int64_t high, int64_t *out) {
    const std::string keyword(words[0]);
    if (words.size() - 1 < want || (!extra_allowed && words.size() - 1 > want)) {
        return At(r) + keyword + " needs " + std::to_string(want) +
               (want == 1 ? " number" : " numbers");
    }
    for (size_t i = 0; i < want; i++) {
        if (!WholeNumber(words[i + 1], low, high, out[i])) {
            return At(r) + keyword + ": '" + std::string(words[i + 1]) +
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
std::string ReadBdfGlyph(BDF_LINES &r, const BDF_CELL &cell, int64_t font_dwidth,
                         const FONT_LIMITS &limits, SOURCE_FONT &font) {
    const size_t start_line = r.line;
    int64_t encoding = -1, dwidth = font_dwidth;
    int64_t bbx[4] = {0, 0, 0, 0};
    bool has_encoding = false, has_bbx = false;
    std::vector<std::string_view> rows;
    std::string_view line;
    while (NextLine(r, line)) {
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
                e = At(r) + "DWIDTH " + std::to_string(d[0]) + " is below 0";
            }
            if (e.empty()) {
                dwidth = d[0];
            }
        } else if (key == "BBX") {
            // The rows already read were checked against the earlier BBX
            // width; a wider one would read past them.
            if (!rows.empty()) {
                return At(r) + "BBX after the glyph's BITMAP";
            }
            e = Numbers(r, words, 4, false, -max_side, max_side, bbx);
            if (e.empty() && (bbx[0] < 0 || bbx[1] < 0)) {
                e = At(r) + "BBX size " + std::to_string(bbx[0]) + " x " + std::to_string(bbx[1]) +
                    " is below 0";
            }
            has_bbx = true;
        } else if (key == "BITMAP") {
            if (!has_bbx) {
                return At(r) + "BITMAP before the glyph's BBX";
            }
            const size_t digits = 2 * ((size_t(bbx[0]) + 7) / 8);
            for (int64_t y = 0; y < bbx[1]; y++) {
                if (!NextLine(r, line)) {
                    break;
                }
                while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                    line.remove_suffix(1);
                }
                if (line == "ENDCHAR") {
                    return At(r) + "ENDCHAR after " + std::to_string(y) +
                           " bitmap rows, the BBX "
                           "height is " +
                           std::to_string(bbx[1]);
                }
                if (line.size() < digits) {
                    return At(r) + "bitmap row " + std::to_string(y + 1) + " of " +
                           std::to_string(bbx[1]) + " has " + std::to_string(line.size()) +
                           " hex digits, the BBX width " + std::to_string(bbx[0]) + " needs " +
                           std::to_string(digits);
                }
                for (const char c : line) {
                    if (HexDigit(c) < 0) {
                        return At(r) + "bitmap row " + std::to_string(y + 1) + ": '" + c +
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
                return At(r) + "the glyph that starts on line " + std::to_string(start_line) +
                       " has no ENCODING";
            }
            if (dwidth < 0) {
                return At(r) + "the glyph that starts on line " + std::to_string(start_line) +
                       " has no DWIDTH";
            }
            if (encoding < 0 || encoding > 255 || font.glyph_of[size_t(encoding)] >= 0) {
                return "";
            }
            if (std::string e =
                    ReserveGlyph(font, uint64_t(dwidth) * uint64_t(cell.height), limits);
                !e.empty()) {
                return At(r) + e;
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
            KeepGlyph(font, size_t(encoding), std::move(g));
            return "";
        } else if (key == "STARTCHAR" || key == "ENDFONT") {
            return At(r) + std::string(key) + " inside the glyph that starts on line " +
                   std::to_string(start_line) + " (no ENDCHAR)";
        }
        if (!e.empty()) {
            return e;
        }
    }
    if (!r.error.empty()) {
        return r.error;
    }
    return At(r) + "the file ends inside the glyph that starts on line " +
           std::to_string(start_line);
}

// A BDF font: STARTFONT, the font's FONTBOUNDINGBOX and properties, the
// glyphs from STARTCHAR to ENDCHAR, ENDFONT.
std::string ReadBdf(const std::vector<uint8_t> &data, bool decompressed, const FONT_LIMITS &limits,
                    SOURCE_FONT &font) {
    font.kind = "BDF";
    font.glyph_of.fill(-1);
    BDF_LINES r = BdfLines(data, decompressed, limits);
    std::string_view line;
    int64_t box[4];
    bool has_box = false, in_properties = false, has_cell = false;
    int64_t ascent = 0, descent = 0, font_dwidth = -1;
    bool has_ascent = false, has_descent = false;
    BDF_CELL cell{};
    bool first = true;
    while (NextLine(r, line)) {
        const std::vector<std::string_view> words = Words(line);
        if (first) {
            if (words.empty() || words[0] != "STARTFONT") {
                return At(r) + "a BDF font starts with STARTFONT";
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
                e = At(r) + "FONTBOUNDINGBOX size " + std::to_string(box[0]) + " x " +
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
                return At(r) + "STARTCHAR before the font's FONTBOUNDINGBOX";
            }
            if (!has_cell) {
                const bool from_properties = has_ascent && has_descent;
                cell.height = from_properties ? ascent + descent : box[1];
                cell.ascent = from_properties ? ascent : box[1] + box[3];
                if (cell.height < 1 || cell.height > max_side) {
                    return At(r) + "the glyph height " + std::to_string(cell.height) +
                           (from_properties ? " (FONT_ASCENT + FONT_DESCENT)"
                                            : " (FONTBOUNDINGBOX)") +
                           " is not 1 to " + std::to_string(max_side);
                }
                has_cell = true;
            }
            e = ReadBdfGlyph(r, cell, font_dwidth, limits, font);
        } else if (key == "ENDFONT") {
            if (!has_box) {
                return At(r) + "ENDFONT before the font's FONTBOUNDINGBOX";
            }
            if (!has_cell) {
                cell.height = has_ascent && has_descent ? ascent + descent : box[1];
                if (cell.height < 1 || cell.height > max_side) {
                    return At(r) + "the glyph height " + std::to_string(cell.height) +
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
    if (!r.error.empty()) {
        return r.error;
    }
    return At(r) + "the file ends before ENDFONT";
}

} // namespace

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

std::string Mebibytes(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

FONT_READ_RESULT ReadFont(const std::vector<uint8_t> &file, FONT_MAP map, const FONT_LIMITS &limits,
                          SOURCE_FONT &font) {
    const std::vector<uint8_t> *data = &file;
    std::vector<uint8_t> unpacked;
    WHERE where{false};
    if (StartsWith(file, "\x1F\x8B")) {
        if (std::string e = Gunzip(file, limits, unpacked); !e.empty()) {
            return {FONT_READ::DAMAGED, true, std::move(e)};
        }
        data = &unpacked;
        where.decompressed = true;
    }
    // A console font's faults start with their offset, a BDF font's with
    // their line.
    std::string e;
    if (StartsWith(*data, "\x36\x04")) {
        e = ReadPsf1(*data, where, map, limits, font);
    } else if (StartsWith(*data, "\x72\xB5\x4A\x86")) {
        e = ReadPsf2(*data, where, map, limits, font);
    } else if (StartsWith(*data, "STARTFONT")) {
        if (map != FONT_MAP::DEFAULT) {
            font.note = "--map applies to console fonts only; BDF glyphs take the code of their "
                        "ENCODING";
        }
        e = ReadBdf(*data, where.decompressed, limits, font);
    } else {
        return {FONT_READ::NOT_A_FONT, where.decompressed,
                "is not a PSF 1, PSF 2 or BDF font (it starts with neither 36 04, 72 B5 4A 86 "
                "nor \"STARTFONT\")"};
    }
    const FONT_READ status = e.empty() ? FONT_READ::OK : FONT_READ::DAMAGED;
    return {status, where.decompressed, std::move(e)};
}
