// shape_fault.cpp - the words for the faults of a shape table's entry, as a
// string for the tools.
#include "shape_fault.h"

std::string ShapeFaultText(const RAS_SHAPE_FAULT &fault, FAULT_WORDS words) {
    TEXT_LINE line{};
    LineAddShapeFault(line, fault, words);
    return line.text;
}
