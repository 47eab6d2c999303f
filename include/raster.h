// raster.h - the raster library's records and operations.
//
// The library draws 8-bit pictures held in memory (windows) through clipping
// views (panes), encodes and draws run-length encoded shapes and decodes
// picture files that the caller has loaded whole into memory. It never
// allocates: every buffer belongs to the caller. Every operation returns a
// signed result; negative values report what stopped it.
//
// The header compiles as C (C11 and later) and as C++; the operations have
// C linkage.
#ifndef QUADREL_RASTER_H
#define QUADREL_RASTER_H

#include <stdint.h>

#include "ras_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

// An off-screen 8-bit picture. Rows are stored top to bottom, x_max + 1 bytes
// each, without gaps. A window whose x_max or y_max is below 0 has no pixels.
// stencil and shadow are read only by the video drivers; the drawing
// operations leave them alone.
typedef struct RAS_WINDOW {
    uint8_t *buffer;
    int32_t x_max;
    int32_t y_max;
    uint8_t *stencil;
    uint8_t *shadow;
} RAS_WINDOW;

// A clipping view of a window: the inclusive rectangle x0, y0 to x1, y1 in
// window coordinates, which may reach beyond the window on any side. Drawing
// coordinates are relative to (x0, y0); only the part of the pane that lies
// inside the window (the clip rectangle) is ever touched.
typedef struct RAS_PANE {
    RAS_WINDOW *window;
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
} RAS_PANE;

// Results shared by the operations.
#define RAS_NO_PIXELS ((int32_t)-1)   // the pane's window has no pixels
#define RAS_EMPTY_CLIP ((int32_t)-2)  // the pane does not overlap its window
#define RAS_OUTSIDE ((int32_t)-3)     // a point (or a shape) lies outside the clip rectangle
#define RAS_EMPTY_SHAPE ((int32_t)-4) // a shape without visible pixels
#define RAS_BAD_IMAGE ((int32_t)-5)   // a picture file that is damaged or of a kind not decoded
#define RAS_TOO_LARGE ((int32_t)-6)   // a result that would not fit in 32 bits

// Pixels, wipe and colour scan ---------------------------------------------

// Pane-relative point (x, y) set to the low 8 bits of color. Result: the
// pixel's previous value, RAS_NO_PIXELS, RAS_EMPTY_CLIP, or RAS_OUTSIDE when
// the point lies outside the clip rectangle.
int32_t RAS_pixel_write(const RAS_PANE *pane, int32_t x, int32_t y, int32_t color);
// The value of pane-relative point (x, y), or a negative result as above.
int32_t RAS_pixel_read(const RAS_PANE *pane, int32_t x, int32_t y);
// Fills the clip rectangle with the low 8 bits of color. Result 0,
// RAS_NO_PIXELS or RAS_EMPTY_CLIP.
int32_t RAS_pane_wipe(const RAS_PANE *pane, int32_t color);
// Lists the distinct colours of the pane's own rectangle (unclipped: the
// caller passes a pane that lies inside its window, x0 <= x1, y0 <= y1),
// rows top to bottom and each row right to left, each colour at its first
// appearance, into list (256 values) unless it is null. Result: how many.
int32_t RAS_color_scan(const RAS_PANE *pane, int32_t *list);

// Lines ------------------------------------------------------------------

// Line drawing modes. Any mode below 0 draws solid as well, any above 2
// visits.
#define RAS_LINE_SOLID ((int32_t)0) // parameter: the colour (low 8 bits)
#define RAS_LINE_XLAT ((int32_t)1)  // parameter: address of a 256-byte table
#define RAS_LINE_VISIT ((int32_t)2) // parameter: address of a RAS_PIXEL_VISITOR

// Results of a drawing operation that clips.
#define RAS_DRAWN_WHOLE ((int32_t)0)   // drawn whole, nothing clipped away
#define RAS_DRAWN_CLIPPED ((int32_t)1) // drawn after clipping
#define RAS_NOT_DRAWN ((int32_t)2)     // no pixel lay inside the clip rectangle

// Called with the pane-relative x and y of each pixel of a line in visit
// mode, in drawing order; every point lies inside the clip rectangle.
typedef void (*RAS_PIXEL_VISITOR)(int32_t x, int32_t y);

