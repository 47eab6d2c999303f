// Fuzz target for the shape transform: a shape table followed by a 24-byte
// block of six signed 32-bit little-endian transform arguments:
//
//   offset  0  angle
//   offset  4  x scale
//   offset  8  y scale
//   offset 12  dx   the hot spot's offset from a corner of the clip rectangle
//   offset 16  dy
//   offset 20  flags (bit 0: translated colours; bit 1 is the target's own)
//
// Each of the first entries that passes RAS_shape_check is drawn through
// panes inside, across and beyond a small window, with its hot spot placed
// at (dx, dy) from the clip rectangle's top-left and from its bottom-right
// corner. The image buffer is a heap block of exactly W x H bytes, so that
// AddressSanitizer reports any read outside it; nothing outside the clip
// rectangle may change, the result must be one the transform gives, and
// drawing again with the image reused must give the same pixels.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kArgs = 24;
constexpr uint32_t kEntries = 3;
// The largest image drawn, in bytes; larger ones are passed over so that
// every run stays fast.
constexpr int64_t kMaxImage = int64_t(1) << 18;
constexpr int32_t kWidth = 23, kHeight = 17;

struct Args {
    int32_t angle, x_scale, y_scale, dx, dy, flags;
};

// Aborts unless every byte of the window outside the pane's clip
// rectangle holds what before held.
void RequireOutsideClipKept(const RAS_PANE &pane, const uint8_t *pixels, const uint8_t *before) {
    const RAS_WINDOW &w = *pane.window;
    const int32_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
    const int32_t right = std::min(pane.x1, w.x_max), bottom = std::min(pane.y1, w.y_max);
    for (int32_t y = 0; y < kHeight; y++) {
        for (int32_t x = 0; x < kWidth; x++) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            const bool inside =
                w.x_max >= 0 && w.y_max >= 0 && x >= left && x <= right && y >= top && y <= bottom;
            Require(inside || pixels[at] == before[at]);
        }
    }
}

void Draws(const uint8_t *table, uint32_t n, const Args &a) {
    const uint32_t size = RAS_shape_resolution(table, int32_t(n));
    const int64_t image_size = int64_t(size >> 16) * int64_t(size & 0xFFFF);
    if (image_size > kMaxImage) {
        return;
    }
    std::unique_ptr<uint8_t[]> image(new uint8_t[size_t(image_size)]);
    std::unique_ptr<uint8_t[]> image_again(new uint8_t[size_t(image_size)]);
    const size_t window_size = size_t(kWidth) * kHeight;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[window_size]);
    std::unique_ptr<uint8_t[]> first(new uint8_t[window_size]);
    FUZZ_PANES fuzz_panes;
    FuzzPanes(&fuzz_panes, pixels.get(), kWidth, kHeight);
    const int32_t flags = a.flags & RAS_TRANSFORM_TRANSLATE;
    const bool identity = a.x_scale == 0x10000 && a.y_scale == 0x10000 && a.angle == 0;
    for (const RAS_PANE &pane : fuzz_panes.panes) {
        const int64_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
        const int64_t right = std::min(pane.x1, pane.window->x_max);
        const int64_t bottom = std::min(pane.y1, pane.window->y_max);
        const int64_t corners[2][2] = {{left, top}, {right, bottom}};
        for (const auto &c : corners) {
            const int32_t x = Saturate32(c[0] + a.dx - pane.x0);
            const int32_t y = Saturate32(c[1] + a.dy - pane.y0);
            std::memcpy(pixels.get(), CanaryPattern(), window_size);
            const int32_t r = RAS_shape_transform(&pane, table, int32_t(n), x, y, image.get(),
                                                  a.angle, a.x_scale, a.y_scale, flags);
            Require(r <= 0 && r >= (identity ? RAS_EMPTY_SHAPE : RAS_OUTSIDE));
            RequireOutsideClipKept(pane, pixels.get(), CanaryPattern());
            if (r != 0 && r != RAS_OUTSIDE) {
                Require(std::memcmp(pixels.get(), CanaryPattern(), window_size) == 0);
            }
            // The image left in the buffer serves again, and so does a copy
            // of it.
            std::memcpy(first.get(), pixels.get(), window_size);
            std::memcpy(image_again.get(), image.get(), size_t(image_size));
            std::memcpy(pixels.get(), CanaryPattern(), window_size);
            Require(RAS_shape_transform(&pane, table, int32_t(n), x, y, image_again.get(), a.angle,
                                        a.x_scale, a.y_scale,
                                        flags | RAS_TRANSFORM_IMAGE_READY) == r);
            Require(std::memcmp(pixels.get(), first.get(), window_size) == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kArgs + 8 || size > (size_t(1) << 20)) {
        return 0;
    }
    const uint8_t *g = data + size - kArgs;
    const Args a{int32_t(GetLE32(g)),      int32_t(GetLE32(g + 4)),  int32_t(GetLE32(g + 8)),
                 int32_t(GetLE32(g + 12)), int32_t(GetLE32(g + 16)), int32_t(GetLE32(g + 20))};
    const int32_t length = int32_t(size - kArgs);
    const std::unique_ptr<uint8_t[]> table = WritableCopy(data, size_t(length));
    // A translation table that differs from the identity, 255 included.
    static const bool looked_aside = [] {
        uint8_t xlat[256];
        for (int i = 0; i < 256; i++) {
            xlat[i] = uint8_t(i * 5 + 1);
        }
        RAS_shape_lookaside(xlat);
        return true;
    }();
    (void)looked_aside;
    const uint32_t count = RAS_shape_count(table.get());
    for (uint32_t n = 0; n < std::min(count, kEntries); n++) {
        if (RAS_shape_check(table.get(), length, int32_t(n)) == 0) {
            Draws(table.get(), n, a);
        }
    }
    return 0;
}
