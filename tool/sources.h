// sources.h - CELCUT's source files and the pictures made of them.
//
// A source is read whole into memory and made into a picture of exactly its
// size. Every kind of source is one row of a table: the name ending that
// selects it, and the steps that make its picture, which the compile loop
// runs in this order: the size, the palette (which the loop checks against
// the open palette group), the allocation of the picture, the check for a
// transparent colour, and the drawing.
#pragma once

#include "diagnostics.h"
#include "picture_kind.h"
#include "raster.h"

#include <cstdint>

// The picture made of a source: a window of exactly the source's size and
// a pane over all of it.
struct PICTURE {
    uint8_t *pixels;
    RAS_WINDOW window;
    RAS_PANE pane;
};

struct SOURCE_KIND;

// The source in hand.
struct SOURCE {
    const SOURCE_KIND *kind; // null before the first
    uint8_t *file;           // its bytes, while the picture needs them
    int32_t length;
    const char *as_written; // its name as the line being worked on writes it
    int32_t shape_number;   // of a shape table, the shape drawn
    int32_t draw_x, draw_y; // of a shape table, where the shape is drawn
    FLIC_STATE flic;        // of an animation, the frame drawn
    PICTURE picture;
};

// What an entry line asks of the picture of its source.
struct SOURCE_REQUEST {
    int32_t transparent_color; // -1: not given
    int32_t shape_number;
};

// One kind of source, selected by the ending of the source's name. The
// steps record an error and return false (the palette step -1) when the
// source cannot give what they ask for.
struct SOURCE_KIND {
    PICTURE_KIND kind; // its name's ending and its words
    bool animation;    // plays frames: a line may cut several of them
    bool keeps_file;   // the file is used again after the drawing
    // The picture's size.
    bool (*size)(SOURCE *source, const SOURCE_REQUEST *request, DIAGNOSTICS *diag, uint32_t *width,
                 uint32_t *height);
    // Writes the source's colours into palette: 1 when it has a palette, 0
    // when it has none, -1 when it cannot be read.
    int32_t (*palette)(SOURCE *source, uint8_t *palette, DIAGNOSTICS *diag);
    // Why the entry must give a transparent colour; null when it need not.
    const char *needs_transparent;
    // Draws the picture. A source that names its own transparent colour sets
    // transparent to it.
    bool (*draw)(SOURCE *source, const SOURCE_REQUEST *request, int32_t *transparent,
                 DIAGNOSTICS *diag);
};

// The kind of a source by its name's ending, in any case; null for names
// that end in none of the endings.
const SOURCE_KIND *source_kind(const char *name);

// The endings of all kinds, for diagnostics: ".LBM, .PCX, ... or .FLC".
struct SOURCE_ENDINGS {
    char text[128];
};
SOURCE_ENDINGS source_endings();

// Reads the file of a source whole into source->file: by its name as
// written or, when no file of that name exists, by the entry of its
// directory whose name equals the last component without regard to case
// (the lowest such name in byte order when several do). A source must be a
// regular file of 1 to INT32_MAX bytes. Its kind is the one its name says;
// a file that begins with the signature of another kind gets a note.
bool load_source(SOURCE *source, const char *name, DIAGNOSTICS *diag);

// Allocates the zero-filled picture of the given size.
bool allocate_picture(SOURCE *source, uint32_t width, uint32_t height, DIAGNOSTICS *diag);

// Frees the source's file and picture.
void source_release(SOURCE *source);

// The source in hand, for diagnostics: its kind and its name as the current
// line writes it, and for a shape table the shape.
struct SOURCE_LABEL {
    char text[4200];
};
SOURCE_LABEL source_label(const SOURCE *source);
