// module_image.h - the part of a driver or probe module's image that the
// interface fixes, shared by every module: the slot table at the base, zeros
// up to the version tag, the tag "00.1" and the maker's text ended by 0x1A.
// What a module keeps after it is its own.
#pragma once

#include "ras_driver.h"

#include <cstddef>
#include <cstdint>

// SLOTS is the slot table (RAS_DRIVER_TABLE for a driver, one detect
// routine for the probe); TEXT bytes hold the maker's text and its end mark.
template <typename SLOTS, size_t TEXT = 96> struct MODULE_HEADER {
    SLOTS slots;
    uint8_t zero[RAS_MODULE_TAG_OFFSET - sizeof(SLOTS)];
    char version[RAS_MODULE_TAG_SIZE];
    char text[TEXT];
};

// The header's initialiser: the slot table, the tag, and TEXT (a string
// literal) followed by the end mark.
#define MODULE_HEADER_INIT(SLOTS, TEXT)                                                            \
    { (SLOTS), {}, {'0', '0', '.', '1'}, TEXT "\x1A" }

// Checks, where a module defines its image, that the header lies as the
// loader expects it.
#define MODULE_HEADER_CHECK(IMAGE)                                                                 \
    static_assert(offsetof(IMAGE, header) == 0, "the header starts the image");                    \
    static_assert(offsetof(decltype(IMAGE::header), version) == RAS_MODULE_TAG_OFFSET,             \
                  "the version tag stands at its fixed offset")
