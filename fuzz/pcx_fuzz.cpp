// Fuzz target for the PCX decoder: any byte string as a file image, sized,
// its palette taken and its pixels drawn into a window of the reported size.
//
// libFuzzer hands over exactly size bytes on the heap, so a read beyond the
// stated length is caught by AddressSanitizer; the window is allocated to
// exactly its size for the same reason on the writing side.
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > size_t(INT32_MAX)) {
        return 0;
    }
    const int32_t length = int32_t(size);

    const uint32_t resolution = RAS_PCX_resolution(data, length);
    Require(length >= 128 || resolution == 0);

    uint8_t palette[768];
    const int32_t pr = RAS_PCX_palette(data, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);
    Require((pr == 0) == (length >= 768));
    Require(pr != 0 || SixBitLevels(palette));

    // A width or height of 0 stands for 65536. Pictures above 16M pixels
    // are drawn through a pane of their size over a smaller window, so that
    // the whole file is still decoded and clipped.
    const int64_t width = resolution >> 16, height = resolution & 0xFFFF;
    const DrawTarget target(width ? width : 65536, height ? height : 65536, int64_t(1) << 24, 4096,
                            256);
    const int32_t dr = RAS_PCX_draw(target.pane(), data, length);
    Require(dr == 0 || dr == RAS_BAD_IMAGE);
    Require(dr != 0 || length >= 128 + 768);
    return 0;
}
