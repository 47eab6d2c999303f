// Fuzz target for the shape encoder: any bytes as a window, encoded whole
// with a transparent colour and hot spot from the input, must give the same
// size from both calls, the box of the non-transparent pixels in the header
// and, row by row, exactly the bytes of a plain pixel-by-pixel encoder.
//
// Input: the pixels followed by a 12-byte block: x_max and y_max as signed
// 32-bit little-endian values, the transparent colour, one byte of nothing,
// and the hot spot as two signed 8-bit values. x_max is cut to at most the
// number of pixels less one, then y_max to the rows they fill; a window
// without pixels must give RAS_NO_PIXELS. The shape goes into a heap block
// of exactly the size the first call gave, so that AddressSanitizer reports
// any write beyond it.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"
#include "shape_scan_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kBlock = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kBlock || size > (size_t(1) << 20)) {
        return 0;
    }
    const size_t length = size - kBlock;
    const uint8_t *block = data + length;
    int64_t x_max = int32_t(GetLE32(block)), y_max = int32_t(GetLE32(block + 4));
    const uint8_t t = block[8];
    const int32_t hot_x = int8_t(block[10]), hot_y = int8_t(block[11]);
    const std::unique_ptr<uint8_t[]> pixels = WritableCopy(data, length);
    if (x_max >= 0 && y_max >= 0) {
        x_max = std::min<int64_t>(x_max, int64_t(length) - 1);
        y_max = x_max < 0 ? -1 : std::min<int64_t>(y_max, int64_t(length) / (x_max + 1) - 1);
    }
    RAS_WINDOW window{pixels.get(), int32_t(x_max), int32_t(y_max), nullptr, nullptr};
    const RAS_PANE pane{&window, 0, 0, int32_t(x_max), int32_t(y_max)};
    const int32_t shape_size = RAS_shape_scan(&pane, t, hot_x, hot_y, nullptr);
    if (x_max < 0 || y_max < 0) {
        Require(shape_size == RAS_NO_PIXELS);
        return 0;
    }
    Require(shape_size >= RAS_SHAPE_HEADER);
    const std::unique_ptr<uint8_t[]> shape(new uint8_t[size_t(shape_size)]);
    Require(RAS_shape_scan(&pane, t, hot_x, hot_y, shape.get()) == shape_size);

    // The box of the non-transparent pixels, searched pixel by pixel.
    const int64_t width = x_max + 1;
    int64_t left = INT32_MAX, top = INT32_MAX, right = -INT32_MAX, bottom = -INT32_MAX;
    for (int64_t y = 0; y <= y_max; y++) {
        for (int64_t x = 0; x <= x_max; x++) {
            if (pixels[size_t(y * width + x)] != t) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    std::vector<uint8_t> want(RAS_SHAPE_HEADER);
    PutLE32(want.data(), uint32_t(x_max & 0xFFFF) << 16 | uint32_t(y_max & 0xFFFF));
    PutLE32(want.data() + 4, uint32_t(hot_x & 0xFFFF) << 16 | uint32_t(hot_y & 0xFFFF));
    if (top > bottom) {
        PutLE32(want.data() + 8, uint32_t(INT32_MAX));
        PutLE32(want.data() + 12, uint32_t(INT32_MAX));
        PutLE32(want.data() + 16, uint32_t(-INT32_MAX));
        PutLE32(want.data() + 20, uint32_t(-INT32_MAX));
    } else {
        PutLE32(want.data() + 8, uint32_t(left - hot_x));
        PutLE32(want.data() + 12, uint32_t(top - hot_y));
        PutLE32(want.data() + 16, uint32_t(right - hot_x));
        PutLE32(want.data() + 20, uint32_t(bottom - hot_y));
        for (int64_t y = top; y <= bottom; y++) {
            ReferenceRow(want, pixels.get() + y * width + left, int32_t(right - left + 1), t)
                .Encode();
        }
    }
    Require(want.size() == size_t(shape_size) &&
            std::memcmp(want.data(), shape.get(), want.size()) == 0);
    return 0;
}
