// font_psf.cpp - the readers of PSF 1 and PSF 2 console fonts.
#include "font_psf.h"
#include "byte_order.h"
#include "raster.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The largest glyph width and height (those RAS_font_check accepts).
constexpr int64_t max_side = RAS_FONT_MAX_SIDE;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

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
                return At(where, at) + ": the Unicode table ends inside the entry of glyph " +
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
                return At(where, at) + ": the Unicode table ends inside the entry of glyph " +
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
                return At(where, at) + ": byte " + Hex(lead) +
                       " cannot start a UTF-8 character in the Unicode table entry of glyph " +
                       std::to_string(g);
            }
            if (at + size_t(n) > data.size()) {
                return At(where, at) +
                       ": the Unicode table ends inside a UTF-8 character of "
                       "glyph " +
                       std::to_string(g);
            }
            for (int k = 1; k < n; k++) {
                const uint8_t b = data[at + size_t(k)];
                if ((b & 0xC0) != 0x80) {
                    return At(where, at + size_t(k)) +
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

} // namespace

std::string At(WHERE where, uint64_t offset) {
    return "offset " + std::to_string(offset) +
           (where.decompressed ? " of the decompressed data" : "");
}

// PSF 1: 36 04, a mode byte (bit 0: 512 glyphs instead of 256; bit 1 or 2:
// a Unicode table follows the glyphs), the glyph height; glyphs 8 pixels
// wide, one byte a row.
std::string ReadPsf1(const std::vector<uint8_t> &data, WHERE where, FONT_MAP map,
                     const FONT_LIMITS &limits, SOURCE_FONT &font) {
    font.kind = "PSF 1";
    if (data.size() < 4) {
        return At(where, 0) + ": " + std::to_string(data.size()) +
               " bytes, too short for the 4-byte PSF 1 header";
    }
    const uint8_t mode = data[2];
    if (mode > 7) {
        return At(where, 2) + ": mode " + Hex(mode) +
               " has bits that PSF 1 does not define (0 to 7)";
    }
    const int32_t height = data[3];
    if (height == 0) {
        return At(where, 3) + ": the glyph height is 0";
    }
    const int64_t count = (mode & 1) ? 512 : 256;
    const int64_t bytes = count * height;
    if (4 + bytes > int64_t(data.size())) {
        return At(where, 4) + ": " + std::to_string(count) + " glyphs of " +
               std::to_string(height) + " bytes need " + std::to_string(bytes) +
               " bytes, the file has " + std::to_string(data.size() - 4) + " after the header";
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
        return At(where, 0) + ": " + std::to_string(data.size()) +
               " bytes, too short for the 32-byte PSF 2 header";
    }
    const uint8_t *h = data.data();
    const uint32_t version = GetLE32(h + 4), header_size = GetLE32(h + 8), flags = GetLE32(h + 12);
    const uint32_t count = GetLE32(h + 16), glyph_bytes = GetLE32(h + 20);
    const uint32_t height = GetLE32(h + 24), width = GetLE32(h + 28);
    if (version != 0) {
        return At(where, 4) + ": version " + std::to_string(version) + ", only 0 is known";
    }
    if (header_size < 32 || header_size > data.size()) {
        return At(where, 8) + ": header size " + std::to_string(header_size) +
               (header_size < 32 ? " is below the header's 32 bytes"
                                 : " reaches past the end of the file");
    }
    if (count == 0) {
        return At(where, 16) + ": the font has no glyphs";
    }
    if (height == 0 || height > max_side) {
        return At(where, 24) + ": glyph height " + std::to_string(height) + " is not 1 to " +
               std::to_string(max_side);
    }
    if (width == 0 || width > max_side) {
        return At(where, 28) + ": glyph width " + std::to_string(width) + " is not 1 to " +
               std::to_string(max_side);
    }
    const int64_t need = int64_t(height) * ((int64_t(width) + 7) / 8);
    if (glyph_bytes != need) {
        return At(where, 20) + ": " + std::to_string(glyph_bytes) + " bytes per glyph, but " +
               std::to_string(width) + " x " + std::to_string(height) + " pixels take " +
               std::to_string(need);
    }
    const int64_t bytes = int64_t(count) * glyph_bytes;
    if (header_size + bytes > int64_t(data.size())) {
        return At(where, header_size) + ": " + std::to_string(count) + " glyphs of " +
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
