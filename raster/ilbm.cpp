// ilbm.cpp - IFF pictures: planar ILBM of 1 to 8 bit planes and the chunky
// kind of one byte per pixel, rows uncompressed or ByteRun1.
//
// The file image is untrusted: chunk walks stop at the end of the image, rows
// are read only from inside the BODY chunk's data, and a BODY that ends
// before the last row drawn gives RAS_BAD_IMAGE. Only the rows that land in
// the pane are decoded.
#include "byte_order.h"
#include "line_buffer.h"
#include "raster.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t BMHD_LENGTH = 20;
constexpr int32_t PALETTE_BYTES = 768;

// The longest row: eight bit-plane rows and a mask plane row of 8192 bytes
// each (width 65535), or 65536 chunky bytes.
constexpr int32_t MAX_ROW = 9 * 8192;
// A ByteRun1 run may end up to 127 bytes past the end of the row, and runs
// are written in blocks of up to 16 bytes that may pass their end by 15.
constexpr int32_t RUN_OVERSHOOT = 128 + 16;

uint8_t RowBuffer[MAX_ROW + RUN_OVERSHOOT];

// Spread.value[v] holds the eight bits of plane byte v as eight bytes of 0 or
// 1, the top bit (the leftmost pixel) in the first byte in memory. Shifting
// such a value left by the plane number and ORing the planes together gives
// eight pixels at once.
struct SpreadTable {
    uint64_t value[256];
};

constexpr SpreadTable MakeSpread() {
    SpreadTable t{};
    for (int v = 0; v < 256; v++) {
        uint64_t spread = 0;
        for (int i = 0; i < 8; i++) {
            const uint64_t bit = uint64_t((v >> (7 - i)) & 1);
            const int byte = std::endian::native == std::endian::little ? i : 7 - i;
            spread |= bit << (8 * byte);
        }
        t.value[v] = spread;
    }
    return t;
}

constexpr SpreadTable Spread = MakeSpread();

// Converts the first groups * 8 pixels of a planar row (PLANES plane rows of
// plane_bytes bytes each) into one byte per pixel.
template <int PLANES>
void PlanarToChunky(const uint8_t *row, int32_t plane_bytes, int32_t groups, uint8_t *out) {
    const uint8_t *src[PLANES];
    for (int k = 0; k < PLANES; k++) {
        src[k] = row + k * plane_bytes;
    }
    for (int32_t i = 0; i < groups; i++) {
        // Unrolled over the planes so that every shift is a constant.
        uint64_t pixels = [&]<int... K>(std::integer_sequence<int, K...>) {
            return ((Spread.value[src[K][i]] << K) | ...);
        }
        (std::make_integer_sequence<int, PLANES>{});
        std::memcpy(out + 8 * i, &pixels, 8);
    }
}

void ConvertPlanar(const uint8_t *row, int32_t planes, int32_t plane_bytes, int32_t groups,
                   uint8_t *out) {
    switch (planes) {
    case 1:
        PlanarToChunky<1>(row, plane_bytes, groups, out);
        break;
    case 2:
        PlanarToChunky<2>(row, plane_bytes, groups, out);
        break;
    case 3:
        PlanarToChunky<3>(row, plane_bytes, groups, out);
        break;
    case 4:
        PlanarToChunky<4>(row, plane_bytes, groups, out);
        break;
    case 5:
        PlanarToChunky<5>(row, plane_bytes, groups, out);
        break;
    case 6:
        PlanarToChunky<6>(row, plane_bytes, groups, out);
        break;
    case 7:
        PlanarToChunky<7>(row, plane_bytes, groups, out);
        break;
    default:
        PlanarToChunky<8>(row, plane_bytes, groups, out);
        break;
    }
}

// Decompresses ByteRun1 data from src[*pos] (of end bytes) into RowBuffer
// until at least length bytes are written; the run that reaches length is
// completed and its excess dropped. False when the data ends first.
bool UnpackRow(const uint8_t *src, int64_t end, int64_t *pos, int32_t length) {
    int64_t p = *pos;
    int32_t n = 0;
    while (n < length) {
        if (p >= end) {
            return false;
        }
        const uint8_t control = src[p++];
        uint8_t *dest = RowBuffer + n;
        if (control < 128) {
            const int32_t count = control + 1;
            if (end - p < count) {
                return false;
            }
            if (end - p >= count + 15) {
                // Whole 16-byte blocks: the excess lands in the row
                // buffer's slack and is overwritten or dropped.
                for (int32_t i = 0; i < count; i += 16) {
                    std::memcpy(dest + i, src + p + i, 16);
                }
            } else {
                std::memcpy(dest, src + p, size_t(count));
            }
            p += count;
            n += count;
        } else if (control > 128) {
            if (p >= end) {
                return false;
            }
            const int32_t count = 257 - control;
            const uint64_t fill = src[p++] * 0x0101010101010101u;
            for (int32_t i = 0; i < count; i += 8) {
                std::memcpy(dest + i, &fill, 8);
            }
            n += count;
        }
    }
    *pos = p;
    return true;
}

} // namespace

