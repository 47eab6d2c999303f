// picture_kind.cpp - the signatures and name endings of the picture kinds.
#include "picture_kind.h"

#include "byte_order.h"

#include <cstring>
#include <strings.h>

namespace {

// One table row per picture kind drives every lookup here, so name endings, signatures and message
// words cannot drift apart. Searches by signature or by name walk the rows and return the first
// match; questions about a given kind go through RowOf to its single row. UNKNOWN has no row,
// which is why each function has its own fallback for a missing one.
struct KIND_ROW {
    PICTURE_KIND kind;
    const char *ending;
    const char *words;
    size_t at;             // where the signature stands
    const char *signature; // its bytes, or null for a 16-bit number
    size_t size;           // its length in bytes
    uint16_t magic;        // the little-endian number when signature is null
};

// In the order that the signatures are tried.
constexpr KIND_ROW kinds[] = {
    {PICTURE_KIND::PNG, ".png", "PNG picture", 0, "\x89PNG\r\n\x1A\n", 8, 0},
    {PICTURE_KIND::GIF, ".gif", "GIF picture", 0, "GIF8", 4, 0},
    {PICTURE_KIND::IFF, ".lbm", "IFF picture", 0, "FORM", 4, 0},
    {PICTURE_KIND::SHAPES, ".shp", "shape table", 0, "1.10", 4, 0},
    {PICTURE_KIND::PCX, ".pcx", "PCX picture", 0, "\x0A", 1, 0},
    {PICTURE_KIND::FLI, ".fli", "FLI animation", 4, nullptr, 2, 0xAF11},
    {PICTURE_KIND::FLC, ".flc", "FLC animation", 4, nullptr, 2, 0xAF12},
};

bool Carries(const KIND_ROW &k, const uint8_t *file, size_t length) {
    // The length is checked before any byte is read, so a short or empty file simply does not
    // match. A FLIC number needs 4 + 2 = 6 bytes.
    if (length < k.at + k.size) {
        return false;
    }
    if (k.signature) {
        return std::memcmp(file + k.at, k.signature, k.size) == 0;
    }
    // The bytes 12 AF at offset 4 give 0xAF12, the FLC row.
    return GetLE16(file + k.at) == k.magic;
}

// Null for a kind without a row, as for UNKNOWN; callers must test the result.
const KIND_ROW *RowOf(PICTURE_KIND kind) {
    for (const KIND_ROW &k : kinds) {
        if (k.kind == kind) {
            return &k;
        }
    }
    return nullptr;
}

} // namespace

// Row order matters when a file fits several rows: the earlier one wins.
PICTURE_KIND PictureKindOfSignature(const uint8_t *file, size_t length) {
    for (const KIND_ROW &k : kinds) {
        if (Carries(k, file, length)) {
            return k.kind;
        }
    }
    return PICTURE_KIND::UNKNOWN;
}

bool PictureHasSignature(PICTURE_KIND kind, const uint8_t *file, size_t length) {
    const KIND_ROW *k = RowOf(kind);
    return k && Carries(*k, file, length);
}

PICTURE_KIND PictureKindOfName(const char *name) {
    const size_t n = std::strlen(name);
    for (const KIND_ROW &k : kinds) {
        const size_t e = std::strlen(k.ending);
        // The n >= e test keeps the start of the comparison inside the name. For "A.PCX" n is 5
        // and e is 4, so the comparison starts at index 1.
        if (n >= e && strcasecmp(name + n - e, k.ending) == 0) {
            return k.kind;
        }
    }
    return PICTURE_KIND::UNKNOWN;
}

const char *PictureKindWords(PICTURE_KIND kind) {
    const KIND_ROW *k = RowOf(kind);
    return k ? k->words : "source";
}

const char *PictureKindEnding(PICTURE_KIND kind) {
    const KIND_ROW *k = RowOf(kind);
    return k ? k->ending : "";
}
