// shpview_sheet.h - SHPVIEW's contact sheet: the shapes of a shape table's
// sound entries drawn into a grid of cells and written as a PNG picture.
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
#pragma once

#include "shpview_listing.h"
#include "vga_palette.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest --scale.
constexpr int32_t max_scale = 100;

// One cell of the sheet: the entry whose shape and colours it shows.
struct CELL {
    int32_t entry;
};

// Why the sound, visible shape of e gets no cell on the sheet; empty when it
// fits.
std::string SheetRefusal(const ENTRY &e);

// Lays out the cells, draws them, enlarges the sheet by scale (0: the
// default scale) and writes it to the file name as a PNG picture, then
// prints what it wrote on standard output. Result: true, or false once
// standard error says why the sheet was not written (a file already
// created is removed).
bool MakeSheet(const char *name, const std::vector<uint8_t> &table,
               const std::vector<ENTRY> &entries, const std::vector<CELL> &cells,
               const VgaPalette &fallback, int32_t scale);
