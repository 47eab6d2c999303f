// shpview.cpp - SHPVIEW: lists what a shape table holds and draws its shapes
// onto a PNG contact sheet.
//
//     SHPVIEW [--scale N] [--palette FILE] table.shp [sheet.png]
//
// The table is loaded whole and treated as untrusted: every entry is checked
// with RAS_shape_check before anything of it is queried or drawn. A damaged
// entry is listed as such and left off the sheet; the others are still listed
// and drawn.
//
// Exit codes:
//   0  the table was listed (and the sheet written, when one was asked for)
//      and every entry is sound; also --help
//   1  wrong usage: no table named, more than two names, an unknown option,
//      or a --scale that is not a whole number from 1 to max_scale
//   2  the table file cannot be opened or read
//   3  the file is no shape table that can be listed: shorter than 8 bytes,
//      2 GiB or longer, a version text other than "1.10", or its offset
//      table runs past the end of the file
//   4  one or more entries are damaged (the rest were listed and drawn)
//   5  the sheet could not be written (the file cannot be created, the PNG
//      encoder failed, or the sheet would be too large); this wins over 4
//   6  the palette file cannot be read or gives no palette (checked before
//      the table is read)
//
// The sheet holds one cell per distinct shape offset, ordered by the first
// sound entry that names each shape and laid out row by row in a grid of
// ceil(sqrt(cells)) columns. Empty shapes and shapes that cannot be drawn
// from any sound entry get no cell. Every cell has the size of the largest
// visible box plus a margin on each side; cells are separated by one-pixel
// lines. Each shape is centred in its cell and coloured by the colour record
// of the first sound entry that names it. Colour indices that the record does
// not name, and every index of a shape without a record, are shown in the
// fallback palette: the standard VGA palette that a mode set loads, or the
// palette of the picture named with --palette (over the VGA palette for the
// entries that the picture's palette does not hold). The 6-bit DAC values
// are widened to 8 bits as (v << 2) | (v >> 4); the upper two bits of a
// stored value are ignored, as the DAC ignores them.
//
// The sheet is laid out at one pixel per shape pixel, then every pixel is
// enlarged to a block of scale x scale pixels: the --scale value, or by
// default the smallest scale that makes the sheet at least default_width
// pixels wide, no larger than max_scale and than keeps the sheet within
// max_sheet_pixels.
//
// Transparent pixels show a muted magenta checkerboard, the separators and
// unused cells a dark fill. The hot spot, when it falls inside the cell, is
// marked after the enlargement by a cross centred on its pixel's block: a
// light core inside a dark outline, so that it stands out over any colour,
// drawn over the shape's pixels and clipped to the cell. Every shape pixel
// is three widened DAC values; none of the sheet's own colours is, each
// having a channel value that no widened value can produce,
// (v & 3) != (v >> 6), so none of them can be mistaken for a shape's pixel.
#include "byte_order.h"
#include "picture_kind.h"
#include "raster.h"
#include "shape_fault.h"
#include "shape_table.h"
#include "vga_palette.h"
#include "whole_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

enum : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,
    EXIT_UNREADABLE = 2,
    EXIT_NOT_A_TABLE = 3,
    EXIT_DAMAGED = 4,
    EXIT_NO_SHEET = 5,
    EXIT_NO_PALETTE = 6,
};

const char *const usage_text =
    "Usage: SHPVIEW [--scale N] [--palette FILE] table.shp [sheet.png]\n"
    "\n"
    "Lists every entry of a shape table and, with a second name, draws each\n"
    "distinct shape into one cell of a PNG contact sheet.\n"
    "\n"
    "Options:\n"
    "  --scale N       draw every pixel of the sheet as an N x N block, N from\n"
    "                  1 to 100; by default the smallest N that makes the sheet\n"
    "                  at least 800 pixels wide\n"
    "  --palette FILE  colours for shapes without a colour record and for the\n"
    "                  indices that a record does not name: the palette of a\n"
    "                  PCX, LBM or GIF picture instead of the standard VGA one\n"
    "  -h, --help      print this text and exit\n"
    "\n"
    "Columns: entry number; shape@ and record@, the byte offsets of the shape\n"
    "and of its colour record (- for none); bounds, the scanned rectangle as\n"
    "width x height; origin, the hot spot in that rectangle; box, the visible\n"
    "pixels min_x,min_y..max_x,max_y relative to the hot spot; size, the box as\n"
    "width x height; colours, the number of colours in the colour record;\n"
    "cell, the shape's cell on the sheet; note: a repeated shape, a damaged\n"
    "entry, or why a shape is not on the sheet.\n"
    "\n"
    "On the sheet a checkerboard shows transparent pixels and a yellow cross\n"
    "outlined in black the hot spot.\n"
    "\n"
    "Exit codes: 0 all sound; 1 usage; 2 table unreadable; 3 not a shape table;\n"
    "4 damaged entries; 5 sheet not written; 6 palette file unusable.\n";

