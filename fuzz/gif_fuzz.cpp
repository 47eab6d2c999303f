// Fuzz target for the GIF decoder: the file image is sized, its palette
// taken and its first image drawn through a pane and window that the input
// chooses, and everything outside the pane's clip rectangle must be left
// alone. Inputs may be large (see gif_fuzz.options): clipping at the right
// edge of rows wider than 4,096 pixels is part of what is reached.
//
// Corpus format: a GIF file followed by the 24-byte geometry block of
// fuzz_support.h (window size and pane, relative to the first image's width
// and height). The file image, the window and the work area are heap blocks
// of exactly their sizes, so that a read or write beyond one is caught by
// AddressSanitizer; the work area starts off a 4-byte boundary.
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in;
    if (!SplitInput(data, size, &in)) {
        return 0;
    }
    const uint8_t *file = in.file.get();
    const int32_t length = in.length;

    // 13 bytes of screen descriptor and 10 of image descriptor come first.
    const uint32_t resolution = RAS_GIF_resolution(file, length);
    Require(length >= 23 || resolution == 0);

    uint8_t palette[768];
    const int32_t pr = RAS_GIF_palette(file, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);

    const FuzzCanvas canvas(in.geometry, resolution >> 16, resolution & 0xFFFF);
    std::unique_ptr<uint8_t[]> work(new uint8_t[size_t(RAS_GIF_WORK_SIZE) + 1]);
    const int32_t dr = RAS_GIF_draw(canvas.pane(), file, length, work.get() + 1);
    Require(dr == RAS_BAD_IMAGE || (dr >= 0 && dr <= 255));
    Require(dr < 0 || length >= 23);
    canvas.RequireOutsideClipUntouched();
    return 0;
}
