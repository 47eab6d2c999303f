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
#include "fuzz_support.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > size_t(INT32_MAX)) {
        return 0;
    }
    const int32_t length = int32_t(size);

    int32_t chunk_length = -1;
    const uint8_t *bmhd = find_ILBM_property("BMHD", data, length, &chunk_length);
    Require(bmhd == nullptr ||
            (bmhd >= data + 12 && chunk_length >= 0 && bmhd + chunk_length <= data + size));

    const uint32_t resolution = RAS_ILBM_resolution(data, length);
    Require(resolution == 0 || (bmhd != nullptr && chunk_length >= 20));

    uint8_t palette[768] = {};
    const int32_t pr = RAS_ILBM_palette(data, length, palette);
    Require(pr == 0 || pr == RAS_BAD_IMAGE);
    Require(SixBitLevels(palette));

    const DrawTarget target(resolution >> 16, resolution & 0xFFFF, int64_t(1) << 20, 1024, 16);
    const int32_t dr = RAS_ILBM_draw(target.pane(), data, length);
    Require(dr == RAS_BAD_IMAGE || (dr >= 0 && dr <= 255));
    Require(dr < 0 || resolution != 0);
    return 0;
}