// Largest visible box, in either direction, that gets a cell on the sheet,
// and the largest sheet, in pixels, that is written at all.
constexpr int64_t max_shape_side = 4096;
constexpr int64_t max_sheet_pixels = int64_t(1) << 26;
// The largest --scale, and the width that the default scale reaches.
constexpr int32_t max_scale = 100;
constexpr int64_t default_width = 800;

// Sheet geometry and colours (see the top of the file for why these values).
constexpr int32_t cell_margin = 4;
constexpr int32_t checker_size = 4;
constexpr uint8_t checker_light[3] = {185, 113, 185};
constexpr uint8_t checker_dark[3] = {145, 81, 145};
constexpr uint8_t separator_fill[3] = {62, 62, 70};
constexpr uint8_t mark_core[3] = {254, 254, 33};
constexpr uint8_t mark_outline[3] = {17, 17, 17};

// What the listing and the sheet know of one table entry.
struct ENTRY {
    uint32_t shape_at;
    uint32_t record_at;
    bool damaged;
    std::string damage; // why, when damaged
    uint32_t bounds;
    uint32_t origin;
    int32_t min_x, min_y, max_x, max_y;
    bool empty;
    int32_t colours;
    int32_t same_as;       // earlier entry with the same shape offset, or -1
    int32_t cell;          // cell on the sheet, or -1
    std::string off_sheet; // why a sound, visible shape has no cell
};

// One cell of the sheet: the entry whose shape and colours it shows.
struct CELL {
    int32_t entry;
};