// Draws the line from pane-relative (x0, y0) to (x1, y1), both included,
// clipped to the clip rectangle. Solid mode sets each pixel to the colour,
// translate mode replaces each pixel's value v by table[v], visit mode leaves
// the window alone and calls the routine for each pixel. The points are
// stepped from (x0, y0); a clipped line draws exactly those pixels of the
// whole line that lie inside the clip rectangle, in the same order, for any
// 32-bit endpoints, in a time that depends on those pixels only. Result
// RAS_DRAWN_WHOLE when both endpoints lay inside the clip rectangle,
// RAS_DRAWN_CLIPPED when one did not, RAS_NOT_DRAWN, RAS_NO_PIXELS or
// RAS_EMPTY_CLIP.
int32_t RAS_line_draw(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t mode, intptr_t parameter);

// Pane copy and scroll ---------------------------------------------------

// Fill parameter of RAS_pane_copy that selects copying: any value with a bit
// set above the low 8 copies, a value 0 to 255 is a colour and fills.
#define RAS_NO_FILL ((int32_t)-1)

// Scroll modes of RAS_pane_scroll. Any mode other than RAS_SCROLL_WRAP
// shifts and fills.
#define RAS_SCROLL_FILL ((int32_t)0) // parameter: the colour (low 8 bits)
#define RAS_SCROLL_WRAP ((int32_t)1) // parameter: address of the scratch buffer, or 0

// Copies the source pane's pixels into the target pane, the source's
// pane-relative (sx, sy) landing on the target's (tx, ty): every pixel of the
// source clip rectangle whose place lies inside the target clip rectangle is
// transferred, nothing else is touched. With a fill of 0 to 255 those target
// pixels are set to that colour instead and the source is not read. Panes of
// one window, and windows over one buffer, may overlap in any way: the result
// is always as if the whole source had been read before the first write.
// Result 0; RAS_NO_PIXELS or RAS_EMPTY_CLIP for the source, else for the
// target; RAS_OUTSIDE when no source pixel lands inside the target clip
// rectangle (nothing written).
int32_t RAS_pane_copy(const RAS_PANE *source, int32_t sx, int32_t sy, const RAS_PANE *target,
                      int32_t tx, int32_t ty, int32_t fill);

// Moves the pane's content by (dx, dy) inside the pane's own rectangle of
// W = x1 - x0 + 1 by H = y1 - y0 + 1 pixels (its corners, not its clip
// rectangle), only the clip rectangle being written.
// Fill mode: the area uncovered inside the clip rectangle takes the low 8
// bits of the colour; a shift of W or more columns or H or more rows wipes
// the pane (the result is then RAS_pane_wipe's). Content that would come from
// the pane's parts outside its window is not moved: those pixels keep their
// values.
// Wrap mode: what leaves on one side comes back on the other (shifts taken
// modulo W and H, keeping the sign). The caller supplies a scratch buffer of
// W * H bytes; with 0 instead the result is that size and nothing changes.
// The pane's parts outside its window rotate in as 0.
// Result 0; RAS_EMPTY_CLIP when W or H is 0 or less; RAS_TOO_LARGE in wrap
// mode when W * H is 2^31 or more. A pane that misses its window is left
// alone with result 0 (fill mode: the wipe's result when it wipes).
int32_t RAS_pane_scroll(const RAS_PANE *pane, int32_t dx, int32_t dy, int32_t mode,
                        intptr_t parameter);

// Ellipses ---------------------------------------------------------------

// The largest radius that the ellipse operations take.
#define RAS_ELLIPSE_MAX_RADIUS ((int32_t)1048575)
// Result of an ellipse operation given a radius below 0 or above the largest.
#define RAS_BAD_RADIUS ((int32_t)-3)

// Draws in the low 8 bits of color the outline of the axis-aligned ellipse
// centred on pane-relative (xc, yc) that reaches rx columns left and right
// and ry rows up and down, 2 * rx + 1 pixels wide and 2 * ry + 1 high,
// clipped. The points come from an integer midpoint generator; with a zero
// radius the ellipse is the horizontal or vertical line through the centre
// (a single pixel when both are 0), drawn with RAS_line_draw. Result
// RAS_DRAWN_WHOLE when every pixel lay inside the clip rectangle,
// RAS_DRAWN_CLIPPED when some did not, RAS_NOT_DRAWN when none did,
// RAS_NO_PIXELS, RAS_EMPTY_CLIP or RAS_BAD_RADIUS (nothing drawn). The time
// of a clipped ellipse is at most that of the whole one.
int32_t RAS_ellipse_draw(const RAS_PANE *pane, int32_t xc, int32_t yc, int32_t rx, int32_t ry,
                         int32_t color);
