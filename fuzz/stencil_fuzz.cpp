// Fuzz target for the stencil builder: any bytes as a mask window, built
// into a stencil that must decode, with a plain decoder, to exactly the
// mask's non-zero pixels, laid out tightly, at the size that the size call
// gave.
//
// Input: the mask's pixels followed by an 8-byte block of two signed 32-bit
// little-endian values, the window's x_max and y_max. A window with pixels
// is cut to the pixels the input holds: x_max to at most their number less
// one, then y_max to the rows they fill. A window without pixels is taken as
// it is and must give RAS_NO_PIXELS. An input shorter than the block is one
// row of all its bytes. The mask and the stencil are heap blocks of exactly
// their sizes, so that AddressSanitizer reports any access beyond either.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"
#include "stencil_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr size_t kBlock = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (size_t(1) << 20)) {
        return 0;
    }
    size_t length = size;
    int64_t x_max = int64_t(size) - 1, y_max = 0;
    if (size >= kBlock) {
        length = size - kBlock;
        x_max = int32_t(GetLE32(data + length));
        y_max = int32_t(GetLE32(data + length + 4));
    }
    const std::unique_ptr<uint8_t[]> pixels = WritableCopy(data, length);
    if (x_max >= 0 && y_max >= 0) {
        x_max = std::min<int64_t>(x_max, int64_t(length) - 1);
        y_max = x_max < 0 ? -1 : std::min<int64_t>(y_max, int64_t(length) / (x_max + 1) - 1);
    }
    const RAS_WINDOW mask{pixels.get(), int32_t(x_max), int32_t(y_max), nullptr, nullptr};
    const int32_t stencil_size = RAS_stencil_build(&mask, nullptr);
    if (x_max < 0 || y_max < 0) {
        Require(stencil_size == RAS_NO_PIXELS);
        return 0;
    }
    const int64_t width = x_max + 1, height = y_max + 1;
    Require(stencil_size >= 5);
    const std::unique_ptr<uint8_t[]> stencil(new uint8_t[size_t(stencil_size)]);
    Require(RAS_stencil_build(&mask, stencil.get()) == stencil_size);
    const ReferenceStencil d = DecodeStencil(stencil.get(), size_t(stencil_size), width, height);
    Require(d.readable && d.tight);
    for (int64_t i = 0; i < width * height; i++) {
        Require(d.copy[size_t(i)] == (pixels[size_t(i)] != 0 ? 1 : 0));
    }
    return 0;
}