std::string Quoted(const uint8_t *p, size_t n) {
    std::string s = "\"";
    for (size_t i = 0; i < n; i++) {
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\') {
            s += char(p[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", p[i]);
            s += hex;
        }
    }
    return s + "\"";
}

std::string Plural(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

enum class READ { OK, FAILED, TOO_LONG };

// Reads the whole file into data. A failure is told on standard error: what
// names the kind of file ("" or "palette file "), too_long_for what a file
// of 2 GiB or more is too long for.
READ ReadWhole(const char *what, const char *name, const char *too_long_for,
               std::vector<uint8_t> &data) {
    int err = 0;
    switch (ReadWholeFile(name, size_t(INT32_MAX) + 1, data, err)) {
    case WHOLE_FILE::OK:
        return READ::OK;
    case WHOLE_FILE::CANNOT_OPEN:
        std::fprintf(stderr, "SHPVIEW: cannot open %s%s: %s\n", what, name, std::strerror(err));
        return READ::FAILED;
    case WHOLE_FILE::TOO_LONG:
        std::fprintf(stderr, "SHPVIEW: %s%s is 2 GiB or longer, too long for %s\n", what, name,
                     too_long_for);
        return READ::TOO_LONG;
    case WHOLE_FILE::CANNOT_READ:
        std::fprintf(stderr, "SHPVIEW: cannot read %s%s: %s\n", what, name, std::strerror(err));
        break;
    }
    return READ::FAILED;
}

// Reads the table and checks that it can be listed: long enough for the
// version text and the count, the version text "1.10", and the offset table
// inside the file. Result: an exit code.
int LoadTable(const char *name, std::vector<uint8_t> &table) {
    if (const READ r = ReadWhole("", name, "a shape table", table); r != READ::OK) {
        return r == READ::FAILED ? EXIT_UNREADABLE : EXIT_NOT_A_TABLE;
    }
    if (table.size() < 8) {
        std::fprintf(stderr,
                     "SHPVIEW: %s is %zu bytes long, too short for a shape table (8 at least)\n",
                     name, table.size());
        return EXIT_NOT_A_TABLE;
    }
    const uint8_t *t = table.data();
    if (std::memcmp(t, "1.10", 4) != 0) {
        std::fprintf(stderr,
                     "SHPVIEW: %s starts with %s, not the version text \"1.10\" of a shape table\n",
                     name, Quoted(t, 4).c_str());
        return EXIT_NOT_A_TABLE;
    }
    const uint32_t count = RAS_shape_count(t);
    RAS_SHAPE_FAULT fault;
    RAS_shape_fault(t, int32_t(table.size()), 0, 0, &fault);
    if (fault.code == RAS_SHAPE_OFFSETS_PAST_END) {
        std::fprintf(stderr,
                     "SHPVIEW: %s: the offset table of %u entries needs %llu bytes, the file has "
                     "%zu\n",
                     name, count, (unsigned long long)(8 + 8 * uint64_t(count)), table.size());
        return EXIT_NOT_A_TABLE;
    }
    return EXIT_OK;
}

// Overlays the colours of a picture file onto palette (6-bit values): the
// 256-colour palette at the end of a PCX picture, the CMAP of an IFF
// picture, the colour tables of a GIF picture. The kind is told by the
// file's signature. Entries that the picture's palette does not hold keep
// their values. Result: empty, or why the file gives no palette.
std::string PictureColours(const std::vector<uint8_t> &file, VgaPalette &palette) {
    // The decoders write 6-bit values, so an entry still holding this one
    // was not written.
    constexpr uint8_t unwritten = 0xFF;
    uint8_t colours[768];
    std::memset(colours, unwritten, sizeof colours);
    const uint8_t *p = file.data();
    const int32_t length = int32_t(file.size());
    switch (PictureKindOfSignature(p, file.size())) {
    case PICTURE_KIND::GIF:
        if (RAS_GIF_palette(p, length, colours) != 0) {
            return "the GIF picture ends before its first image or inside a colour table";
        }
        if (colours[0] == unwritten) {
            return "the GIF picture has neither a global nor a local colour table";
        }
        break;
    case PICTURE_KIND::IFF:
        if (RAS_ILBM_palette(p, length, colours) != 0) {
            return "the IFF picture has no CMAP chunk";
        }
        if (colours[0] == unwritten) {
            return "the IFF picture's CMAP chunk holds no whole colour";
        }
        break;
    case PICTURE_KIND::PCX:
        // A 128-byte header, then the rows, then a 0x0C byte and 768
        // colour bytes.
        if (file.size() < 128 + 769) {
            return "the PCX picture is " + std::to_string(file.size()) +
                   " bytes long, too short for a header and a 256-colour palette";
        }
        if (p[file.size() - 769] != 0x0C) {
            return "the PCX picture has no 256-colour palette at its end (no 0x0C byte 769 "
                   "bytes before the end)";
        }
        RAS_PCX_palette(p, length, colours);
        break;
    default:
        return "not a PCX, LBM or GIF picture (it starts with neither 0x0A, \"FORM\" nor "
               "\"GIF8\")";
    }
    for (size_t i = 0; i < 256; i++) {
        if (colours[3 * i] != unwritten) {
            std::memcpy(palette[i].data(), colours + 3 * i, 3);
        }
    }
    return "";
}

// The fallback palette: the VGA palette, overlaid by the colours of the
// picture file when one is named. Result: an exit code.
int LoadPalette(const char *name, VgaPalette &palette) {
    palette = kVgaDefaultPalette;
    if (!name) {
        return EXIT_OK;
    }
    std::vector<uint8_t> file;
    if (ReadWhole("palette file ", name, "a picture", file) != READ::OK) {
        return EXIT_NO_PALETTE;
    }
    if (const std::string reason = PictureColours(file, palette); !reason.empty()) {
        std::fprintf(stderr, "SHPVIEW: palette file %s gives no palette: %s\n", name,
                     reason.c_str());
        return EXIT_NO_PALETTE;
    }
    return EXIT_OK;
}

// Why entry n is refused (the offset table is known to lie inside the
// file); empty when it is sound. The check walks all of a shape's rows, and
// any number of entries may name one shape, so the verdict on each shape's
// rows is kept: the entry's own header and colour record are checked first,
// and once they pass, the verdict on its rows is that of its shape.
std::string DamageOf(const std::vector<uint8_t> &table, int32_t n, const ENTRY &e,
                     std::unordered_map<uint32_t, std::string> &rows_damage) {
    const uint8_t *t = table.data();
    const int32_t length = int32_t(table.size());
    RAS_SHAPE_FAULT fault;
    if (RAS_shape_fault(t, length, n, RAS_CHECK_COLORS, &fault) != 0) {
        return ShapeFaultText(fault, FAULT_WORDS::LISTING);
    }
    const auto [known, is_new] = rows_damage.emplace(e.shape_at, "");
    if (is_new) {
        RAS_shape_fault(t, length, n, RAS_CHECK_ROWS, &fault);
        known->second = ShapeFaultText(fault, FAULT_WORDS::LISTING);
    }
    return known->second;
}

// The checked entry's header fields, colour count and emptiness.
void Describe(const std::vector<uint8_t> &table, int32_t n, ENTRY &e) {
    const uint8_t *t = table.data();
    const uint8_t *shape = ShapeRecord(t, n);
    e.bounds = RAS_shape_bounds(t, n);
    e.origin = RAS_shape_origin(t, n);
    // The fields are read whole: the packed queries keep only 16 bits.
    e.min_x = ShapeField(shape, SHAPE_MIN_X);
    e.min_y = ShapeField(shape, SHAPE_MIN_Y);
    e.max_x = ShapeField(shape, SHAPE_MAX_X);
    e.max_y = ShapeField(shape, SHAPE_MAX_Y);
    e.empty = e.max_x < e.min_x || e.max_y < e.min_y;
    e.colours = RAS_shape_colors(t, n, nullptr);
}

int64_t Width(const ENTRY &e) {
    return int64_t(e.max_x) - e.min_x + 1;
}
int64_t Height(const ENTRY &e) {
    return int64_t(e.max_y) - e.min_y + 1;
}

std::string Pair(int64_t a, int64_t b, const char *between) {
    return std::to_string(a) + between + std::to_string(b);
}

// Prints rows as columns, each as wide as its widest cell; columns whose
// flag in right is set are right-aligned. The last column is not padded.
void PrintColumns(const std::vector<std::vector<std::string>> &rows,
                  const std::vector<bool> &right) {
    std::vector<size_t> width(right.size(), 0);
    for (const auto &row : rows) {
        for (size_t c = 0; c < row.size(); c++) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    for (const auto &row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); c++) {
            const std::string pad(width[c] - row[c].size(), ' ');
            if (c > 0) {
                line += "  ";
            }
            if (right[c]) {
                line += pad + row[c];
            } else if (c + 1 < row.size()) {
                line += row[c] + pad;
            } else {
                line += row[c];
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        std::printf("%s\n", line.c_str());
    }
}

void PrintListing(const std::vector<ENTRY> &entries) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"entry", "shape@", "record@", "bounds", "origin", "box", "size", "colours",
                    "cell", "note"});
    for (size_t i = 0; i < entries.size(); i++) {
        const ENTRY &e = entries[i];
        std::vector<std::string> row = {std::to_string(i), std::to_string(e.shape_at),
                                        e.record_at ? std::to_string(e.record_at) : "-"};
        if (e.damaged) {
            row.insert(row.end(), {"", "", "", "", "", "", "DAMAGED: " + e.damage});
            rows.push_back(row);
            continue;
        }
        const int32_t bw = int32_t(e.bounds >> 16) + 1, bh = int32_t(e.bounds & 0xFFFF) + 1;
        row.push_back(Pair(bw, bh, "x"));
        row.push_back(Pair(int16_t(e.origin >> 16), int16_t(e.origin & 0xFFFF), ","));
        if (e.empty) {
            row.push_back("empty");
            row.push_back("-");
        } else {
            row.push_back(Pair(e.min_x, e.min_y, ",") + ".." + Pair(e.max_x, e.max_y, ","));
            row.push_back(Pair(Width(e), Height(e), "x"));
        }
        row.push_back(std::to_string(e.colours));
        row.push_back(e.cell >= 0 ? std::to_string(e.cell) : "-");
        std::string note;
        if (e.same_as >= 0) {
            note = "same shape as entry " + std::to_string(e.same_as);
        }
        if (!e.off_sheet.empty()) {
            note += (note.empty() ? "" : "; ") + e.off_sheet;
        }
        row.push_back(note);
        rows.push_back(row);
    }
    PrintColumns(rows, {true, true, true, false, false, false, false, true, true, false});
}

