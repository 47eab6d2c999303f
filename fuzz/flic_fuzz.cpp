// Fuzz target for the FLIC frame decoder: any byte string as a file image,
// played into a window of the header's width and height for up to 64
// frames or until a frame is refused.
//
// libFuzzer hands over exactly size bytes on the heap; the decoder writes the
// file image (an FLI's first-frame field), so it works on an exact-size copy,
// and the window is allocated to exactly its size, so that a read or write
// beyond either is caught by AddressSanitizer.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Unknown chunks are reported on standard output; the fuzzer's own reports
// go to standard error, so the notices are sent nowhere (or, should that
// fail, stay where they are).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    [[maybe_unused]] FILE *silenced = std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > size_t(INT32_MAX)) {
        return 0;
    }
    const std::unique_ptr<uint8_t[]> file = WritableCopy(data, size);

    // The header's size when present; otherwise a small window, which the
    // decoder must refuse along with the short file.
    int64_t width = 4, height = 4;
    if (size >= 12) {
        width = GetLE16(data + 8);
        height = GetLE16(data + 10);
    }
    width = width ? width : 1; // a width of 0 is refused; any window will do
    height = height ? height : 1;
    if (width * height > (int64_t(1) << 20)) {
        return 0;
    }
    const std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(width * height)]());
    RAS_WINDOW window{pixels.get(), int32_t(width - 1), int32_t(height - 1), nullptr, nullptr};
    const RAS_PANE pane{&window, 0, 0, int32_t(width - 1), int32_t(height - 1)};
    FLIC_STATE state{file.get(), nullptr, nullptr, int32_t(size)};
    uint8_t palette[768] = {};

    for (int frame = 0; frame < 64; frame++) {
        const int32_t r = FLIC_frame_draw(&pane, &state, palette);
        if (r == -1) {
            break;
        }
        Require(r == 0 || r == FLIC_NEW_PALETTE);
        Require(size >= 128);
    }
    return 0;
}
