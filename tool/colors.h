// colors.h - palette groups and the colours that their shapes use.
//
// A shape stores colour indices only. So that a program can rebuild the
// colours a shape needs, CELCUT gathers the distinct indices of the
// rectangles that ask for it, with the red, green and blue values that the
// palette in force gives them. Colours are gathered per palette group, a run
// of table entries compiled while the source palette stayed the same; the
// program writes each group's colours as one colour record behind the
// group's last shape.
//
// The compile loop decides when a palette is checked and when the last
// group closes; closing a group writes its record into the output.
#pragma once

#include "diagnostics.h"
#include "output.h"
#include "raster.h"

#include <cstdint>

// Bytes of a palette: 256 entries of red, green, blue, each a 6-bit value.
constexpr int32_t PALETTE_BYTES = 768;

// Bytes of one gathered colour, as stored in a colour record: index, red,
// green, blue.
constexpr int32_t COLOR_ITEM_BYTES = 4;

// The open palette group.
struct COLOR_GROUP {
    uint8_t palette[PALETTE_BYTES];            // the group's palette
    uint32_t color_first_shape;                // the group's first table entry
    uint32_t rgb_color_count;                  // colours gathered so far, 0 to 256
    uint8_t rgbcolors[256 * COLOR_ITEM_BYTES]; // in the order gathered, each index once
    uint8_t gathered[256];                     // 1 for every index among rgbcolors
    int32_t colors[256];                       // scratch: the colours of one rectangle
};

// Copies the 768 bytes of a palette.
void palette_copy(const uint8_t *source, uint8_t *destination);

// 0 when the two palettes are equal in all 768 bytes, else 1.
int32_t palette_compare(const uint8_t *a, const uint8_t *b);

// Starts a new group at table entry first_shape with nothing gathered; the
// palette is left as it is.
void color_group_start(COLOR_GROUP *group, uint32_t first_shape);

// Gathers colour index c with the group palette's red, green and blue for it,
// unless it was gathered already. Returns the number of gathered colours.
uint32_t rgb_color_add(COLOR_GROUP *group, uint8_t c);

// Gathers the distinct colours of the rectangle in the order RAS_color_scan
// lists them (rows top to bottom, each right to left, first appearance),
// leaving out transparent. transparent is compared whole with the indices
// 0 to 255, so a value outside that range leaves nothing out. The rectangle
// must lie inside its window with x0 <= x1 and y0 <= y1. Returns the number
// of gathered colours.
uint32_t gather_colors(COLOR_GROUP *group, const RAS_PANE *rectangle, int32_t transparent);

// Closes the open group, the table entries from color_first_shape up to the
// output's next entry: its colours are written as one colour record behind
// whatever was written last, and all its entries name that record (or 0 when
// it gathered nothing), whatever a duplicate among them copied. The next
// group starts at the output's next entry.
bool flush_colors(COLOR_GROUP *group, OUTPUT *out, DIAGNOSTICS *diag);

// Called whenever a source has delivered its palette: a palette that differs
// from the open group's closes the group and becomes the palette of the next
// one. An equal palette continues the group, also across a change of source
// file.
bool check_palette_and_store_colors(COLOR_GROUP *group, const uint8_t *new_palette, OUTPUT *out,
                                    DIAGNOSTICS *diag);
