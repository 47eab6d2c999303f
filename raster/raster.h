// raster.h - the raster library's records and operations.
//
// The library draws 8-bit pictures held in memory (windows) through clipping
// views (panes), encodes and draws run-length encoded shapes and decodes
// picture files that the caller has loaded whole into memory. It never
// allocates: every buffer belongs to the caller. Every operation returns a
// signed result; negative values report what stopped it.
#pragma once

#include <cstdint>

// An off-screen 8-bit picture. Rows are stored top to bottom, x_max + 1 bytes
// each, without gaps. A window whose x_max or y_max is below 0 has no pixels.
// stencil and shadow are read only by the video drivers; the drawing
// operations leave them alone.
struct RAS_WINDOW {
    uint8_t *buffer;
    int32_t x_max;
    int32_t y_max;
    uint8_t *stencil;
    uint8_t *shadow;
};

// A clipping view of a window: the inclusive rectangle x0, y0 to x1, y1 in
// window coordinates, which may reach beyond the window on any side. Drawing
// coordinates are relative to (x0, y0); only the part of the pane that lies
// inside the window (the clip rectangle) is ever touched.
struct RAS_PANE {
    RAS_WINDOW *window;
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// Results shared by the operations.
enum : int32_t {
    RAS_NO_PIXELS = -1,   // the pane's window has no pixels
    RAS_EMPTY_CLIP = -2,  // the pane does not overlap its window
    RAS_OUTSIDE = -3,     // a point (or a shape) lies outside the clip rectangle
    RAS_EMPTY_SHAPE = -4, // a shape without visible pixels
    RAS_BAD_IMAGE = -5,   // a picture file that is damaged or of a kind not decoded
    RAS_TOO_LARGE = -6,   // a result that would not fit in 32 bits
};

// Shape tables -----------------------------------------------------------

// Size of a shape record's header; the encoded rows follow it.
constexpr int32_t RAS_SHAPE_HEADER = 24;

// Encodes the pane's rectangle as a shape with the given transparent colour
// (low 8 bits) and hot spot (relative to the pane's top-left corner). With a
// null buffer only the size is computed. Result: the size in bytes (24 or
// more), RAS_NO_PIXELS, RAS_EMPTY_CLIP, or RAS_TOO_LARGE for a shape of 2 GB
// or more.
int32_t RAS_shape_scan(const RAS_PANE *pane, int32_t transparent, int32_t hot_x, int32_t hot_y,
                       uint8_t *buffer);

// Picture decoders -------------------------------------------------------

// Copies count bytes of source to pane row y from the pane's left edge,
// clipped to the clip rectangle. Result: the window address where the copy
// starts, or a negative value when nothing is copied.
intptr_t RAS_line_to_pane(const RAS_PANE *pane, int32_t y, const uint8_t *source, int32_t count);

// A PCX picture of one 8-bit plane with the 256-colour palette appended,
// held whole in memory as image, file_length bytes long.

// Width in the upper 16 bits, height in the lower 16 bits; 0 when the file is
// too short to hold a header.
uint32_t RAS_PCX_resolution(const uint8_t *image, int32_t file_length);
// Writes the appended palette as 6-bit DAC values into palette (768 bytes).
// Result 0, or RAS_BAD_IMAGE when the file is too short to hold one.
int32_t RAS_PCX_palette(const uint8_t *image, int32_t file_length, uint8_t *palette);
// Decodes the picture into the pane, its first line on pane row 0. Result 0,
// or RAS_BAD_IMAGE when the file is not an 8-bit one-plane picture or its
// data ends before the last line.
int32_t RAS_PCX_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length);