const uint8_t *find_ILBM_property(const char *id, const uint8_t *image, int32_t file_length,
                                  int32_t *chunk_length) {
    int64_t pos = 12;
    while (pos < file_length) {
        // Zero bytes between chunks are passed over: the pad byte after a
        // chunk of odd length is one.
        if (image[pos] == 0) {
            pos++;
            continue;
        }
        if (file_length - pos < 8) {
            return nullptr;
        }
        const uint8_t *header = image + pos;
        const int64_t length = GetBE32(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            if (chunk_length != nullptr) {
                const int64_t inside = file_length - (pos + 8);
                *chunk_length = int32_t(length < inside ? length : inside);
            }
            return header + 8;
        }
        pos += 8 + length;
    }
    return nullptr;
}

uint32_t RAS_ILBM_resolution(const uint8_t *image, int32_t file_length) {
    int32_t length = 0;
    const uint8_t *bmhd = find_ILBM_property("BMHD", image, file_length, &length);
    if (bmhd == nullptr || length < BMHD_LENGTH) {
        return 0;
    }
    return (uint32_t(GetBE16(bmhd)) << 16) | GetBE16(bmhd + 2);
}

int32_t RAS_ILBM_palette(const uint8_t *image, int32_t file_length, uint8_t *palette) {
    int32_t length = 0;
    const uint8_t *cmap = find_ILBM_property("CMAP", image, file_length, &length);
    if (cmap == nullptr) {
        return RAS_BAD_IMAGE;
    }
    // Whole entries only; the entries that the map does not hold keep their
    // values.
    const int32_t n = (length < PALETTE_BYTES ? length : PALETTE_BYTES) / 3 * 3;
    for (int32_t i = 0; i < n; i++) {
        palette[i] = uint8_t(cmap[i] >> 2);
    }
    return 0;
}

int32_t RAS_ILBM_draw(const RAS_PANE *pane, const uint8_t *image, int32_t file_length) {
    int32_t bmhd_length = 0;
    const uint8_t *bmhd = find_ILBM_property("BMHD", image, file_length, &bmhd_length);
    if (bmhd == nullptr || bmhd_length < BMHD_LENGTH) {
        return RAS_BAD_IMAGE;
    }
    const int32_t width = GetBE16(bmhd);
    const int32_t height = GetBE16(bmhd + 2);
    const int32_t planes = bmhd[8];
    const bool masked = bmhd[9] == 1;
    const bool compressed = bmhd[10] == 1;
    const int32_t transparent = bmhd[13];
    if (width == 0 || height == 0) {
        return RAS_BAD_IMAGE;
    }

    // The form type was inside the image, since the BMHD was found after it.
    const bool planar = std::memcmp(image + 8, "ILBM", 4) == 0;
    const int32_t plane_bytes = 2 * ((width + 15) / 16);
    int32_t row_length;
    if (planar) {
        if (planes < 1 || planes > 8) {
            return RAS_BAD_IMAGE;
        }
        // A mask plane row follows the bit-plane rows; it is read past.
        row_length = (planes + (masked ? 1 : 0)) * plane_bytes;
    } else {
        if (masked) {
            return RAS_BAD_IMAGE;
        }
        row_length = width + (width & 1);
    }

    int32_t body_length = 0;
    const uint8_t *body = find_ILBM_property("BODY", image, file_length, &body_length);
    if (body == nullptr) {
        return RAS_BAD_IMAGE;
    }

    // The pane's own rectangle bounds what is decoded; 64-bit because its
    // corners may lie anywhere in 32 bits.
    const int64_t pane_width = int64_t(pane->x1) - pane->x0 + 1;
    const int64_t pane_height = int64_t(pane->y1) - pane->y0 + 1;
    const int32_t rows = int32_t(height < pane_height ? height : pane_height);
    const int32_t pixels = int32_t(width < pane_width ? width : pane_width);
    if (rows <= 0 || pixels <= 0) {
        return transparent;
    }

    int64_t pos = 0;
    for (int32_t y = 0; y < rows; y++) {
        const uint8_t *row;
        if (compressed) {
            if (!UnpackRow(body, body_length, &pos, row_length)) {
                return RAS_BAD_IMAGE;
            }
            row = RowBuffer;
        } else {
            if (body_length - pos < row_length) {
                return RAS_BAD_IMAGE;
            }
            row = body + pos;
            pos += row_length;
        }
        if (planar) {
            ConvertPlanar(row, planes, plane_bytes, (pixels + 7) / 8, RasLineBuffer);
            row = RasLineBuffer;
        }
        RAS_line_to_pane(pane, y, row, pixels);
    }
    return transparent;
}
