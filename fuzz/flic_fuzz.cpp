// Fuzz target for the FLIC frame decoder: the file image is played for up
// to 64 frames, or until a frame is refused, into a window and through a
// pane that the input chooses. The decoder writes the window unclipped, in
// rows of the animation's width, so a window of any other width, or one
// without pixels, must be refused on every frame and left as it was.
//
// Corpus format: an FLI or FLC file followed by the 24-byte geometry block
// of fuzz_support.h (window size and pane, relative to the header's width
// and height). The decoder writes the file image (an FLI's first-frame
// field), so it works on an exact-size copy; the window too is a heap block
// of exactly its size, so that a read or write beyond either is caught by
// AddressSanitizer.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Unknown chunks are reported on standard output; the fuzzer's own reports
// go to standard error, so the notices are sent nowhere (or, should that
// fail, stay where they are).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    [[maybe_unused]] FILE *silenced = std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in;
    if (!SplitInput(data, size, &in)) {
        return 0;
    }
    const int32_t length = in.length;
    int64_t width = 0, height = 0;
    if (length >= 12) {
        width = GetLE16(in.file.get() + 8);
        height = GetLE16(in.file.get() + 10);
    }
    const FuzzCanvas canvas(in.geometry, width, height);
    const bool refused =
        length < 128 || !canvas.has_pixels() || int64_t(canvas.window().x_max) + 1 != width;

    FLIC_STATE state{in.file.get(), nullptr, nullptr, length};
    uint8_t palette[768] = {};
    for (int frame = 0; frame < 64; frame++) {
        const int32_t r = FLIC_frame_draw(canvas.pane(), &state, palette);
        if (r == -1) {
            break;
        }
        Require(!refused);
        Require(r == 0 || r == FLIC_NEW_PALETTE);
    }
    if (refused) {
        canvas.RequireUntouched();
    }
    return 0;
}