uint8_t Widen(uint8_t dac) {
    const uint8_t v = dac & 63;
    return uint8_t((v << 2) | (v >> 4));
}

// The 8-bit colours of an entry's pixels: the fallback palette, overlaid by
// the entry's colour record.
void EntryColours(const std::vector<uint8_t> &table, int32_t n, const VgaPalette &fallback,
                  uint8_t rgb[768]) {
    for (size_t i = 0; i < 256; i++) {
        for (size_t c = 0; c < 3; c++) {
            rgb[3 * i + c] = Widen(fallback[i][c]);
        }
    }
    const int32_t count = RAS_shape_colors(table.data(), n, nullptr);
    std::vector<uint8_t> items(size_t(count) * 4);
    RAS_shape_colors(table.data(), n, items.data());
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *item = &items[size_t(i) * 4];
        for (int c = 0; c < 3; c++) {
            rgb[3 * item[0] + c] = Widen(item[1 + c]);
        }
    }
}

// A sheet of width x height pixels, 8-bit RGB; its cells' size is in pixels
// of the unscaled sheet.
struct SHEET {
    int32_t columns, rows;
    int32_t cell_w, cell_h;
    int32_t width, height;
    std::vector<uint8_t> rgb;
};

// A hot spot to mark: its pixel, and the cell's interior that the marker is
// clipped to, in pixels of the unscaled sheet.
struct MARK {
    int32_t x, y;
    int32_t cell_x, cell_y;
};