// Fills the same ellipse: the outline and, on each row, every pixel between
// the outline's outermost points. Results as for RAS_ellipse_draw.
int32_t RAS_ellipse_fill(const RAS_PANE *pane, int32_t xc, int32_t yc, int32_t rx, int32_t ry,
                         int32_t color);

// Fonts and text ---------------------------------------------------------
//
// A font is a block of bytes, typically a font file loaded whole, with one
// glyph of one byte per pixel for each character code. All fields are
// little-endian, all offsets count from the block's first byte:
//
//   offset  size     field
//    0      4        not read by the drawing operations
//    4      4        not read by the drawing operations
//    8      4        height: the rows of every glyph, signed
//   12      4        not read by the drawing operations
//   16      4 x 256  offset table: entry c is the offset of code c's glyph
//
// A glyph is its width in pixels (signed 32-bit, 0 allowed) followed by
// width x height bytes, row by row from the top, each row left to right.
// FONTCUT writes "QFN1" at offset 0, the widest glyph's width at offset 4
// and the number of glyphs in the block at offset 12.
//
// The operations trust the block; one from outside is checked first with
// RAS_font_check.
typedef uint8_t RAS_FONT;

// Bytes of the header and the offset table, the smallest font block.
#define RAS_FONT_HEADER ((int32_t)1040)
// The largest height and glyph width that RAS_font_check accepts, so that a
// glyph holds at most 16 MiB of pixels.
#define RAS_FONT_MAX_SIDE ((int32_t)4096)

// The font's height field.
int32_t RAS_font_height(const RAS_FONT *font);
// The width field of code's glyph. The code must have an entry in the
// offset table (0 to 255 for a font of 256 entries).
int32_t RAS_character_width(const RAS_FONT *font, int32_t code);
// Draws code's glyph with its top-left pixel at pane-relative (x, y),
// clipped to the clip rectangle. Without a table (null) every glyph byte is
// copied as it is; with a 256-byte table, glyph byte v is written as
// table[v], except that 255 is not written. Result: the glyph's width, also
// when the glyph was clipped in part or whole, RAS_NO_PIXELS or
// RAS_EMPTY_CLIP.
int32_t RAS_character_draw(const RAS_PANE *pane, int32_t x, int32_t y, const RAS_FONT *font,
                           int32_t code, const uint8_t *table);
// Draws each byte of the zero-terminated text as a character code with
// RAS_character_draw, the first at (x, y), each next one further right by
// the result of the one before (10 and 13 are glyphs like any other code).
// Result: the last character's result; 0 for an empty text.
int32_t RAS_string_draw(const RAS_PANE *pane, int32_t x, int32_t y, const RAS_FONT *font,
                        const char *text, const uint8_t *table);

// Checks that a font block of length bytes can be drawn with every byte
// code without reading outside it: the header and the offset table lie
// inside the block, the height is 0 to RAS_FONT_MAX_SIDE, and each of the
// 256 glyphs lies inside the block with a width of 0 to RAS_FONT_MAX_SIDE.
// The fields the drawing operations do not read are not looked at. Result
// 0, or RAS_BAD_IMAGE.
int32_t RAS_font_check(const RAS_FONT *font, int32_t length);

// Rectangle hatching -----------------------------------------------------

// Result of RAS_rectangle_hash for a rectangle with nothing inside the clip
// rectangle.
#define RAS_EMPTY_RECTANGLE ((int32_t)-4)

// Sets every other pixel of the pane-relative rectangle (x0, y0)-(x1, y1),
// inclusive and clipped, to the low 8 bits of color, in a checkerboard
// anchored at the clipped rectangle's bottom-left corner (always set); the
// pixels between keep their values. Result 0, RAS_NO_PIXELS, RAS_EMPTY_CLIP,
// or RAS_EMPTY_RECTANGLE when the clipped rectangle is empty (also when
// x1 < x0 or y1 < y0).
int32_t RAS_rectangle_hash(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t color);

