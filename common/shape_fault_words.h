// shape_fault_words.h - why an entry of a shape table is refused, in words,
// appended to a text line. Freestanding (no allocation, no C library), so
// that the tools on Linux and the programs on DOS say a fault alike.
//
// RAS_shape_fault finds what is wrong with an entry and where. A listing
// that shows the entry's offsets in columns of their own takes the short
// words; a message that stands alone takes the ones that name the offset
// or count at fault.
#pragma once

#include "raster.h"
#include "text_line.h"

enum class FAULT_WORDS {
    LISTING, // as a cell of a listing that shows the offsets beside it
    MESSAGE, // as the end of a message that names the entry and the table
};

// Appends the words for fault (nothing for a sound entry).
inline void LineAddShapeFault(TEXT_LINE &line, const RAS_SHAPE_FAULT &fault, FAULT_WORDS words) {
    const bool listing = words == FAULT_WORDS::LISTING;
    const char *past_end = "past the end of the file";
    const char *rows = "rows run past the end of the file or outside the shape's box";
    switch (fault.code) {
    case RAS_SHAPE_SOUND:
        return;
    case RAS_SHAPE_SHORT_TABLE:
        LineAdd(line, "the file is too short for the 8 bytes of a table's version and count");
        return;
    case RAS_SHAPE_OFFSETS_PAST_END:
        LineAddAll(line, listing ? "offset table of " : "its offset table of ", fault.count,
                   " entries runs ", past_end);
        return;
    case RAS_SHAPE_NO_ENTRY:
        LineAdd(line, "the table holds no such entry");
        return;
    case RAS_SHAPE_HEADER_PAST_END:
        if (listing) {
            LineAddAll(line, "shape header lies ", past_end);
        } else {
            LineAddAll(line, "the shape's header at offset ", fault.at, " runs ", past_end);
        }
        return;
    case RAS_SHAPE_RECORD_PAST_END:
    case RAS_SHAPE_TOO_MANY_COLORS:
    case RAS_SHAPE_ITEMS_PAST_END:
        if (!listing) {
            LineAddAll(line, "its colour record at offset ", fault.at, " runs ", past_end,
                       " or holds more than 256 colours");
        } else if (fault.code == RAS_SHAPE_TOO_MANY_COLORS) {
            LineAddAll(line, "colour record claims ", fault.count, " colours");
        } else {
            LineAddAll(line,
                       fault.code == RAS_SHAPE_RECORD_PAST_END ? "colour record lies "
                                                               : "colour record runs ",
                       past_end);
        }
        return;
    case RAS_SHAPE_ROW_PAST_END:
    case RAS_SHAPE_ROW_OUTSIDE_BOX:
        LineAddAll(line, listing ? "" : "the shape's ", rows);
        return;
    }
    LineAddAll(line, "fault ", fault.code);
}
