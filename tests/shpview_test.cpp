// SHPVIEW end to end: tables are built with the shape encoder (or compiled by
// CELCUT), the viewer is run on them, and its listing, exit code, messages
// and PNG contact sheet are checked. The sheet is decoded with libpng.
#include "byte_order.h"
#include "raster.h"
#include "test_support.h"
#include "vga_palette.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kShpview = SHPVIEW_PATH;

// A run of the viewer with its standard error, which Run leaves alone,
// caught in a file of dir.
struct Outcome {
    int exit_code;
    std::string out, err;
};

Outcome RunViewer(const TempDir &dir, const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", dir / "stderr",
                                     kShpview};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = ::Run(argv);
    const Bytes err = ReadFile(dir / "stderr");
    return Outcome{r.exit_code, r.out, std::string(err.begin(), err.end())};
}

// A picture to cut one shape from: all of it, with a transparent colour and
// a hot spot relative to its top-left corner.
struct Sprite {
    int32_t width, height;
    Bytes pixels;
    uint8_t transparent;
    int32_t hot_x, hot_y;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
};

Bytes Encode(const Sprite &s) {
    Bytes px = s.pixels;
    RAS_WINDOW w{px.data(), s.width - 1, s.height - 1, nullptr, nullptr};
    RAS_PANE pane{&w, 0, 0, s.width - 1, s.height - 1};
    const int32_t n = RAS_shape_scan(&pane, s.transparent, s.hot_x, s.hot_y, nullptr);
    EXPECT_GE(n, RAS_SHAPE_HEADER);
    Bytes out(size_t(std::max(n, 0)));
    RAS_shape_scan(&pane, s.transparent, s.hot_x, s.hot_y, out.data());
    return out;
}

// The box of visible pixels relative to the hot spot, found pixel by pixel.
struct Box {
    int32_t min_x = 1 << 30, min_y = 1 << 30, max_x = -(1 << 30), max_y = -(1 << 30);
    bool empty() const { return max_x < min_x; }
};

Box VisibleBox(const Sprite &s) {
    Box b;
    for (int32_t y = 0; y < s.height; y++) {
        for (int32_t x = 0; x < s.width; x++) {
            if (s.at(x, y) != s.transparent) {
                b.min_x = std::min(b.min_x, x - s.hot_x);
                b.max_x = std::max(b.max_x, x - s.hot_x);
                b.min_y = std::min(b.min_y, y - s.hot_y);
                b.max_y = std::max(b.max_y, y - s.hot_y);
            }
        }
    }
    return b;
}

struct Item {
    uint8_t index, red, green, blue;
};

Bytes ColourRecord(const std::vector<Item> &items) {
    Bytes bytes;
    for (const Item &i : items) {
        bytes.insert(bytes.end(), {i.index, i.red, i.green, i.blue});
    }
    return ::ColourRecord(bytes);
}

// A table file: the offset table, then the blobs (shapes and colour
// records) in order. Entry i names blobs shape[i] and record[i] (-1: none).
struct Table {
    Bytes bytes;
    std::vector<uint32_t> at; // offset of each blob
};