// Fixed-point trigonometry -----------------------------------------------
//
// RAS_FIXED is a signed 16.16 fixed-point number: 0x10000 is 1.0, 0x8000 is
// 0.5, -0x10000 is -1.0. Angles are signed tenths of a degree, 3600 a full
// turn; a positive angle turns the +x axis toward +y, which is clockwise on
// the display since rows grow downward. No operation uses floating point.
typedef int32_t RAS_FIXED;
#define RAS_FIXED_ONE ((RAS_FIXED)0x10000)

// A point in whole pixels.
typedef struct RAS_POINT {
    int32_t x;
    int32_t y;
} RAS_POINT;

// Cosine and sine of the angle times 65536, rounded to the nearest integer
// (exactly 65536, -65536 or 0 at the quarter turns), from a built-in table of
// 901 entries for 0 to 90 degrees. Any angle is taken modulo a full turn.
// Stores the cosine, then the sine; result: the cosine.
RAS_FIXED RAS_Cos_Sin(int32_t angle, RAS_FIXED *cos_out, RAS_FIXED *sin_out);

// a * b rounded to the nearest 1/65536, halves toward plus infinity; the low
// 32 bits of that are stored in *product and returned.
RAS_FIXED RAS_fixed_mul(RAS_FIXED a, RAS_FIXED b, RAS_FIXED *product);

// Scales the source point's offset from the centre by x_scale and y_scale,
// each rounded down to whole pixels, rotates it by the angle (m(u, v) being
// the product rounded as RAS_fixed_mul rounds it) and adds the centre back:
//   X = floor((sx - cx) * x_scale / 65536), Y = floor((sy - cy) * y_scale / 65536)
//   rx = m(X, cos) - m(Y, sin) + cx,  ry = m(Y, cos) + m(X, sin) + cy
// Computed exactly for any coordinates; the result keeps the low 32 bits of
// each coordinate. result may be the source or the centre record.
void RAS_point_transform(const RAS_POINT *source, RAS_POINT *result, const RAS_POINT *centre,
                         int32_t angle, RAS_FIXED x_scale, RAS_FIXED y_scale);

// Fades and dissolve -----------------------------------------------------

// Dissolve: copies the source pane's pixels to the same pane-relative
// positions of the target pane in a pseudo-random order, count + 1 of them
// per call (at least one), so that a transition can be spread over frames.
// The common area is W x H positions, W and H the smaller of the panes' own
// widths and heights (their corners, not their clip rectangles). A position
// (x, y) is the state x * 2^bits(H) + y of a maximal-length shift register
// of bits(W) + bits(H) bits (bits(v): how often v can be halved before it
// reaches 0), which steps through every state once per cycle; the order
// depends only on W and H. Positions outside either clip rectangle are
// passed over without being written but still use up the count, and a call
// only stops on a position that it copied.
//
// state is the caller's state, kept between calls: 0 starts a dissolve with
// position (0, 0), and each call returns the state to pass to the next.
// Result: the new state (0 or more); RAS_FADE_DONE (1) when every position
// has been visited (a first call with a count of 0 that copies (0, 0) also
// returns 1, and calling again with 1 runs another cycle without (0, 0));
// RAS_NO_PIXELS or RAS_EMPTY_CLIP for the source, else for the target;
// RAS_FADE_TOO_LARGE for a pane of more than RAS_FADE_MAX_ROWS rows or a
// common area whose register needs 32 bits or more (its states would not
// fit a non-negative result); RAS_FADE_BAD_STATE for a state with bits set
// above the register's length. On an error nothing is written. When no
// common position lies inside both clip rectangles the first call returns
// RAS_FADE_DONE at once.
#define RAS_FADE_DONE ((int32_t)1)
#define RAS_FADE_TOO_LARGE ((int32_t)-3)
#define RAS_FADE_BAD_STATE ((int32_t)-4)
#define RAS_FADE_MAX_ROWS ((int32_t)4096)
int32_t RAS_pixel_fade(const RAS_PANE *source, const RAS_PANE *target, int32_t count,
                       uint32_t state);

