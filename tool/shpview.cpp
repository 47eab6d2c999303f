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
// This file reads the command line, the palette and the table, and checks
// every entry; shpview_listing.h prints the listing, shpview_sheet.h draws
// the sheet (and says how it looks).
#include "picture_kind.h"
#include "raster.h"
#include "shape_table.h"
#include "shpview_listing.h"
#include "shpview_sheet.h"
#include "vga_palette.h"
#include "whole_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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
        e.off_sheet = SheetRefusal(e);
        if (e.off_sheet.empty()) {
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
        if (!MakeSheet(sheet_name, table, entries, cells, fallback, o.scale)) {
            result = EXIT_NO_SHEET;
        }
    }
    return result;
}
