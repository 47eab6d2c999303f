// module_image.h - the part of a driver or probe module's image that the
// interface fixes, shared by every module: the slot table at the base, zeros
// up to the version tag, the tag "00.1" and the maker's text ended by 0x1A.
// What a module keeps after it is its own. The loaders and modtool check a
// loaded image's head with ModuleHeadCheck.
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

// Checks the head of a loaded module image of size bytes whose slots are
// slot_bytes wide (a pointer on this platform, 4 in a DOS module file): a
// first slot that is not empty (a driver fills all 13, the probe only the
// first), zeros after the slot table up to the version tag, the tag "00.1"
// and a text record ended by 0x1A within the image. Returns null, or a
// one-line reason. Plain loops, so that the DOS programs' loader can use it
// too.
inline const char *ModuleHeadCheck(const uint8_t *image, size_t size, size_t slot_bytes) {
    constexpr size_t kTag = RAS_MODULE_TAG_OFFSET;
    if (size < kTag + RAS_MODULE_TAG_SIZE + 1) {
        return "the image is too small to hold a version tag and a text record";
    }
    bool empty = true;
    for (size_t i = 0; i < slot_bytes; i++) {
        empty = empty && image[i] == 0;
    }
    if (empty) {
        return "slot 0 of the image is empty";
    }
    for (size_t i = RAS_DRIVER_SLOTS * slot_bytes; i < kTag; i++) {
        if (image[i] != 0) {
            return "the image has data between its slot table and its version tag";
        }
    }
    for (size_t i = 0; i < RAS_MODULE_TAG_SIZE; i++) {
        if (image[kTag + i] != uint8_t(RAS_MODULE_VERSION_TAG[i])) {
            return "the image has no version tag 00.1";
        }
    }
    for (size_t i = kTag + RAS_MODULE_TAG_SIZE; i < size; i++) {
        if (image[i] == RAS_MODULE_TEXT_END) {
            return nullptr;
        }
    }
    return "the image's text record has no end mark";
}
