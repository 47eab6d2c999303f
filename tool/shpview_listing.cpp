// shpview_listing.cpp - SHPVIEW's listing of a shape table's entries.
#include "shpview_listing.h"

#include "raster.h"
#include "shape_fault.h"
#include "shape_table.h"

#include <algorithm>
#include <cstdio>

namespace {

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

} // namespace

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
