// fuzz_support.h - what the fuzz targets share: the check that turns a broken
// property into a finding, and heap blocks of exactly the size in use, so
// that AddressSanitizer reports any read or write beyond one.
#pragma once

#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Stops the run, which libFuzzer reports with its input, when ok is false.
inline void Require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A copy of the input for code that writes into it (libFuzzer's own buffer
// must stay as it is), in a heap block of exactly size bytes.
inline std::unique_ptr<uint8_t[]> WritableCopy(const uint8_t *data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::memcpy(copy.get(), data, size);
    return copy;
}

// True when every level of a 768-byte palette is a 6-bit DAC value.
inline bool SixBitLevels(const uint8_t *palette) {
    return std::all_of(palette, palette + 768, [](uint8_t v) { return v <= 63; });
}

// Where a picture decoder draws: a pane of the picture's size as the file
// states it (width x height, either may be 0) over a window in a heap block
// of exactly its size. A picture of at most max_pixels gets a window of its
// own size (at least 1 x 1); a larger one a window of at most max_width x
// max_height, so that the decoder's row and pixel counts still come from the
// picture and only the clipping keeps the writes inside. The pixels are left
// uninitialised: the decoders only write them, and filling up to 16 MB on
// every run would slow the fuzzer down.
class DrawTarget {
  public:
    DrawTarget(int64_t width, int64_t height, int64_t max_pixels, int64_t max_width,
               int64_t max_height) {
        int64_t w = width ? width : 1, h = height ? height : 1;
        if (w * h > max_pixels) {
            w = std::min(w, max_width);
            h = std::min(h, max_height);
        }
        pixels_.reset(new uint8_t[size_t(w * h)]);
        window_ = RAS_WINDOW{pixels_.get(), int32_t(w - 1), int32_t(h - 1), nullptr, nullptr};
        pane_ = RAS_PANE{&window_, 0, 0, int32_t(width - 1), int32_t(height - 1)};
    }
    DrawTarget(const DrawTarget &) = delete;
    DrawTarget &operator=(const DrawTarget &) = delete;

    const RAS_PANE *pane() const { return &pane_; }

  private:
    std::unique_ptr<uint8_t[]> pixels_;
    RAS_WINDOW window_;
    RAS_PANE pane_;
};
