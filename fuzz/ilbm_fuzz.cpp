// Fuzz target for the IFF picture decoder: any byte string as a file image,
// sized, its palette taken and its pixels drawn.
//
// libFuzzer hands over exactly size bytes on the heap, so a read beyond the
// stated length is caught by AddressSanitizer; the window is allocated to
// exactly its size for the same reason on the writing side. Pictures up to
// 1M pixels get a window of their own size; larger ones are drawn through a
// pane of their full size over a small window, so that the decoder's row
// and pixel counts come from the picture and only the clipping keeps the
// writes inside.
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

    int32_t chunk_length = -1;
    const uint8_t *bmhd = find_ILBM_property("BMHD", data, length, &chunk_length);
    if (bmhd != nullptr &&
        (bmhd < data + 12 || chunk_length < 0 || bmhd + chunk_length > data + size)) {
        std::abort();
    }

    const uint32_t resolution = RAS_ILBM_resolution(data, length);
    if (resolution != 0 && (bmhd == nullptr || chunk_length < 20)) {
        std::abort();
    }

    uint8_t palette[768] = {};
    const int32_t pr = RAS_ILBM_palette(data, length, palette);
    if (pr != 0 && pr != RAS_BAD_IMAGE) {
        std::abort();
    }
    for (uint8_t v : palette) {
        if (v > 63) {
            std::abort();
        }
    }

    const int64_t width = resolution >> 16, height = resolution & 0xFFFF;
    int64_t window_width = width ? width : 1, window_height = height ? height : 1;
    if (window_width * window_height > (int64_t(1) << 20)) {
        window_width = window_width < 1024 ? window_width : 1024;
        window_height = window_height < 16 ? window_height : 16;
    }
    // Left uninitialised: the decoder only writes the window.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(window_width * window_height)]);
    RAS_WINDOW window{pixels.get(), int32_t(window_width - 1), int32_t(window_height - 1), nullptr,
                      nullptr};
    const RAS_PANE pane{&window, 0, 0, int32_t(width - 1), int32_t(height - 1)};
    const int32_t dr = RAS_ILBM_draw(&pane, data, length);
    if (dr != RAS_BAD_IMAGE && (dr < 0 || dr > 255)) {
        std::abort();
    }
    if (dr >= 0 && resolution == 0) {
        std::abort();
    }
    return 0;
}
