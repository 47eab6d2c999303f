// shpview_listing.h - SHPVIEW's listing: what is known of each entry of a
// shape table, and the table of entries printed from it.
//
// The table's offset table is known to lie inside the loaded data; each
// entry is checked before anything of it is queried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

// n bytes as a quoted text, bytes other than printable ASCII, '"' and '\\'
// as \xNN.
std::string Quoted(const uint8_t *p, size_t n);

// n and the word for one or for many: "1 entry", "2 entries".
std::string Plural(uint64_t n, const char *one, const char *many);

// Why entry n is refused; empty when it is sound. rows_damage keeps the
// verdict on each shape's rows, by shape offset, across calls.
std::string DamageOf(const std::vector<uint8_t> &table, int32_t n, const ENTRY &e,
                     std::unordered_map<uint32_t, std::string> &rows_damage);

// The checked entry's header fields, colour count and emptiness.
void Describe(const std::vector<uint8_t> &table, int32_t n, ENTRY &e);

// The width and height of the entry's visible box.
int64_t Width(const ENTRY &e);
int64_t Height(const ENTRY &e);

// Prints the listing, a heading and one row per entry, on standard output.
void PrintListing(const std::vector<ENTRY> &entries);
