// lx_write.h - writes a module's linked image as a 32-bit LX library
// module file, the form in which the kit's DOS programs load driver and
// probe modules.
//
// The file holds one object (flagged readable, executable, 32-bit) whose
// pages are the image's loaded bytes; the rest of the object up to its
// virtual size (the bss) is zero-filled by the loader. Every fix-up is an
// internal 32-bit offset fix-up: "put the object's load address plus
// target at source". A field that crosses a page end is listed in both
// pages, in the second with a negative source offset. No entry table, no
// imports; the resident-name table holds the module's name.
#pragma once

#include "lx_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One 32-bit field of the image to set at load time: at object offset
// source, the load address plus target.
struct LX_FIXUP {
    uint32_t source;
    uint32_t target;
};

struct LX_IMAGE {
    std::string name;           // resident name, e.g. "RD14" (1 to 127 bytes)
    uint32_t base;              // the address the image is linked at
    std::vector<uint8_t> bytes; // the loaded part of the image
    uint32_t virtual_size;      // the object's size with the bss
    std::vector<LX_FIXUP> fixups;
};

// Writes the LX file of image into file. Returns false with a one-line
// reason in error when the image cannot be written: a fix-up whose field
// lies outside the loaded bytes or whose target lies outside the object,
// loaded bytes beyond the virtual size, a name of the wrong length.
bool lx_write(const LX_IMAGE &image, std::vector<uint8_t> &file, std::string &error);
