// Fuzz target for the IFF picture decoder: the file image is searched for
// its chunks, sized, its palette taken and its pixels drawn through a pane
// and window that the input chooses, and everything outside the pane's clip
// rectangle must be left alone.
//
// Corpus format: an IFF file (FORM ILBM, or the chunky kind) followed by the
// 24-byte geometry block of fuzz_support.h (window size and pane, relative
// to the BMHD width and height). The file image and the window are heap
// blocks of exactly their sizes, so that a read or write beyond either is
// caught by AddressSanitizer.
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in;
    if (!SplitInput(data, size, &in)) {
        return 0;
    }
    const uint8_t *file = in.file.get();
    const int32_t length = in.length;

    int32_t chunk_length = -1;
    const uint8_t *bmhd = find_ILBM_property("BMHD", file, length, &chunk_length);
    Require(bmhd == nullptr ||
            (bmhd >= file + 12 && chunk_length >= 0 && bmhd + chunk_length <= file + length));

    const uint32_t resolution = RAS_ILBM_resolution(file, length);
    Require(resolution == 0 || (bmhd != nullptr && chunk_length >= 20));

    uint8_t palette[768] = {};
    const int32_t pr = RAS_ILBM_palette(file, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);
    Require(SixBitLevels(palette));

    const FuzzCanvas canvas(in.geometry, resolution >> 16, resolution & 0xFFFF);
    const int32_t dr = RAS_ILBM_draw(canvas.pane(), file, length);
    Require(dr == RAS_BAD_IMAGE || (dr >= 0 && dr <= 255));
    Require(dr < 0 || resolution != 0);
    canvas.RequireOutsideClipUntouched();
    return 0;
}