void Put(SHEET &s, int64_t x, int64_t y, const uint8_t colour[3]) {
    std::memcpy(&s.rgb[(size_t(y) * size_t(s.width) + size_t(x)) * 3], colour, 3);
}

// Draws the shape of entry n into the cell whose interior starts at sheet
// point (cx, cy), its visible box at (ox, oy) inside the cell. Adds the hot
// spot to marks when it lies inside the cell.
void DrawCell(SHEET &s, const std::vector<uint8_t> &table, int32_t n, const ENTRY &e,
              const VgaPalette &fallback, int32_t cx, int32_t cy, std::vector<MARK> &marks) {
    const int32_t ox = cell_margin + int32_t((s.cell_w - 2 * cell_margin - Width(e)) / 2);
    const int32_t oy = cell_margin + int32_t((s.cell_h - 2 * cell_margin - Height(e)) / 2);
    const int64_t hot_x = int64_t(ox) - e.min_x, hot_y = int64_t(oy) - e.min_y;

    // Drawn twice, over 0 and over 255: a pixel that the shape writes holds
    // the same value in both, a transparent one does not.
    const size_t area = size_t(s.cell_w) * size_t(s.cell_h);
    std::vector<uint8_t> over0(area), over255(area);
    RAS_WINDOW w0{over0.data(), s.cell_w - 1, s.cell_h - 1, nullptr, nullptr};
    RAS_WINDOW w255{over255.data(), s.cell_w - 1, s.cell_h - 1, nullptr, nullptr};
    RAS_PANE p0{&w0, 0, 0, s.cell_w - 1, s.cell_h - 1};
    RAS_PANE p255{&w255, 0, 0, s.cell_w - 1, s.cell_h - 1};
    RAS_pane_wipe(&p0, 0);
    RAS_pane_wipe(&p255, 255);
    RAS_shape_draw(&p0, table.data(), n, int32_t(hot_x), int32_t(hot_y));
    RAS_shape_draw(&p255, table.data(), n, int32_t(hot_x), int32_t(hot_y));

    uint8_t colours[768];
    EntryColours(table, n, fallback, colours);
    for (int32_t y = 0; y < s.cell_h; y++) {
        for (int32_t x = 0; x < s.cell_w; x++) {
            const size_t i = size_t(y) * size_t(s.cell_w) + size_t(x);
            if (over0[i] == over255[i]) {
                Put(s, cx + x, cy + y, colours + 3 * over0[i]);
            } else {
                const bool light = ((x / checker_size) + (y / checker_size)) % 2 == 0;
                Put(s, cx + x, cy + y, light ? checker_light : checker_dark);
            }
        }
    }
    if (hot_x >= 0 && hot_x < s.cell_w && hot_y >= 0 && hot_y < s.cell_h) {
        marks.push_back({cx + int32_t(hot_x), cy + int32_t(hot_y), cx, cy});
    }
}

// Whether the sheet of width x height pixels enlarged by scale would exceed
// max_sheet_pixels. The unscaled size may be far beyond it: a table can name
// millions of shapes.
bool TooLarge(int64_t width, int64_t height, int32_t scale) {
    return width * height > max_sheet_pixels / (int64_t(scale) * scale);
}

