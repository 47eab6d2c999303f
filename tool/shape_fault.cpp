// shape_fault.cpp - the words for the faults of a shape table's entry.
#include "shape_fault.h"

#include <cstdio>

namespace {

constexpr const char *past_end = "past the end of the file";
constexpr const char *rows = "rows run past the end of the file or outside the shape's box";

template <typename... Args> std::string Format(const char *format, Args... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

std::string ShapeFaultText(const RAS_SHAPE_FAULT &fault, FAULT_WORDS words) {
    const bool listing = words == FAULT_WORDS::LISTING;
    switch (fault.code) {
    case RAS_SHAPE_SOUND:
        return "";
    case RAS_SHAPE_SHORT_TABLE:
        return "the file is too short for the 8 bytes of a table's version and count";
    case RAS_SHAPE_OFFSETS_PAST_END:
        return Format(listing ? "offset table of %u entries runs %s"
                              : "its offset table of %u entries runs %s",
                      fault.count, past_end);
    case RAS_SHAPE_NO_ENTRY:
        return "the table holds no such entry";
    case RAS_SHAPE_HEADER_PAST_END:
        return listing ? Format("shape header lies %s", past_end)
                       : Format("the shape's header at offset %u runs %s", fault.at, past_end);
    case RAS_SHAPE_RECORD_PAST_END:
    case RAS_SHAPE_TOO_MANY_COLORS:
    case RAS_SHAPE_ITEMS_PAST_END:
        if (!listing) {
            return Format("its colour record at offset %u runs %s or holds more than 256 colours",
                          fault.at, past_end);
        }
        if (fault.code == RAS_SHAPE_TOO_MANY_COLORS) {
            return Format("colour record claims %u colours", fault.count);
        }
        return Format(fault.code == RAS_SHAPE_RECORD_PAST_END ? "colour record lies %s"
                                                              : "colour record runs %s",
                      past_end);
    case RAS_SHAPE_ROW_PAST_END:
    case RAS_SHAPE_ROW_OUTSIDE_BOX:
        return listing ? rows : Format("the shape's %s", rows);
    }
    return Format("fault %d", fault.code);
}
