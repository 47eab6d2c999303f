// shpview.cpp - SHPVIEW: lists what a shape table holds and draws its shapes
// onto a PNG contact sheet.
//
//     SHPVIEW table.shp [sheet.png]
//
// The table is loaded whole and treated as untrusted: every entry is checked
// with RAS_shape_check before anything of it is queried or drawn. A damaged
// entry is listed as such and left off the sheet; the others are still listed
// and drawn.
//
// Exit codes:
//   0  the table was listed (and the sheet written, when one was asked for)
//      and every entry is sound
//   1  wrong usage: no table named, or more than two arguments
//   2  the table file cannot be opened or read
//   3  the file is no shape table that can be listed: shorter than 8 bytes,
//      2 GiB or longer, or its offset table runs past the end of the file
//   4  one or more entries are damaged (the rest were listed and drawn)
//   5  the sheet could not be written (the file cannot be created, the PNG
//      encoder failed, or the sheet would be too large); this wins over 4
//
// The sheet holds one cell per distinct shape offset, ordered by the first
// sound entry that names each shape and laid out row by row in a grid of
// ceil(sqrt(cells)) columns. Empty shapes and shapes that cannot be drawn
// from any sound entry get no cell. Every cell has the size of the largest
// visible box plus a margin on each side; cells are separated by one-pixel
// lines. Each shape is centred in its cell and coloured by the colour record
// of the first sound entry that names it. Colour indices that the record does
// not name, and every index of a shape without a record, are shown as the
// grey of their own value (index i as red = green = blue = i). The 6-bit DAC
// values of a record are widened to 8 bits as (v << 2) | (v >> 4); the upper
// two bits of a stored value are ignored, as the DAC ignores them.
//
// Transparent pixels show a muted magenta checkerboard (a colour that
// sprites rarely use, and far from the grey ramp), the separators and unused
// cells a dark fill, and the hot spot, when it falls inside the cell, a small
// yellow cross drawn over transparent pixels only. None of these colours is a
// grey, and each has a channel value that no widened DAC value can produce,
// (v & 3) != (v >> 6), so none of them can be mistaken for a shape's pixel.
#include "byte_order.h"
#include "raster.h"
#include "shape_table.h"

#include <algorithm>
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
};

const char *const usage_text =
    "Usage: SHPVIEW table.shp [sheet.png]\n"
    "\n"
    "Lists every entry of a shape table and, with a second name, draws each\n"
    "distinct shape into one cell of a PNG contact sheet.\n"
    "\n"
    "Columns: entry number; shape@ and record@, the byte offsets of the shape\n"
    "and of its colour record (- for none); bounds, the scanned rectangle as\n"
    "width x height; origin, the hot spot in that rectangle; box, the visible\n"
    "pixels min_x,min_y..max_x,max_y relative to the hot spot; size, the box as\n"
    "width x height; colours, the number of colours in the colour record;\n"
    "cell, the shape's cell on the sheet; note: a repeated shape, a damaged\n"
    "entry, or why a shape is not on the sheet.\n"
    "\n"
    "Exit codes: 0 all sound; 1 usage; 2 table unreadable; 3 not a shape table;\n"
    "4 damaged entries; 5 sheet not written.\n";

// Largest visible box, in either direction, that gets a cell on the sheet,
// and the largest sheet, in pixels, that is written at all.
constexpr int64_t max_shape_side = 4096;
constexpr int64_t max_sheet_pixels = int64_t(1) << 26;

// Sheet geometry and colours (see the top of the file for why these values).
constexpr int32_t cell_margin = 4;
constexpr int32_t checker_size = 4;
constexpr uint8_t checker_light[3] = {185, 113, 185};
constexpr uint8_t checker_dark[3] = {145, 81, 145};
constexpr uint8_t separator_fill[3] = {62, 62, 70};
constexpr uint8_t hot_spot_mark[3] = {254, 254, 33};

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

