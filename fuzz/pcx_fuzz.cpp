// Fuzz target for the PCX decoder: the file image is sized, its palette
// taken and its pixels drawn through a pane and window that the input
// chooses, and everything outside the pane's clip rectangle must be left
// alone.
//
// Corpus format: a PCX file followed by the 24-byte geometry block of
// fuzz_support.h (window size and pane, relative to the picture's width and
// height, where a half of 0 in the resolution stands for 65536). The file
// image and the window are heap blocks of exactly their sizes, so that a
// read or write beyond either is caught by AddressSanitizer.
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

    const uint32_t resolution = RAS_PCX_resolution(file, length);
    Require(length >= 128 || resolution == 0);

    uint8_t palette[768];
    const int32_t pr = RAS_PCX_palette(file, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);
    Require((pr == 0) == (length >= 768));
    Require(pr != 0 || SixBitLevels(palette));

    const int64_t width = resolution >> 16, height = resolution & 0xFFFF;
    const FuzzCanvas canvas(in.geometry, width ? width : 65536, height ? height : 65536);
    const int32_t dr = RAS_PCX_draw(canvas.pane(), file, length);
    Require(dr == 0 || dr == RAS_BAD_IMAGE);
    Require(dr != 0 || length >= 128 + 768);
    canvas.RequireOutsideClipUntouched();
    return 0;
}