// Fades the hardware colours of every colour index that occurs in the window
// from their current values to the target palette (256 x 3 bytes, R, G, B,
// 6-bit; only the entries of used colours are read), through the registered
// driver's RAS_DAC_read, RAS_DAC_write and RAS_wait_vblank_leading, and
// returns when the fade is complete. The fade takes max steps, max being the
// largest distance of any used component to its target; each step moves
// every component by its share (error accumulators, so each lands exactly on
// its target) and writes every used colour, last met first, also when it did
// not change. The steps are spread evenly over duration vertical retraces:
// a 16.16 step time of duration * 65536 / max, at most 32,767 retraces per
// step; a duration of 0 or less waits for none. A window whose colours
// already match only reads them; a window without pixels returns at once
// without any driver call. A driver must have been registered.
void RAS_window_fade(const RAS_WINDOW *window, const uint8_t *palette, int32_t duration);

// Shape tables -----------------------------------------------------------
//
// A shape table is held whole in memory: "1.10", a 32-bit count, then per
// entry a shape offset and a colour-record offset (0: none), all offsets from
// the table's start. The drawing and query operations trust the table; a
// table from outside is checked first with RAS_shape_check.

// Size of a shape record's header; the encoded rows follow it.
#define RAS_SHAPE_HEADER ((int32_t)24)

// Encodes the pane's rectangle as a shape with the given transparent colour
// (low 8 bits) and hot spot (relative to the pane's top-left corner). With a
// null buffer only the size is computed. Result: the size in bytes (24 or
// more), RAS_NO_PIXELS, RAS_EMPTY_CLIP, or RAS_TOO_LARGE for a shape of 2 GB
// or more.
int32_t RAS_shape_scan(const RAS_PANE *pane, int32_t transparent, int32_t hot_x, int32_t hot_y,
                       uint8_t *buffer);

// Draws entry n with its hot spot at pane-relative (x, y), clipped. Result 0,
// RAS_NO_PIXELS, RAS_EMPTY_CLIP, RAS_OUTSIDE (the shape misses the clip
// rectangle) or RAS_EMPTY_SHAPE.
int32_t RAS_shape_draw(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x, int32_t y);

// The table's count of entries.
uint32_t RAS_shape_count(const uint8_t *table);
// Entry n's bounds and origin fields as stored.
uint32_t RAS_shape_bounds(const uint8_t *table, int32_t n);
uint32_t RAS_shape_origin(const uint8_t *table, int32_t n);
// Packed: visible width and height of entry n's shape.
uint32_t RAS_shape_resolution(const uint8_t *table, int32_t n);
// Packed: min_x and min_y of entry n's shape, each a signed 16-bit half.
uint32_t RAS_shape_minxy(const uint8_t *table, int32_t n);
// Writes the colours of entry n's colour record into palette (768 bytes);
// entries the record does not name keep their values.
void RAS_shape_palette(const uint8_t *table, int32_t n, uint8_t *palette);
// Number of items in entry n's colour record (0: none); copies the 4-byte
// items (index, red, green, blue) into items unless it is null.
int32_t RAS_shape_colors(const uint8_t *table, int32_t n, uint8_t *items);
// The same count; copies the caller's items over the record's unless null.
int32_t RAS_shape_set_colors(uint8_t *table, int32_t n, const uint8_t *items);
// Number of distinct shape offsets; list receives the first entry of each.
int32_t RAS_shape_list(const uint8_t *table, int32_t *list);
// Number of distinct colour-record offsets (0 counts as one); list receives
// the first entry of each.
int32_t RAS_shape_palette_list(const uint8_t *table, int32_t *list);

// Checks that entry n of a table of table_length bytes can be drawn and
// queried without reading outside it: the count and offset table, the shape
// header, every row (packets inside the table and inside the shape's box,
// each row ended by its end-of-row byte) and the colour record (at most 256
// items). Result 0, or RAS_BAD_IMAGE.
int32_t RAS_shape_check(const uint8_t *table, int32_t table_length, int32_t n);

