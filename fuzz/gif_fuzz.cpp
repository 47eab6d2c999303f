// Fuzz target for the GIF decoder: any byte string as a file image, sized,
// its palette taken and its first image drawn into a window of the reported
// size.
//
// libFuzzer hands over exactly size bytes on the heap, so a read beyond the
// stated length is caught by AddressSanitizer; the window and the work area
// are allocated to exactly their sizes for the same reason on the writing
// side, and the work area starts off a 4-byte boundary.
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

    const uint32_t resolution = RAS_GIF_resolution(data, length);
    if (length < 23 && resolution != 0) {
        std::abort(); // 13 bytes of screen descriptor and 10 of image descriptor
    }

    uint8_t palette[768];
    const int32_t pr = RAS_GIF_palette(data, length, palette);
    if (pr != 0 && pr != RAS_BAD_IMAGE) {
        std::abort();
    }

    // Pictures above 16M pixels are drawn through a pane of their size over
    // a smaller window, so that the whole stream is still decoded and
    // clipped.
    int64_t width = resolution >> 16, height = resolution & 0xFFFF;
    int64_t window_width = width ? width : 1, window_height = height ? height : 1;
    if (width * height > (int64_t(1) << 24)) {
        window_width = width < 4096 ? width : 4096;
        window_height = height < 256 ? height : 256;
    }
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(window_width * window_height)]);
    RAS_WINDOW window{pixels.get(), int32_t(window_width - 1), int32_t(window_height - 1), nullptr,
                      nullptr};
    const RAS_PANE pane{&window, 0, 0, int32_t(width - 1), int32_t(height - 1)};
    std::unique_ptr<uint8_t[]> work(new uint8_t[size_t(RAS_GIF_WORK_SIZE) + 1]);
    const int32_t dr = RAS_GIF_draw(&pane, data, length, work.get() + 1);
    if (dr != RAS_BAD_IMAGE && (dr < 0 || dr > 255)) {
        std::abort();
    }
    if (dr >= 0 && length < 23) {
        std::abort();
    }
    return 0;
}
