// shape_fault.h - why an entry of a shape table is refused, in words.
//
// RAS_shape_fault finds what is wrong with an entry and where; the programs
// that read shape tables from outside say it with these texts. SHPVIEW's
// listing shows the entry's offsets in columns of their own, so its words
// are short; CELCUT's message stands alone and names the offset or count at
// fault.
#pragma once

#include "raster.h"

#include <string>

enum class FAULT_WORDS {
    LISTING, // as a cell of a listing that shows the offsets beside it
    MESSAGE, // as the end of a message that names the entry and the table
};

// The words for fault (RAS_shape_fault's finding; empty for a sound entry).
std::string ShapeFaultText(const RAS_SHAPE_FAULT &fault, FAULT_WORDS words);
