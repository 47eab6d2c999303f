// font_bdf.cpp - the reader of BDF fonts, line by line.
#include "font_bdf.h"
#include "raster.h"

#include <string_view>

namespace {

// The largest glyph width and height (those RAS_font_check accepts).
constexpr int64_t max_side = RAS_FONT_MAX_SIDE;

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

} // namespace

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
