// picture_kind.h - the kind of a picture file, by its first bytes or by the
// ending of its name.
//
// CELCUT decides a source's kind by its name; SHPVIEW, which is handed any
// picture for its palette, by the file's signature. Both ask here, so that
// the two ways agree on what each kind is called and looks like.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PICTURE_KIND : int32_t {
    UNKNOWN,
    PCX,    // ".PCX"; a first byte 0x0A
    IFF,    // ".LBM", an ILBM or PBM picture; "FORM" (the form type follows the size)
    GIF,    // ".GIF"; "GIF8" (of "GIF87a" or "GIF89a")
    FLI,    // ".FLI"; the 16-bit magic number 0xAF11 at offset 4, behind the size
    FLC,    // ".FLC"; 0xAF12 at offset 4
    SHAPES, // ".SHP", a shape table; its version text "1.10"
    PNG,    // ".PNG"; the 8-byte PNG signature
};

// The kind whose signature the file's first bytes carry; UNKNOWN when they
// carry none. The signatures of several bytes are tried first; the one byte
// of PCX comes before FLIC's magic at offset 4, so a FLIC whose size's low
// byte is 0x0A is taken for PCX: ask PictureHasSignature for a given kind.
PICTURE_KIND PictureKindOfSignature(const uint8_t *file, size_t length);

// Whether the file's first bytes carry kind's signature.
bool PictureHasSignature(PICTURE_KIND kind, const uint8_t *file, size_t length);

// The kind that the name's ending says, in any case; UNKNOWN for other
// endings and for names shorter than an ending.
PICTURE_KIND PictureKindOfName(const char *name);

// The kind in words for messages: "PCX picture", "IFF picture", "GIF
// picture", "FLI animation", "FLC animation", "shape table", "PNG picture";
// "source" for UNKNOWN.
const char *PictureKindWords(PICTURE_KIND kind);

// The kind's name ending in lower case, as ".pcx"; "" for UNKNOWN.
const char *PictureKindEnding(PICTURE_KIND kind);