// What RAS_shape_fault finds wrong with an entry, in the order it looks.
#define RAS_SHAPE_SOUND ((int32_t)0)            // nothing: the entry may be drawn
#define RAS_SHAPE_SHORT_TABLE ((int32_t)1)      // fewer than the 8 bytes of version and count
#define RAS_SHAPE_OFFSETS_PAST_END ((int32_t)2) // the offset table runs past the end
#define RAS_SHAPE_NO_ENTRY ((int32_t)3)         // n is negative or not below the count
#define RAS_SHAPE_HEADER_PAST_END ((int32_t)4)  // the shape's header runs past the end
#define RAS_SHAPE_RECORD_PAST_END ((int32_t)5)  // the colour record's count lies past the end
#define RAS_SHAPE_TOO_MANY_COLORS ((int32_t)6)  // the colour record claims more than 256 items
#define RAS_SHAPE_ITEMS_PAST_END ((int32_t)7)   // the colour record's items run past the end
#define RAS_SHAPE_ROW_PAST_END ((int32_t)8)     // a packet of a row, or a row, runs past the end
#define RAS_SHAPE_ROW_OUTSIDE_BOX ((int32_t)9)  // a packet of a row reaches beyond the box

// The parts of an entry that RAS_shape_fault looks at besides the count, the
// offset table and the shape's header, which it always checks.
#define RAS_CHECK_ROWS ((int32_t)1)   // the encoded rows
#define RAS_CHECK_COLORS ((int32_t)2) // the colour record
#define RAS_CHECK_ALL ((int32_t)3)

// Where an entry is at fault. at is the offset within the table of the part
// at fault: 8 for the offset table, the shape for its header, the colour
// record for a fault of the record, the packet (or the end byte that is
// missing) for a fault of a row, 0 when the table is too short or the entry
// is missing. count is the offset table's entries or the record's items
// when those are at fault, else 0; row is the row at fault (0 for the top
// row), else -1.
typedef struct RAS_SHAPE_FAULT {
    int32_t code; // RAS_SHAPE_SOUND or a fault above
    uint32_t at;
    uint32_t count;
    int32_t row;
} RAS_SHAPE_FAULT;

// RAS_shape_check of the parts named (RAS_CHECK_ROWS, RAS_CHECK_COLORS)
// that also says which fault it found first and where, into *fault. With
// RAS_CHECK_ALL its result is RAS_shape_check's. Result 0, or RAS_BAD_IMAGE.
int32_t RAS_shape_fault(const uint8_t *table, int32_t table_length, int32_t n, int32_t parts,
                        RAS_SHAPE_FAULT *fault);

// Colour-translated shapes -------------------------------------------------
//
// The library holds one 256-byte colour translation table, all 0 until it is
// first set. The translated draw writes entry v of it for every stored
// colour v; the remap rewrites a shape's stored colours through it.

// Copies the caller's 256 bytes into the translation table.
void RAS_shape_lookaside(const uint8_t *table);
// Draws entry n as RAS_shape_draw does, with the same results, every pixel
// written as the translation table's entry for its colour.
int32_t RAS_shape_translate_draw(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x,
                                 int32_t y);
// Replaces the colour of every run and every byte of every literal of entry
// n's rows by its entry in the translation table; colour records stay as
// they are. Result 0.
int32_t RAS_shape_remap_colors(uint8_t *table, int32_t n);
// The flags of RAS_shape_visible_rectangle: mirror about x, about y.
#define RAS_MIRROR_X ((int32_t)1)
#define RAS_MIRROR_Y ((int32_t)2)
// Stores in rect min x, min y, max x, max y (inclusive) of the visible pixels
// of entry n with its hot spot at (x, y), mirrored about that point as flags
// ask. A shape without rows gives 0, 0, 0, 0; one whose rows hold no visible
// pixel 0x7FFFFFFF, 0x7FFFFFFF, 0x80000000, 0x80000000 (before mirroring).
// Result 0.
int32_t RAS_shape_visible_rectangle(const uint8_t *table, int32_t n, int32_t x, int32_t y,
                                    int32_t flags, int32_t *rect);

// Shape transform --------------------------------------------------------

// Flags of RAS_shape_transform: colours through the translation table; the
// buffer already holds the shape's image from an earlier call.
#define RAS_TRANSFORM_TRANSLATE ((int32_t)1)
#define RAS_TRANSFORM_IMAGE_READY ((int32_t)2)