// Reads the whole file into table, allocated to exactly its length so that
// any read past its end is a read past the allocation. Result: an exit code.
int LoadTable(const char *name, std::vector<uint8_t> &table) {
    FILE *f = std::fopen(name, "rb");
    if (!f) {
        std::fprintf(stderr, "SHPVIEW: cannot open %s: %s\n", name, std::strerror(errno));
        return EXIT_UNREADABLE;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (data.size() + got > size_t(INT32_MAX)) {
            std::fclose(f);
            std::fprintf(stderr, "SHPVIEW: %s is 2 GiB or longer, too long for a shape table\n",
                         name);
            return EXIT_NOT_A_TABLE;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f);
    const int err = errno;
    std::fclose(f);
    if (failed) {
        std::fprintf(stderr, "SHPVIEW: cannot read %s: %s\n", name, std::strerror(err));
        return EXIT_UNREADABLE;
    }
    table.assign(data.begin(), data.end());
    return EXIT_OK;
}

// What is wrong with the colour record at offset at, by the rules of
// RAS_shape_check; empty when nothing is.
std::string RecordDamage(const std::vector<uint8_t> &table, uint32_t at) {
    const uint64_t length = table.size();
    if (at == 0) {
        return "";
    }
    if (uint64_t(at) + 4 > length) {
        return "colour record lies past the end of the file";
    }
    const uint32_t items = GetLE32(table.data() + at);
    if (items > 256) {
        return "colour record claims " + std::to_string(items) + " colours";
    }
    if (uint64_t(at) + 4 + 4 * uint64_t(items) > length) {
        return "colour record runs past the end of the file";
    }
    return "";
}

// Why RAS_shape_check refused entry n, as far as the offsets tell; what is
// left is a fault in the encoded rows.
std::string DamageOf(const std::vector<uint8_t> &table, const ENTRY &e) {
    if (uint64_t(e.shape_at) + RAS_SHAPE_HEADER > table.size()) {
        return "shape header lies past the end of the file";
    }
    if (std::string record = RecordDamage(table, e.record_at); !record.empty()) {
        return record;
    }
    return "rows run past the end of the file or outside the shape's box";
}

// Whether entry n passes RAS_shape_check (the offset table is known to lie
// inside the file). The check walks all of a shape's rows, and any number of
// entries may name one shape, so the verdict on each shape offset is kept:
// once the entry's colour record passes, the check's result is the verdict
// on its shape alone.
bool EntrySound(const std::vector<uint8_t> &table, int32_t n, const ENTRY &e,
                std::unordered_map<uint32_t, bool> &shape_sound) {
    if (!RecordDamage(table, e.record_at).empty()) {
        return false;
    }
    const auto [known, is_new] = shape_sound.emplace(e.shape_at, false);
    if (is_new) {
        known->second = RAS_shape_check(table.data(), int32_t(table.size()), n) == 0;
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

// The 8-bit colours of an entry's pixels: the grey ramp, overlaid by the
// entry's colour record.
void EntryColours(const std::vector<uint8_t> &table, int32_t n, uint8_t rgb[768]) {
    for (int i = 0; i < 256; i++) {
        std::memset(rgb + 3 * i, i, 3);
    }
    const int32_t count = RAS_shape_colors(table.data(), n, nullptr);
    std::vector<uint8_t> items(size_t(count) * 4);
    RAS_shape_colors(table.data(), n, items.data());
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *item = &items[size_t(i) * 4];
        for (int c = 0; c < 3; c++) {
            const uint8_t v = item[1 + c] & 63;
            rgb[3 * item[0] + c] = uint8_t((v << 2) | (v >> 4));
        }
    }
}

struct SHEET {
    int32_t columns, rows;
    int32_t cell_w, cell_h;
    int32_t width, height;
    std::vector<uint8_t> rgb;
};

void Put(SHEET &s, int64_t x, int64_t y, const uint8_t colour[3]) {
    std::memcpy(&s.rgb[(size_t(y) * size_t(s.width) + size_t(x)) * 3], colour, 3);
}

// Draws the shape of entry n into the cell whose interior starts at sheet
// point (cx, cy), its visible box at (ox, oy) inside the cell.
void DrawCell(SHEET &s, const std::vector<uint8_t> &table, int32_t n, const ENTRY &e, int32_t cx,
              int32_t cy) {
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
    EntryColours(table, n, colours);
    std::vector<bool> drawn(area);
    for (int32_t y = 0; y < s.cell_h; y++) {
        for (int32_t x = 0; x < s.cell_w; x++) {
            const size_t i = size_t(y) * size_t(s.cell_w) + size_t(x);
            drawn[i] = over0[i] == over255[i];
            if (drawn[i]) {
                Put(s, cx + x, cy + y, colours + 3 * over0[i]);
            } else {
                const bool light = ((x / checker_size) + (y / checker_size)) % 2 == 0;
                Put(s, cx + x, cy + y, light ? checker_light : checker_dark);
            }
        }
    }
    // A cross of radius 2 on the hot spot, over transparent pixels only.
    for (int d = -2; d <= 2; d++) {
        const int64_t points[2][2] = {{hot_x + d, hot_y}, {hot_x, hot_y + d}};
        for (const auto &p : points) {
            if (p[0] >= 0 && p[0] < s.cell_w && p[1] >= 0 && p[1] < s.cell_h &&
                !drawn[size_t(p[1]) * size_t(s.cell_w) + size_t(p[0])]) {
                Put(s, cx + p[0], cy + p[1], hot_spot_mark);
            }
        }
    }
}

// libpng reports errors through a callback that must not return.
char png_message[256];

void PngError(png_structp png, png_const_charp message) {
    std::snprintf(png_message, sizeof png_message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Writes the sheet as an 8-bit RGB PNG. Result: true, or false with
// png_message saying why. Nothing with a destructor lives across setjmp.
bool WritePng(FILE *f, const SHEET &s) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        std::snprintf(png_message, sizeof png_message, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(png_message, sizeof png_message, "cannot start the PNG encoder");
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

// Lays out the cells, draws them and writes the sheet. Result: an exit code.
int MakeSheet(const char *name, const std::vector<uint8_t> &table,
              const std::vector<ENTRY> &entries, const std::vector<CELL> &cells) {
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
    if (width * height > max_sheet_pixels) {
        std::fprintf(stderr,
                     "SHPVIEW: the sheet would be %lldx%lld pixels, more than %lld; not written\n",
                     (long long)width, (long long)height, (long long)max_sheet_pixels);
        return EXIT_NO_SHEET;
    }
    s.width = int32_t(width);
    s.height = int32_t(height);
    s.rgb.resize(size_t(width * height) * 3);
    for (size_t i = 0; i < s.rgb.size(); i += 3) {
        std::memcpy(&s.rgb[i], separator_fill, 3);
    }
    for (size_t k = 0; k < cells.size(); k++) {
        const int32_t col = int32_t(k % size_t(s.columns)), row = int32_t(k / size_t(s.columns));
        const int32_t n_entry = cells[k].entry;
        DrawCell(s, table, n_entry, entries[size_t(n_entry)], 1 + col * (s.cell_w + 1),
                 1 + row * (s.cell_h + 1));
    }

    FILE *f = std::fopen(name, "wb");
    if (!f) {
        std::fprintf(stderr, "SHPVIEW: cannot create %s: %s\n", name, std::strerror(errno));
        return EXIT_NO_SHEET;
    }
    const bool written = WritePng(f, s);
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "SHPVIEW: cannot write %s: %s\n", name,
                     written ? std::strerror(errno) : png_message);
        std::remove(name);
        return EXIT_NO_SHEET;
    }
    std::printf("%s: %s in %s x %s, cells %dx%d pixels\n", name,
                Plural(cells.size(), "shape", "shapes").c_str(),
                Plural(uint64_t(s.columns), "column", "columns").c_str(),
                Plural(uint64_t(s.rows), "row", "rows").c_str(), s.cell_w, s.cell_h);
    return EXIT_OK;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fputs(usage_text, stdout);
        return EXIT_USAGE;
    }
    const char *table_name = argv[1];
    const char *sheet_name = argc == 3 ? argv[2] : nullptr;

    std::vector<uint8_t> table;
    if (const int r = LoadTable(table_name, table); r != EXIT_OK) {
        return r;
    }
    if (table.size() < 8) {
        std::fprintf(stderr,
                     "SHPVIEW: %s is %zu bytes long, too short for a shape table (8 at least)\n",
                     table_name, table.size());
        return EXIT_NOT_A_TABLE;
    }
    const uint8_t *t = table.data();
    const uint32_t count = RAS_shape_count(t);
    if (8 + 8 * uint64_t(count) > table.size()) {
        std::fprintf(stderr,
                     "SHPVIEW: %s: the offset table of %u entries needs %llu bytes, the file has "
                     "%zu\n",
                     table_name, count, (unsigned long long)(8 + 8 * uint64_t(count)),
                     table.size());
        return EXIT_NOT_A_TABLE;
    }

    // Distinct shapes and colour records are counted as RAS_shape_list and
    // RAS_shape_palette_list count them, by hashing rather than by comparing
    // every entry with every earlier one, which a table of many entries would
    // make take hours. The colour-record count leaves out "no record".
    std::vector<ENTRY> entries(count);
    std::unordered_map<uint32_t, int32_t> first_with_shape; // shape offset -> entry
    std::unordered_set<uint32_t> record_offsets;            // colour records but 0
    std::unordered_map<uint32_t, bool> shape_sound;         // shape offset -> verdict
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
        if (!EntrySound(table, n, e, shape_sound)) {
            e.damaged = true;
            e.damage = DamageOf(table, e);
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
        if (MakeSheet(sheet_name, table, entries, cells) != EXIT_OK) {
            result = EXIT_NO_SHEET;
        }
    }
    return result;
}