// The default scale: the smallest that makes the sheet default_width pixels
// wide, at most max_scale, and smaller while the sheet would exceed
// max_sheet_pixels.
int32_t DefaultScale(int64_t width, int64_t height) {
    int64_t scale = std::clamp<int64_t>((default_width + width - 1) / width, 1, max_scale);
    while (scale > 1 && TooLarge(width, height, int32_t(scale))) {
        scale--;
    }
    return int32_t(scale);
}

// The sheet s with every pixel enlarged to a block of scale x scale.
SHEET Enlarge(const SHEET &s, int32_t scale) {
    SHEET big{s.columns, s.rows, s.cell_w, s.cell_h, s.width * scale, s.height * scale, {}};
    const size_t row_bytes = size_t(big.width) * 3;
    big.rgb.assign(row_bytes * size_t(big.height), 0);
    for (int32_t y = 0; y < s.height; y++) {
        uint8_t *row = &big.rgb[size_t(y) * size_t(scale) * row_bytes];
        const uint8_t *from = &s.rgb[size_t(y) * size_t(s.width) * 3];
        for (int32_t x = 0; x < big.width; x++) {
            std::memcpy(row + size_t(x) * 3, from + size_t(x / scale) * 3, 3);
        }
        for (int32_t k = 1; k < scale; k++) {
            std::memcpy(row + size_t(k) * row_bytes, row, row_bytes);
        }
    }
    return big;
}

// Whether offset (dx, dy) from the centre lies on a cross whose arms reach
// arm pixels out and are 2 * half + 1 pixels thick.
bool OnCross(int32_t dx, int32_t dy, int32_t half, int32_t arm) {
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    return (ax <= half && ay <= arm) || (ay <= half && ax <= arm);
}

// Marks a hot spot on the sheet enlarged by scale: a light cross centred on
// the block of the hot spot's pixel, reaching one and a half blocks out (3
// pixels at least), with a dark one-pixel outline all round it, clipped to
// the cell.
void DrawMark(SHEET &big, int32_t scale, const MARK &m) {
    const int32_t half = scale >= 8 ? 1 : 0;
    const int32_t arm = std::max(3, scale + scale / 2);
    const int64_t centre_x = int64_t(m.x) * scale + scale / 2;
    const int64_t centre_y = int64_t(m.y) * scale + scale / 2;
    const int64_t x0 = int64_t(m.cell_x) * scale, x1 = x0 + int64_t(big.cell_w) * scale;
    const int64_t y0 = int64_t(m.cell_y) * scale, y1 = y0 + int64_t(big.cell_h) * scale;
    for (int32_t dy = -arm - 1; dy <= arm + 1; dy++) {
        for (int32_t dx = -arm - 1; dx <= arm + 1; dx++) {
            const int64_t x = centre_x + dx, y = centre_y + dy;
            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                continue;
            }
            if (OnCross(dx, dy, half, arm)) {
                Put(big, x, y, mark_core);
            } else if (OnCross(dx, dy, half + 1, arm + 1)) {
                Put(big, x, y, mark_outline);
            }
        }
    }
}

// libpng reports errors through a callback that must not return: it
// writes the message into the record that the encoder was started with.
struct PNG_MESSAGE {
    char text[256];
};