// Draws entry n scaled by x_scale and y_scale (16.16, any sign) and then
// turned by angle (tenths of a degree, clockwise on the display) about its
// hot spot, which lands on pane-relative (x, y), clipped.
// With both scales 1.0 and angle 0 the shape is drawn as RAS_shape_draw (or
// RAS_shape_translate_draw with RAS_TRANSFORM_TRANSLATE) draws it, with its
// results, and buffer is not touched. Otherwise the shape's unchanged image
// is first drawn into buffer, W x H bytes (RAS_shape_resolution's halves),
// with 255 where it is transparent (not with RAS_TRANSFORM_IMAGE_READY: the
// buffer's contents are then used as they are). The image's rectangle, the
// centres of its corner pixels on the corners, is turned and scaled into a
// four-cornered polygon and filled row by row, each pixel taking the image
// pixel at its interpolated position; image pixels of 255 are not drawn,
// nor is a position that falls outside the image. For any angle, scale and
// position nothing outside the W x H bytes is read and nothing outside the
// clip rectangle written. Result 0, RAS_NO_PIXELS or RAS_EMPTY_CLIP (tested
// after the image is drawn), or RAS_OUTSIDE when the polygon misses the
// clip rectangle or has no height.
int32_t RAS_shape_transform(const RAS_PANE *pane, const uint8_t *table, int32_t n, int32_t x,
                            int32_t y, uint8_t *buffer, int32_t angle, RAS_FIXED x_scale,
                            RAS_FIXED y_scale, int32_t flags);

// Picture decoders -------------------------------------------------------

// Copies count bytes of source to pane row y from the pane's left edge,
// clipped to the clip rectangle. Result: the window address where the copy
// starts, or a negative value when nothing is copied (the distance by which
// the row or the bytes miss, held at INTPTR_MIN where it does not fit).
// The sign tells the two apart only where window addresses lie below 2 GB,
// as they always do under the kit's DOS host: a 32-bit program whose memory
// lies above 2 GB gets addresses that are negative as signed values too.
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

// An IFF picture: planar ILBM (form type "ILBM") of 1 to 8 bit planes, with
// or without a mask plane, or the chunky kind (any other form type) of one
// byte per pixel; rows uncompressed or ByteRun1. Held whole in memory as
// image, file_length bytes long. Multi-byte values are big-endian.

// The data of the first chunk with the 4-byte id, or null when the picture
// has none; *chunk_length receives the length of its data that lies inside
// the file.
const uint8_t *find_ILBM_property(const char *id, const uint8_t *image, int32_t file_length,
                                  int32_t *chunk_length);
// Width in the upper 16 bits, height in the lower 16 bits; 0 when there is
// no complete BMHD chunk.
uint32_t RAS_ILBM_resolution(const uint8_t *image, int32_t file_length);
// Writes the CMAP colours as 6-bit DAC values into palette (768 bytes); a
// CMAP of fewer than 256 entries leaves the others alone. Result 0, or
// RAS_BAD_IMAGE when there is no CMAP.
int32_t RAS_ILBM_palette(const uint8_t *image, int32_t file_length, uint8_t *palette);
// Decodes the picture into the pane, its first row on pane row 0. Result: the
// low byte of the BMHD transparent colour (0 to 255), or RAS_BAD_IMAGE when
// the BMHD or BODY is missing, the BODY ends early, or the picture is of a
// kind not decoded.
int32_t RAS_ILBM_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length);

// The first image of a GIF file, held whole in memory as image, file_length
// bytes long. Extension blocks before the image are passed over.

// Size of the work area that RAS_GIF_draw needs, supplied by the caller.
#define RAS_GIF_WORK_SIZE ((int32_t)20526)

// The first image's width in the upper 16 bits and height in the lower 16
// bits; 0 when the file ends before its image descriptor.
uint32_t RAS_GIF_resolution(const uint8_t *image, int32_t file_length);
// Writes the global colour table and then the image's local colour table
// (each from entry 0) as 6-bit DAC values into palette (768 bytes); entries
// beyond the tables keep their values. Result 0, or RAS_BAD_IMAGE when the
// file ends inside them.
int32_t RAS_GIF_palette(const uint8_t *image, int32_t file_length, uint8_t *palette);
// The transparent colour index that the Graphic Control Extension before the
// first image names (0 to 255), or -1 when there is none, it names none, or
// the file ends before the image descriptor.
int32_t RAS_GIF_transparent(const uint8_t *image, int32_t file_length);
// Decodes the first image into the pane, its first row on pane row 0, using
// work (RAS_GIF_WORK_SIZE bytes). Result: the background colour index of the
// logical screen (0 to 255), or RAS_BAD_IMAGE when the data is damaged (a
// minimum code size above 8, a code that is neither in the table nor the
// next to be added, or data that ends before the image is complete).
int32_t RAS_GIF_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length,
                     uint8_t *work);

