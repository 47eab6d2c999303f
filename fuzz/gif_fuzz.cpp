// Fuzz target for the GIF decoder: any byte string as a file image, sized,
// its palette taken and its first image drawn into a window of the reported
// size.
//
// libFuzzer hands over exactly size bytes on the heap, so a read beyond the
// stated length is caught by AddressSanitizer; the window and the work area
// are allocated to exactly their sizes for the same reason on the writing
// side, and the work area starts off a 4-byte boundary.
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > size_t(INT32_MAX)) {
        return 0;
    }
    const int32_t length = int32_t(size);

    // 13 bytes of screen descriptor and 10 of image descriptor come first.
    const uint32_t resolution = RAS_GIF_resolution(data, length);
    Require(length >= 23 || resolution == 0);

    uint8_t palette[768];
    const int32_t pr = RAS_GIF_palette(data, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);

    // Pictures above 16M pixels are drawn through a pane of their size over
    // a smaller window, so that the whole stream is still decoded and
    // clipped.
    const DrawTarget target(resolution >> 16, resolution & 0xFFFF, int64_t(1) << 24, 4096, 256);
    std::unique_ptr<uint8_t[]> work(new uint8_t[size_t(RAS_GIF_WORK_SIZE) + 1]);
    const int32_t dr = RAS_GIF_draw(target.pane(), data, length, work.get() + 1);
    Require(dr == RAS_BAD_IMAGE || (dr >= 0 && dr <= 255));
    Require(dr < 0 || length >= 23);
    return 0;
}