Table MakeTable(const std::vector<Bytes> &blobs, const std::vector<std::pair<int, int>> &entries) {
    return Table{ShapeTable(blobs, entries), BlockOffsets(blobs, entries.size())};
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Words(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// The listing's row for each of count entries: the lines after the table's
// header line and the column header row.
std::vector<std::vector<std::string>> EntryRows(const std::string &out, size_t count) {
    const std::vector<std::string> lines = Lines(out);
    std::vector<std::vector<std::string>> rows;
    EXPECT_GE(lines.size(), count + 2) << out;
    for (size_t i = 0; i < count && i + 2 < lines.size(); i++) {
        rows.push_back(Words(lines[i + 2]));
        EXPECT_EQ(rows.back().at(0), std::to_string(i)) << lines[i + 2];
    }
    return rows;
}

// Columns of a row of a sound entry.
enum { ENTRY, SHAPE_AT, RECORD_AT, BOUNDS, ORIGIN, BOX, SIZE, COLOURS, CELL, NOTE };

std::string NoteOf(const std::vector<std::string> &row) {
    std::string note;
    for (size_t i = NOTE; i < row.size(); i++) {
        note += (note.empty() ? "" : " ") + row[i];
    }
    return note;
}

std::string BoxText(const Box &b) {
    return std::to_string(b.min_x) + "," + std::to_string(b.min_y) + ".." +
           std::to_string(b.max_x) + "," + std::to_string(b.max_y);
}

// A 6-bit DAC value widened to 8 bits.
uint8_t Widen(uint8_t v) {
    return uint8_t((v << 2) | (v >> 4));
}

// True for a colour that a shape's pixel can have: three widened DAC values.
// The sheet's background and the hot-spot marker must never be one.
bool ShapeColour(const uint8_t *c) {
    return std::all_of(c, c + 3, [](uint8_t v) { return (v & 3) == (v >> 6); });
}

// The hot-spot marker: a light core inside a dark outline.
const Bytes kMarkCore = {254, 254, 33}, kMarkOutline = {17, 17, 17};

bool Is(const uint8_t *c, const Bytes &colour) {
    return std::equal(colour.begin(), colour.end(), c);
}

bool MarkColour(const uint8_t *c) {
    return Is(c, kMarkCore) || Is(c, kMarkOutline);
}

// The sheet's grid as the viewer's closing line states it: cells in pixels
// of the unscaled sheet, the scale, and the size of the PNG.
struct Grid {
    int cells = 0, columns = 0, rows = 0, cell_w = 0, cell_h = 0;
    int scale = 0, width = 0, height = 0;
};

Grid GridOf(const std::string &out, const std::string &sheet) {
    Grid g;
    const size_t at = out.rfind(sheet + ": ");
    EXPECT_NE(at, std::string::npos) << out;
    if (at != std::string::npos) {
        EXPECT_EQ(
            std::sscanf(out.c_str() + at + sheet.size() + 2,
                        "%d %*s in %d %*s x %d %*s cells %dx%d pixels, scale %d: %dx%d pixels",
                        &g.cells, &g.columns, &g.rows, &g.cell_w, &g.cell_h, &g.scale, &g.width,
                        &g.height),
            8)
            << out;
    }
    return g;
}

// Pixel (x, y) of the unscaled sheet: the centre of its block.
const uint8_t *Pixel(const RgbPicture &img, const Grid &g, int32_t x, int32_t y) {
    return img.at(uint32_t(x * g.scale + g.scale / 2), uint32_t(y * g.scale + g.scale / 2));
}

// Checks cell k of the sheet: it shows the sprite's visible pixels, each in
// colours[index] (8-bit RGB), as one block the size of the visible box, and
// background everywhere else, the sprite's transparent pixels included;
// near the hot spot the marker may stand instead. Pixels are those of the
// unscaled sheet, each read at the centre of its block.
void ExpectCell(const RgbPicture &img, const Grid &g, int k, const Sprite &s,
                const uint8_t *colours) {
    SCOPED_TRACE("cell " + std::to_string(k));
    ASSERT_GT(g.scale, 0);
    ASSERT_EQ(img.width, uint32_t(g.width));
    ASSERT_EQ(img.height, uint32_t(g.height));
    const int32_t cx = 1 + (k % g.columns) * (g.cell_w + 1);
    const int32_t cy = 1 + (k / g.columns) * (g.cell_h + 1);
    ASSERT_LE(int64_t(cx + g.cell_w) * g.scale, g.width);
    ASSERT_LE(int64_t(cy + g.cell_h) * g.scale, g.height);
    Box found;
    for (int32_t y = 0; y < g.cell_h; y++) {
        for (int32_t x = 0; x < g.cell_w; x++) {
            if (ShapeColour(Pixel(img, g, cx + x, cy + y))) {
                found.min_x = std::min(found.min_x, x);
                found.max_x = std::max(found.max_x, x);
                found.min_y = std::min(found.min_y, y);
                found.max_y = std::max(found.max_y, y);
            }
        }
    }
    const Box box = VisibleBox(s);
    ASSERT_EQ(found.max_x - found.min_x, box.max_x - box.min_x);
    ASSERT_EQ(found.max_y - found.min_y, box.max_y - box.min_y);
    // The hot spot relative to the box's top-left corner.
    const int32_t hot_x = -box.min_x, hot_y = -box.min_y;
    for (int32_t y = 0; y <= box.max_y - box.min_y; y++) {
        for (int32_t x = 0; x <= box.max_x - box.min_x; x++) {
            const uint8_t v = s.at(box.min_x + s.hot_x + x, box.min_y + s.hot_y + y);
            const uint8_t *got = Pixel(img, g, cx + found.min_x + x, cy + found.min_y + y);
            if (std::abs(x - hot_x) <= 2 && std::abs(y - hot_y) <= 2 && MarkColour(got)) {
                continue;
            }
            if (v == s.transparent) {
                EXPECT_FALSE(ShapeColour(got)) << "transparent pixel " << x << "," << y;
            } else {
                EXPECT_EQ(Bytes(got, got + 3), Bytes(colours + 3 * v, colours + 3 * v + 3))
                    << "pixel " << x << "," << y << " of colour " << int(v);
            }
        }
    }
}

// The VGA palette widened to 8 bits.
Bytes VgaColours() {
    Bytes rgb;
    for (const auto &c : kVgaDefaultPalette) {
        rgb.insert(rgb.end(), {Widen(c[0]), Widen(c[1]), Widen(c[2])});
    }
    return rgb;
}

// The colours a sheet gives an entry: the fallback palette (8-bit), overlaid
// by its record.
std::vector<uint8_t> Colours(const std::vector<Item> &record,
                             const Bytes &fallback = VgaColours()) {
    std::vector<uint8_t> rgb = fallback;
    for (const Item &i : record) {
        rgb[3 * i.index] = Widen(i.red);
        rgb[3 * i.index + 1] = Widen(i.green);
        rgb[3 * i.index + 2] = Widen(i.blue);
    }
    return rgb;
}

// The fixture: four shapes and two colour records behind seven entries.
//   entry 0: ring (colours 1, 2, 3; hole), record A naming 1 and 2
//   entry 1: block (colour 200), no record, hot spot far outside it
//   entry 2: ring again, no record
//   entry 3: an empty shape, record B
//   entry 4: block again, record B
//   entry 5: dots (colours 7 and 0) on transparent 9, record B naming 7
//            only
//   entry 6: a line too wide for the sheet, no record
struct Fixture {
    Sprite ring{5,
                4,
                {1, 1, 2, 1, 1, //
                 1, 0, 0, 0, 3, //
                 1, 0, 0, 0, 3, //
                 2, 2, 2, 2, 2},
                0,
                2,
                1};
    Sprite block{3, 2, Bytes(6, 200), 0, -4, -2};
    Sprite empty{4, 3, Bytes(12, 5), 5, 1, 1};
    Sprite dots{6,
                5,
                {9, 9, 9, 9, 9, 9, //
                 9, 7, 9, 9, 9, 9, //
                 9, 9, 9, 7, 9, 9, //
                 9, 9, 9, 9, 0, 9, //
                 9, 9, 9, 9, 9, 9},
                9,
                3,
                2};
    Sprite wide{4097, 1, Bytes(4097, 1), 0, 0, 0};
    std::vector<Item> record_a{{1, 63, 0, 0}, {2, 0, 40, 63}};
    std::vector<Item> record_b{{7, 10, 20, 30}};
    Table table;
    Fixture() {
        table = MakeTable({Encode(ring), Encode(block), Encode(empty), ColourRecord(record_a),
                           Encode(dots), ColourRecord(record_b), Encode(wide)},
                          {{0, 3}, {1, -1}, {0, -1}, {2, 5}, {1, 5}, {4, 5}, {6, -1}});
    }
};

TEST(Shpview, ListsEntriesWithOffsetsBoxesColoursAndRepeats) {
    const Fixture f;
    TempDir dir;
    WriteFile(dir / "t.shp", f.table.bytes);
    const RunResult r = ::Run({kShpview, dir / "t.shp"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Lines(r.out).at(0), dir / "t.shp" +
                                      ": version \"1.10\", 7 entries, 5 distinct shapes, "
                                      "2 colour records");

    const auto rows = EntryRows(r.out, 7);
    ASSERT_EQ(rows.size(), 7u);
    const struct {
        const Sprite *sprite;
        int blob, record;
        const char *bounds, *origin;
        int colours;
        const char *cell, *note;
    } expected[] = {
        {&f.ring, 0, 3, "5x4", "2,1", 2, "0", ""},
        {&f.block, 1, -1, "3x2", "-4,-2", 0, "1", ""},
        {&f.ring, 0, -1, "5x4", "2,1", 0, "0", "same shape as entry 0"},
        {&f.empty, 2, 5, "4x3", "1,1", 1, "-", ""},
        {&f.block, 1, 5, "3x2", "-4,-2", 1, "1", "same shape as entry 1"},
        {&f.dots, 4, 5, "6x5", "3,2", 1, "2", ""},
        {&f.wide, 6, -1, "4097x1", "0,0", 0, "-", "too large for the sheet"},
    };
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const auto &row = rows[i];
        const auto &e = expected[i];
        ASSERT_GE(row.size(), size_t(NOTE));
        EXPECT_EQ(row[SHAPE_AT], std::to_string(f.table.at[size_t(e.blob)]));
        EXPECT_EQ(row[RECORD_AT],
                  e.record < 0 ? "-" : std::to_string(f.table.at[size_t(e.record)]));
        EXPECT_EQ(row[BOUNDS], e.bounds);
        EXPECT_EQ(row[ORIGIN], e.origin);
        const Box box = VisibleBox(*e.sprite);
        EXPECT_EQ(row[BOX], box.empty() ? "empty" : BoxText(box));
        EXPECT_EQ(row[SIZE], box.empty() ? "-"
                                         : std::to_string(box.max_x - box.min_x + 1) + "x" +
                                               std::to_string(box.max_y - box.min_y + 1));
        EXPECT_EQ(row[COLOURS], std::to_string(e.colours));
        EXPECT_EQ(row[CELL], e.cell);
        EXPECT_EQ(NoteOf(row), e.note);
    }
}

TEST(Shpview, SheetShowsEachShapeInItsOwnColoursOverABackground) {
    const Fixture f;
    TempDir dir;
    WriteFile(dir / "t.shp", f.table.bytes);
    const RunResult r = ::Run({kShpview, dir / "t.shp", dir / "sheet.png"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Grid g = GridOf(r.out, dir / "sheet.png");
    // The empty shape and the one too wide get no cell, and the wide one
    // does not widen the others.
    EXPECT_EQ(g.cells, 3);
    EXPECT_EQ(g.columns, 2);
    EXPECT_EQ(g.rows, 2);
    EXPECT_LT(g.cell_w, 40);
    const RgbPicture img = ReadPng(dir / "sheet.png");
    ASSERT_FALSE(img.rgb.empty());

    // Each shape shows the colours of the first entry that names it: the
    // ring record A's (colour 3, which A does not name, in the VGA palette),
    // the block the VGA palette, the dots record B's (0, unnamed, as VGA 0).
    ExpectCell(img, g, 0, f.ring, Colours(f.record_a).data());
    ExpectCell(img, g, 1, f.block, Colours({}).data());
    ExpectCell(img, g, 2, f.dots, Colours(f.record_b).data());

    // Nothing that could be a shape's pixel outside the cells.
    uint32_t strays = 0;
    for (uint32_t y = 0; y < img.height; y++) {
        for (uint32_t x = 0; x < img.width; x++) {
            const uint32_t px = x / uint32_t(g.scale), py = y / uint32_t(g.scale);
            const uint32_t col = px / uint32_t(g.cell_w + 1), row = py / uint32_t(g.cell_h + 1);
            const bool in_cell = px % uint32_t(g.cell_w + 1) != 0 &&
                                 py % uint32_t(g.cell_h + 1) != 0 &&
                                 int(row * uint32_t(g.columns) + col) < g.cells;
            strays += !in_cell && ShapeColour(img.at(x, y));
        }
    }
    EXPECT_EQ(strays, 0u);
}

// A shape record of a box 2 pixels wide and 2 rows high whose first row
// holds a run of 5: inside the file, outside its box.
Bytes OverlongRow() {
    return ShapeRecord(0, 0, 1, 1, {10, 4, 0, 4, 4, 0});
}

TEST(Shpview, DamagedEntriesAreReportedAndLeftOffTheSheet) {
    const Fixture f;
    const Bytes ring = Encode(f.ring), block = Encode(f.block);
    Bytes too_many = ColourRecord(f.record_a);
    PutLE32(too_many.data(), 300);
    // The last blob is the block with its last row cut short, so that the
    // file ends inside it.
    const Bytes cut(block.begin(), block.end() - 2);
    Table t = MakeTable({ring, ColourRecord(f.record_a), too_many, OverlongRow(), cut},
                        {{0, 1}, {0, 2}, {3, -1}, {0, 1}, {4, -1}, {0, 1}, {0, 1}});
    // Entry 5's shape and entry 6's colour record lie past the end.
    PutLE32(t.bytes.data() + 8 + 8 * 5, uint32_t(t.bytes.size()) - 10);
    PutLE32(t.bytes.data() + 12 + 8 * 6, uint32_t(t.bytes.size()) - 2);

    TempDir dir;
    WriteFile(dir / "t.shp", t.bytes);
    const RunResult r = ::Run({kShpview, dir / "t.shp", dir / "sheet.png"});
    EXPECT_EQ(r.exit_code, 4) << r.out;
    const auto rows = EntryRows(r.out, 7);
    ASSERT_EQ(rows.size(), 7u);
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(r.out);
        const bool sound = i == 0 || i == 3;
        ASSERT_GE(rows[i].size(), 4u);
        EXPECT_EQ(rows[i][3] == "DAMAGED:", !sound) << "entry " << i;
    }
    EXPECT_EQ(NoteOf(rows[3]), "same shape as entry 0");
    EXPECT_NE(r.out.find("5 of 7 entries damaged"), std::string::npos) << r.out;

    const Grid g = GridOf(r.out, dir / "sheet.png");
    EXPECT_EQ(g.cells, 1);
    const RgbPicture img = ReadPng(dir / "sheet.png");
    ASSERT_FALSE(img.rgb.empty());
    ExpectCell(img, g, 0, f.ring, Colours(f.record_a).data());
}

// A GIF of one pixel with the given global colour table (0 to 256 colours,
// rounded up to a power of two by black entries; none: no table at all).
Bytes MakeGif(const Bytes &colours) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    if (!colours.empty()) {
        int bits = 1;
        while ((3 << bits) < int(colours.size())) {
            bits++;
        }
        gif[10] = uint8_t(0x80 | (bits - 1));
        Bytes table = colours;
        table.resize(size_t(3 << bits), 0);
        gif.insert(gif.end(), table.begin(), table.end());
    }
    // The image: descriptor, minimum code size 2, codes clear, 0, end.
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return gif;
}

TEST(Shpview, RefusesWhatItCannotListOrWrite) {
    TempDir dir;
    const Fixture f;
    WriteFile(dir / "good.shp", f.table.bytes);
    WriteFile(dir / "empty.shp", {});
    WriteFile(dir / "seven.shp", {'1', '.', '1', '0', 1, 0, 0});
    WriteFile(dir / "version.shp", {'1', '.', '0', '0', 0, 0, 0, 0});
    // A count of 2 with room for one entry's offsets only.
    WriteFile(dir / "short_offsets.shp", {'1', '.', '1', '0', 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes pixel = {0}, colours = TestColours(256);
    Bytes unmarked = MakePcx(1, 1, pixel.data(), colours.data());
    unmarked[unmarked.size() - 769] = 0;
    WriteFile(dir / "unmarked.pcx", unmarked);
    WriteFile(dir / "plain.gif", MakeGif({}));
    const std::string usage = "Usage: SHPVIEW [--scale N] [--palette FILE] table.shp [sheet.png]\n";
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string err; // what standard error holds (besides "SHPVIEW: ")
    } cases[] = {
        {{}, 1, ""},
        {{dir / "good.shp", dir / "a.png", dir / "b.png"}, 1, "more than a table and a sheet"},
        {{"--scale", "0", dir / "good.shp"}, 1, "--scale needs a whole number from 1 to 100"},
        {{"--scale=101", dir / "good.shp"},
         1,
         "--scale needs a whole number from 1 to 100, not \"101\""},
        {{"--scale", "2x", dir / "good.shp"},
         1,
         "--scale needs a whole number from 1 to 100, not \"2x\""},
        {{dir / "good.shp", "--scale"}, 1, "--scale needs a value"},
        {{"--zoom", dir / "good.shp"}, 1, "unknown option --zoom"},
        {{dir / "missing.shp"}, 2, "cannot open " + dir / "missing.shp"},
        {{dir.path}, 2, "cannot read " + dir.path},
        {{dir / "empty.shp"}, 3, dir / "empty.shp is 0 bytes long, too short"},
        {{dir / "seven.shp"}, 3, dir / "seven.shp is 7 bytes long, too short"},
        {{dir / "version.shp"},
         3,
         dir / "version.shp starts with \"1.00\", not the version text \"1.10\""},
        {{dir / "short_offsets.shp"},
         3,
         dir / "short_offsets.shp: the offset table of 2 entries needs 24 bytes, the file has 16"},
        {{dir / "good.shp", dir / "no/such/dir/sheet.png"},
         5,
         "cannot create " + dir / "no/such/dir/sheet.png"},
        {{"--palette", dir / "missing.pcx", dir / "good.shp"},
         6,
         "cannot open palette file " + dir / "missing.pcx"},
        {{"--palette", dir / "good.shp", dir / "good.shp"},
         6,
         "palette file " + dir / "good.shp" + " gives no palette: not a PCX, LBM or GIF picture"},
        {{"--palette", dir / "unmarked.pcx", dir / "good.shp"},
         6,
         "palette file " + dir / "unmarked.pcx" +
             " gives no palette: the PCX picture has no 256-colour palette"},
        {{"--palette", dir / "plain.gif", dir / "good.shp"},
         6,
         "palette file " + dir / "plain.gif" +
             " gives no palette: the GIF picture has neither a global nor a local colour table"},
    };
    for (const auto &c : cases) {
        std::string call;
        for (const std::string &a : c.args) {
            call += " " + a;
        }
        SCOPED_TRACE("SHPVIEW" + call);
        const Outcome r = RunViewer(dir, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        if (c.exit_code == 1) {
            EXPECT_EQ(r.out, usage + r.out.substr(usage.size())) << r.out;
        } else {
            // Nothing is listed for a table that cannot be read or used.
            EXPECT_EQ(r.out.empty(), c.exit_code != 5) << r.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("SHPVIEW: " + c.err, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }

    // --help and -h print the usage on standard output and succeed, whatever
    // else is on the line.
    for (const char *help : {"--help", "-h"}) {
        const Outcome r = RunViewer(dir, {help, dir / "missing.shp"});
        EXPECT_EQ(r.exit_code, 0) << help;
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Shpview, ListsATableCompiledByCelcut) {
    TempDir dir;
    ASSERT_EQ(::Run({CELCUT_PATH, "sprites.rsp", dir / "s.shp"}, EXAMPLES_DIR).exit_code, 0);
    const Bytes table = ReadFile(dir / "s.shp");
    const RunResult r = ::Run({kShpview, dir / "s.shp", dir / "s.png"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const uint32_t count = GetLE32(table.data() + 4);
    ASSERT_EQ(count, 6u);
    EXPECT_NE(Lines(r.out).at(0).find(", 6 entries, 5 distinct shapes, "), std::string::npos)
        << r.out;
    const auto rows = EntryRows(r.out, count);
    ASSERT_EQ(rows.size(), count);
    for (uint32_t i = 0; i < count; i++) {
        ASSERT_GT(rows[i].size(), size_t(CELL));
        EXPECT_EQ(rows[i][SHAPE_AT], std::to_string(GetLE32(table.data() + 8 + 8 * i)));
    }
    // The last line asks for the ball again and shares its shape.
    EXPECT_EQ(NoteOf(rows[5]), "same shape as entry 0");
    EXPECT_EQ(rows[5][CELL], rows[0][CELL]);
    EXPECT_EQ(GridOf(r.out, dir / "s.png").cells, 5);
}

// One solid shape of colour 1 with its hot spot on an opaque pixel, no
// colour record: drawn at --scale 1, 3 and the default, each sheet is the
// one at scale 1 enlarged, and the marker is centred on the hot spot's block
// and outlined all round, over the shape's VGA blue.
TEST(Shpview, SheetIsScaledAndMarksTheHotSpotOverTheShape) {
    const Sprite solid{7, 5, Bytes(35, 1), 0, 3, 2};
    TempDir dir;
    WriteFile(dir / "t.shp", ShapeTable({Encode(solid)}, {{0, -1}}));
    const Bytes blue = {0, 0, 170}; // VGA colour 1, (0, 0, 42) widened

    RgbPicture unscaled;
    Grid base;
    for (const char *scale : {"1", "3", ""}) {
        SCOPED_TRACE(std::string("scale ") + (*scale ? scale : "default"));
        std::vector<std::string> args = {dir / "t.shp", dir / "s.png"};
        if (*scale) {
            args.insert(args.begin(), {"--scale", scale});
        }
        const Outcome r = RunViewer(dir, args);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const Grid g = GridOf(r.out, dir / "s.png");
        const RgbPicture img = ReadPng(dir / "s.png");
        ASSERT_EQ(img.width, uint32_t(g.width));
        ASSERT_EQ(img.height, uint32_t(g.height));
        if (*scale) {
            EXPECT_EQ(g.scale, std::stoi(scale));
        } else {
            // The smallest scale that makes the sheet 800 pixels wide.
            EXPECT_GE(img.width, 800u);
            EXPECT_LT(unscaled.width * uint32_t(g.scale - 1), 800u);
        }
        if (g.scale == 1) {
            unscaled = img;
            base = g;
        }
        ASSERT_EQ(img.width, unscaled.width * uint32_t(g.scale));
        ASSERT_EQ(img.height, unscaled.height * uint32_t(g.scale));
        ASSERT_EQ(g.cell_w, base.cell_w);
        ASSERT_EQ(g.cell_h, base.cell_h);

        // The shape's top-left pixel, found at scale 1 where the marker
        // leaves the corners alone, gives the hot spot's block.
        const auto corner = [&](uint32_t &x, uint32_t &y) {
            for (y = 0; y < unscaled.height; y++) {
                for (x = 0; x < unscaled.width; x++) {
                    if (Is(unscaled.at(x, y), blue)) {
                        return;
                    }
                }
            }
        };
        uint32_t left = 0, top = 0;
        corner(left, top);
        ASSERT_LT(top, unscaled.height);
        const uint32_t s = uint32_t(g.scale);
        const uint32_t hot_x = (left + 3) * s + s / 2, hot_y = (top + 2) * s + s / 2;
        EXPECT_TRUE(Is(img.at(hot_x, hot_y), kMarkCore));
        // The core's run through the centre, each way, is centred on it and
        // reaches beyond the hot spot's block.
        for (const bool across : {true, false}) {
            const auto at = [&](int32_t d) {
                return across ? img.at(uint32_t(int32_t(hot_x) + d), hot_y)
                              : img.at(hot_x, uint32_t(int32_t(hot_y) + d));
            };
            int32_t before = 0, after = 0;
            while (Is(at(-before - 1), kMarkCore)) {
                before++;
            }
            while (Is(at(after + 1), kMarkCore)) {
                after++;
            }
            EXPECT_EQ(before, after) << (across ? "across" : "down");
            EXPECT_GE(before, std::max<int32_t>(3, int32_t(s))) << (across ? "across" : "down");
            EXPECT_TRUE(Is(at(after + 1), kMarkOutline));
        }
        // The core never touches anything but itself and the outline, and
        // every pixel is either the marker's, or the enlarged pixel of the
        // unscaled sheet (where the marker is not).
        uint32_t core = 0, outline = 0, differ = 0;
        for (uint32_t y = 0; y < img.height; y++) {
            for (uint32_t x = 0; x < img.width; x++) {
                const uint8_t *c = img.at(x, y);
                if (Is(c, kMarkCore)) {
                    core++;
                    for (uint32_t ny = y - 1; ny <= y + 1; ny++) {
                        for (uint32_t nx = x - 1; nx <= x + 1; nx++) {
                            EXPECT_TRUE(MarkColour(img.at(nx, ny))) << nx << "," << ny;
                        }
                    }
                } else if (Is(c, kMarkOutline)) {
                    outline++;
                } else if (!MarkColour(unscaled.at(x / s, y / s))) {
                    differ += !std::equal(c, c + 3, unscaled.at(x / s, y / s));
                }
            }
        }
        EXPECT_GT(core, 0u);
        EXPECT_GT(outline, core / 2);
        EXPECT_EQ(differ, 0u);
        // Away from the marker the shape keeps its colour.
        EXPECT_TRUE(Is(img.at(left * s, top * s), blue));
        EXPECT_TRUE(Is(img.at((left + 6) * s + s - 1, (top + 4) * s + s - 1), blue));
    }
}

// The fallback palette read from a picture: all of a PCX's 256 colours, or
// a GIF's two with the VGA palette for the rest. Colour records still win
// where they name an index.
TEST(Shpview, PaletteFileReplacesTheVgaColours) {
    const Fixture f;
    TempDir dir;
    WriteFile(dir / "t.shp", f.table.bytes);
    const Bytes pixel = {0}, pcx_colours = TestColours(256, 9);
    WriteFile(dir / "p.pcx", MakePcx(1, 1, pixel.data(), pcx_colours.data()));
    const Bytes gif_colours = {200, 100, 4, 8, 16, 252};
    WriteFile(dir / "p.gif", MakeGif(gif_colours));

    // The picture's 8-bit colours as the DAC holds them, widened again.
    const auto through_dac = [](const Bytes &colours, Bytes base) {
        for (size_t i = 0; i < colours.size(); i++) {
            base[i] = Widen(uint8_t(colours[i] >> 2));
        }
        return base;
    };
    const struct {
        const char *file;
        Bytes fallback;
    } cases[] = {
        {"p.pcx", through_dac(pcx_colours, Bytes(768))},
        {"p.gif", through_dac(gif_colours, VgaColours())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome r = RunViewer(
            dir, {"--palette", dir / c.file, "--scale", "2", dir / "t.shp", dir / "s.png"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const Grid g = GridOf(r.out, dir / "s.png");
        const RgbPicture img = ReadPng(dir / "s.png");
        ASSERT_FALSE(img.rgb.empty());
        ExpectCell(img, g, 0, f.ring, Colours(f.record_a, c.fallback).data());
        ExpectCell(img, g, 1, f.block, c.fallback.data());
        ExpectCell(img, g, 2, f.dots, Colours(f.record_b, c.fallback).data());
    }
}

} // namespace
