// shape_fault.h - why an entry of a shape table is refused, in words, as the
// tools print them: the words of shape_fault_words.h as a string.
#pragma once

#include "raster.h"
#include "shape_fault_words.h"

#include <string>

// The words for fault (RAS_shape_fault's finding; empty for a sound entry).
std::string ShapeFaultText(const RAS_SHAPE_FAULT &fault, FAULT_WORDS words);
