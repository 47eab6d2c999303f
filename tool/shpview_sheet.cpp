// shpview_sheet.cpp - SHPVIEW's contact sheet.
#include "shpview_sheet.h"

#include "raster.h"
#include "shpview_png.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Largest visible box, in either direction, that gets a cell on the sheet,
// and the largest sheet, in pixels, that is written at all.
constexpr int64_t max_shape_side = 4096;
constexpr int64_t max_sheet_pixels = int64_t(1) << 26;
// The width that the default scale reaches.
constexpr int64_t default_width = 800;

// Sheet geometry and colours (see shpview_sheet.h for why these values).
constexpr int32_t cell_margin = 4;
constexpr int32_t checker_size = 4;
constexpr uint8_t checker_light[3] = {185, 113, 185};
constexpr uint8_t checker_dark[3] = {145, 81, 145};
constexpr uint8_t separator_fill[3] = {62, 62, 70};
constexpr uint8_t mark_core[3] = {254, 254, 33};
constexpr uint8_t mark_outline[3] = {17, 17, 17};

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

} // namespace

std::string SheetRefusal(const ENTRY &e) {
    // The hot spot must stay a 32-bit drawing position for the cell.
    const int64_t reach = max_shape_side + 2 * cell_margin;
    if (Width(e) > max_shape_side || Height(e) > max_shape_side) {
        return "too large for the sheet";
    }
    if (reach - int64_t(e.min_x) > INT32_MAX || reach - int64_t(e.min_y) > INT32_MAX) {
        return "too far from its hot spot for the sheet";
    }
    return "";
}

bool MakeSheet(const char *name, const std::vector<uint8_t> &table,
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
        return false;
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
        return false;
    }
    PNG_MESSAGE message = {};
    const bool written = WritePng(f, big.width, big.height, big.rgb.data(), &message);
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "SHPVIEW: cannot write %s: %s\n", name,
                     written ? std::strerror(errno) : message.text);
        std::remove(name);
        return false;
    }
    std::printf("%s: %s in %s x %s, cells %dx%d pixels, scale %d: %dx%d pixels\n", name,
                Plural(cells.size(), "shape", "shapes").c_str(),
                Plural(uint64_t(s.columns), "column", "columns").c_str(),
                Plural(uint64_t(s.rows), "row", "rows").c_str(), s.cell_w, s.cell_h, scale,
                big.width, big.height);
    return true;
}
