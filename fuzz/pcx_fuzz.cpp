// Fuzz target for the PCX decoder: any byte string as a file image, sized,
// its palette taken and its pixels drawn into a window of the reported size.
//
// libFuzzer hands over exactly size bytes on the heap, so a read beyond the
// stated length is caught by AddressSanitizer; the window is allocated to
// exactly its size for the same reason on the writing side.
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > size_t(INT32_MAX)) {
        return 0;
    }
    const int32_t length = int32_t(size);

    const uint32_t resolution = RAS_PCX_resolution(data, length);
    if (length < 128 && resolution != 0) {
        std::abort();
    }

    uint8_t palette[768];
    const int32_t pr = RAS_PCX_palette(data, length, palette);
    if (pr != 0 && pr != RAS_BAD_IMAGE) {
        std::abort();
    }
    if ((pr == 0) != (length >= 768)) {
        std::abort();
    }
    if (pr == 0) {
        for (uint8_t v : palette) {
            if (v > 63) {
                std::abort();
            }
        }
    }

    // A width or height of 0 stands for 65536. Pictures above 16M pixels
    // are drawn through a pane of their size over a smaller window, so that
    // the whole file is still decoded and clipped.
    int64_t width = resolution >> 16, height = resolution & 0xFFFF;
    width = width ? width : 65536;
    height = height ? height : 65536;
    int64_t window_width = width, window_height = height;
    if (width * height > (int64_t(1) << 24)) {
        window_width = width < 4096 ? width : 4096;
        window_height = height < 256 ? height : 256;
    }
    // Left uninitialised: the decoder only writes the window, and filling up
    // to 16 MB on every run would slow the fuzzer down.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(window_width * window_height)]);
    RAS_WINDOW window{pixels.get(), int32_t(window_width - 1), int32_t(window_height - 1), nullptr,
                      nullptr};
    const RAS_PANE pane{&window, 0, 0, int32_t(width - 1), int32_t(height - 1)};
    const int32_t dr = RAS_PCX_draw(&pane, data, length);
    if (dr != 0 && dr != RAS_BAD_IMAGE) {
        std::abort();
    }
    if (dr == 0 && length < 128 + 768) {
        std::abort();
    }
    return 0;
}