// FLI and FLC animations, played frame by frame into a window whose rows are
// exactly the animation's width and that holds at least width x height
// bytes. The caller fills in file and file_length and sets frame and chunk
// to null before the first frame (and again to restart); the decoder
// advances frame. The file image is untrusted: nothing is read outside it or
// written outside the window or the palette.
typedef struct FLIC_STATE {
    uint8_t *file;       // the whole file image (the first-frame field of an FLI is written)
    uint8_t *frame;      // the frame to decode next; null before the first
    uint8_t *chunk;      // the chunk being decoded
    int32_t file_length; // bytes in the file image
} FLIC_STATE;

// Result of a frame that carried colours.
#define FLIC_NEW_PALETTE ((int32_t)0x0F000000)

// Decodes the next frame into the pane's window and, when the frame carries
// colours, into palette (768 bytes, 6-bit values). Result: FLIC_NEW_PALETTE,
// 0, or -1 for a bad frame (no frame there, or a frame or chunk that leads
// outside the file, is too short for its kind, or would write outside the
// window or the palette).
int32_t FLIC_frame_draw(const RAS_PANE *pane, FLIC_STATE *state, uint8_t *palette);

// Refresh stencils -------------------------------------------------------
//
// A stencil tells a video driver's unscaled refresh which pixels of a window
// it writes to the screen; the window's stencil field points at it. It
// starts with a row directory of y_max + 1 unsigned 32-bit little-endian
// values, entry r being the offset of row r's run list from the stencil's
// start, and the run lists follow. A run byte's bits 0 to 6 are a length of
// 0 to 127 pixels and bit 7 says what happens to them: 1 copy to the screen,
// 0 leave the screen as it is. A row's runs describe it from x = 0 to the
// right and must cover at least its width.

// Builds the stencil of a mask window whose non-zero pixels are copied and
// whose zero pixels are left alone (the mask's own stencil and shadow fields
// are not read). Each row becomes its maximal runs of one kind, each split
// into pieces of 127 pixels and a shorter last one: the runs cover the row
// exactly and none has length 0. Every row has its own run list, even when
// rows are equal, and the lists lie in row order right after the directory.
// With a null stencil only the size is computed; otherwise the caller
// supplies that many bytes. Result: the size in bytes (5 or more),
// RAS_NO_PIXELS, or RAS_TOO_LARGE for a stencil of 2 GB or more (nothing
// written; no pixel read either when the window's size alone decides it).
int32_t RAS_stencil_build(const RAS_WINDOW *mask, uint8_t *stencil);

// Video drivers. A driver module implements one screen mode behind the 13
// routines of RAS_DRIVER_TABLE; the application loads it, hands its image to
// RAS_register_driver, and then calls the entry points below, which go
// through the registered table. Calling one before any registration calls a
// null address. The library never loads, initialises or shuts down a module
// by itself.

// Copies the 13 slot addresses at the start of a loaded driver image into
// the library's table, replacing any earlier registration. Nothing is
// checked and nothing is called.
void RAS_register_driver(const uint8_t *module);

// Calls the detect routine of a loaded probe image (the address in its first
// slot) and copies the driver file name it answers (at most 12 characters
// and its terminating zero) into the library's 13-byte name buffer. Returns
// that buffer, which holds "RD00.DLL" until the first call and is
// overwritten by each call.
char *RAS_driver_name(const uint8_t *probe);

// The 13 entry points, in slot order. See RAS_DRIVER_TABLE.
RAS_DRIVER_INFO *RAS_describe_driver(void);
void RAS_init_driver(void);
void RAS_shutdown_driver(void);
void RAS_area_wipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color);
void RAS_wait_vblank(void);
void RAS_wait_vblank_leading(void);
void RAS_window_refresh(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void RAS_window_read(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void RAS_DAC_read(int32_t index, uint8_t *rgb);
void RAS_DAC_write(int32_t index, const uint8_t *rgb);
void RAS_bank_reset(void);
void RAS_pane_refresh(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void RAS_line_address(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_RASTER_H