void PngError(png_structp png, png_const_charp message) {
    auto *m = static_cast<PNG_MESSAGE *>(png_get_error_ptr(png));
    std::snprintf(m->text, sizeof m->text, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Writes the sheet as an 8-bit RGB PNG. Result: true, or false with
// message saying why. Nothing with a destructor lives across setjmp.
bool WritePng(FILE *f, const SHEET &s, PNG_MESSAGE *message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
    if (!png) {
        std::snprintf(message->text, sizeof message->text, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message->text, sizeof message->text, "cannot start the PNG encoder");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < s.height; y++) {
        png_write_row(png, &s.rgb[size_t(y) * size_t(s.width) * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Lays out the cells, draws them, enlarges the sheet by scale (0: the
// default scale) and writes it. Result: an exit code.
int MakeSheet(const char *name, const std::vector<uint8_t> &table,
              const std::vector<ENTRY> &entries, const std::vector<CELL> &cells,
              const VgaPalette &fallback, int32_t scale) {
    SHEET s{};
    int64_t widest = 0, tallest = 0;
    for (const CELL &c : cells) {
        widest = std::max(widest, Width(entries[size_t(c.entry)]));
        tallest = std::max(tallest, Height(entries[size_t(c.entry)]));
    }
    const int64_t n = std::max<int64_t>(int64_t(cells.size()), 1);
    s.columns = int32_t(std::ceil(std::sqrt(double(n))));
    while (int64_t(s.columns) * s.columns < n) {
        s.columns++;
    }
    while (s.columns > 1 && int64_t(s.columns - 1) * (s.columns - 1) >= n) {
        s.columns--;
    }
    s.rows = int32_t((n + s.columns - 1) / s.columns);
    s.cell_w = int32_t(widest + 2 * cell_margin);
    s.cell_h = int32_t(tallest + 2 * cell_margin);
    const int64_t width = int64_t(s.columns) * (s.cell_w + 1) + 1;
    const int64_t height = int64_t(s.rows) * (s.cell_h + 1) + 1;
    if (scale == 0) {
        scale = DefaultScale(width, height);
    }
    if (TooLarge(width, height, scale)) {
        std::fprintf(stderr,
                     "SHPVIEW: the sheet would be %lldx%lld pixels at scale %d, more than %lld; "
                     "%s not written\n",
                     (long long)(width * scale), (long long)(height * scale), scale,
                     (long long)max_sheet_pixels, name);
        return EXIT_NO_SHEET;
    }
    s.width = int32_t(width);
    s.height = int32_t(height);
    s.rgb.resize(size_t(width * height) * 3);
    for (size_t i = 0; i < s.rgb.size(); i += 3) {
        std::memcpy(&s.rgb[i], separator_fill, 3);
    }
    std::vector<MARK> marks;
    for (size_t k = 0; k < cells.size(); k++) {
        const int32_t col = int32_t(k % size_t(s.columns)), row = int32_t(k / size_t(s.columns));
        const int32_t n_entry = cells[k].entry;
        DrawCell(s, table, n_entry, entries[size_t(n_entry)], fallback, 1 + col * (s.cell_w + 1),
                 1 + row * (s.cell_h + 1), marks);
    }
    SHEET big = Enlarge(s, scale);
    for (const MARK &m : marks) {
        DrawMark(big, scale, m);
    }

    FILE *f = std::fopen(name, "wb");
    if (!f) {
        std::fprintf(stderr, "SHPVIEW: cannot create %s: %s\n", name, std::strerror(errno));
        return EXIT_NO_SHEET;
    }
    PNG_MESSAGE message = {};
    const bool written = WritePng(f, big, &message);
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "SHPVIEW: cannot write %s: %s\n", name,
                     written ? std::strerror(errno) : message.text);
        std::remove(name);
        return EXIT_NO_SHEET;
    }
    std::printf("%s: %s in %s x %s, cells %dx%d pixels, scale %d: %dx%d pixels\n", name,
                Plural(cells.size(), "shape", "shapes").c_str(),
                Plural(uint64_t(s.columns), "column", "columns").c_str(),
                Plural(uint64_t(s.rows), "row", "rows").c_str(), s.cell_w, s.cell_h, scale,
                big.width, big.height);
    return EXIT_OK;
}

// What the command line asks for.
struct OPTIONS {
    const char *table = nullptr;
    const char *sheet = nullptr;
    const char *palette = nullptr;
    int32_t scale = 0; // 0: the default
    bool help = false;
};

// A --scale value: a whole number from 1 to max_scale, digits only.
bool ParseScale(const char *text, int32_t &scale) {
    int64_t v = 0;
    if (*text == '\0') {
        return false;
    }
    for (const char *c = text; *c; c++) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        v = v * 10 + (*c - '0');
        if (v > max_scale) {
            return false;
        }
    }
    scale = int32_t(v);
    return v >= 1;
}

// Reads the command line into o. Result: empty, or what is wrong with it.
// Options may stand anywhere, as "--scale N" or "--scale=N"; "--" ends
// them.
std::string ParseArguments(int argc, char **argv, OPTIONS &o) {
    std::vector<const char *> names;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            names.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        const std::string key = arg.substr(0, arg.find('='));
        if (key != "--scale" && key != "--palette") {
            return "unknown option " + arg;
        }
        const char *value;
        if (key.size() < arg.size()) {
            value = argv[i] + key.size() + 1;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return key + " needs a value";
        }
        if (key == "--palette") {
            o.palette = value;
        } else if (!ParseScale(value, o.scale)) {
            return "--scale needs a whole number from 1 to " + std::to_string(max_scale) +
                   ", not \"" + value + "\"";
        }
    }
    if (o.help) {
        return "";
    }
    if (names.empty()) {
        return "no shape table named";
    }
    if (names.size() > 2) {
        return "more than a table and a sheet named";
    }
    o.table = names[0];
    o.sheet = names.size() == 2 ? names[1] : nullptr;
    return "";
}

} // namespace

int main(int argc, char **argv) {
    OPTIONS o;
    if (const std::string wrong = ParseArguments(argc, argv, o); !wrong.empty()) {
        // Called without arguments the usage alone says what is missing.
        if (argc > 1) {
            std::fprintf(stderr, "SHPVIEW: %s\n", wrong.c_str());
        }
        std::fputs(usage_text, stdout);
        return EXIT_USAGE;
    }
    if (o.help) {
        std::fputs(usage_text, stdout);
        return EXIT_OK;
    }
    const char *table_name = o.table;
    const char *sheet_name = o.sheet;

    VgaPalette fallback;
    if (const int r = LoadPalette(o.palette, fallback); r != EXIT_OK) {
        return r;
    }
    std::vector<uint8_t> table;
    if (const int r = LoadTable(table_name, table); r != EXIT_OK) {
        return r;
    }
    const uint8_t *t = table.data();
    const uint32_t count = RAS_shape_count(t);

    // Distinct shapes and colour records are counted as RAS_shape_list and
    // RAS_shape_palette_list count them, by hashing rather than by comparing
    // every entry with every earlier one, which a table of many entries would
    // make take hours. The colour-record count leaves out "no record".
    std::vector<ENTRY> entries(count);
    std::unordered_map<uint32_t, int32_t> first_with_shape; // shape offset -> entry
    std::unordered_set<uint32_t> record_offsets;            // colour records but 0
    std::unordered_map<uint32_t, std::string> rows_damage;  // shape offset -> why, or empty
    std::unordered_map<uint32_t, int32_t> cell_of_shape;    // shape offset -> cell
    std::vector<CELL> cells;
    uint32_t damaged = 0;
    for (uint32_t i = 0; i < count; i++) {
        const int32_t n = int32_t(i);
        ENTRY &e = entries[i];
        e.shape_at = ShapeOffset(t, n);
        e.record_at = ColorRecordOffset(t, n);
        e.same_as = -1;
        e.cell = -1;
        const auto [first, is_first] = first_with_shape.emplace(e.shape_at, n);
        if (!is_first) {
            e.same_as = first->second;
        }
        if (e.record_at != 0) {
            record_offsets.insert(e.record_at);
        }
        e.damage = DamageOf(table, n, e, rows_damage);
        if (!e.damage.empty()) {
            e.damaged = true;
            damaged++;
            continue;
        }
        Describe(table, n, e);
        if (e.empty) {
            continue;
        }
        // A shape already on the sheet keeps the cell, and the colours, that
        // the first sound entry naming it gave it.
        if (const auto c = cell_of_shape.find(e.shape_at); c != cell_of_shape.end()) {
            e.cell = c->second;
            continue;
        }
        // The hot spot must stay a 32-bit drawing position for the cell.
        const int64_t reach = max_shape_side + 2 * cell_margin;
        if (Width(e) > max_shape_side || Height(e) > max_shape_side) {
            e.off_sheet = "too large for the sheet";
        } else if (reach - int64_t(e.min_x) > INT32_MAX || reach - int64_t(e.min_y) > INT32_MAX) {
            e.off_sheet = "too far from its hot spot for the sheet";
        } else {
            e.cell = int32_t(cells.size());
            cell_of_shape.emplace(e.shape_at, e.cell);
            cells.push_back({n});
        }
    }

    std::printf("%s: version %s, %s, %s, %s\n", table_name, Quoted(t, 4).c_str(),
                Plural(count, "entry", "entries").c_str(),
                Plural(first_with_shape.size(), "distinct shape", "distinct shapes").c_str(),
                Plural(record_offsets.size(), "colour record", "colour records").c_str());
    PrintListing(entries);
    if (damaged) {
        std::printf("%u of %s damaged\n", damaged, Plural(count, "entry", "entries").c_str());
    }

    int result = damaged ? EXIT_DAMAGED : EXIT_OK;
    if (sheet_name) {
        std::fflush(stdout);
        if (MakeSheet(sheet_name, table, entries, cells, fallback, o.scale) != EXIT_OK) {
            result = EXIT_NO_SHEET;
        }
    }
    return result;
}
