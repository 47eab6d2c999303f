// fuzz_support.h - what the fuzz targets share: the check that turns a broken
// property into a finding, heap blocks of exactly the size in use, so that
// AddressSanitizer reports any read or write beyond one, and, for the
// picture and animation targets, the input's split into a file image and a
// drawing geometry, the window that geometry chooses and the check that a
// draw left everything outside its clip rectangle alone.
#pragma once

#include "byte_order.h"
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Input of a picture or animation target: the file image followed by a
// 24-byte geometry block of six signed 32-bit little-endian values that
// choose the window and the pane the file is drawn through. With w x h the
// picture's size as the target reads it from the file:
//
//   offset  0  dx   window x_max = w - 1 + dx
//   offset  4  dy   window y_max = h - 1 + dy
//   offset  8  x0   pane x0
//   offset 12  y0   pane y0
//   offset 16  dw   pane x1 = x0 + w - 1 + dw
//   offset 20  dh   pane y1 = y0 + h - 1 + dh
//
// The sums are taken in 64 bits and saturated to 32 bits, so a large dx, dw
// or dh reaches INT32_MIN or INT32_MAX. All zeros is a window of the
// picture's size with a pane covering it; the window follows the picture's
// size when a mutation changes the file's header. The block sits at the end
// so that a seed stays a picture file that other programs read; an input
// shorter than the block is all file image, drawn with zero geometry.
constexpr size_t GEOMETRY_SIZE = 24;

struct FuzzGeometry {
    int32_t dx, dy, x0, y0, dw, dh;
};

struct FuzzInput {
    std::unique_ptr<uint8_t[]> file; // the file image in an exact-size block
    int32_t length;
    FuzzGeometry geometry;
};

// Splits the input as above; false for one that is too large for a file
// length of 32 bits.
inline bool SplitInput(const uint8_t *data, size_t size, FuzzInput *in) {
    in->geometry = FuzzGeometry{};
    size_t file_size = size;
    if (size >= GEOMETRY_SIZE) {
        file_size = size - GEOMETRY_SIZE;
        const uint8_t *g = data + file_size;
        in->geometry = FuzzGeometry{int32_t(GetLE32(g)),      int32_t(GetLE32(g + 4)),
                                    int32_t(GetLE32(g + 8)),  int32_t(GetLE32(g + 12)),
                                    int32_t(GetLE32(g + 16)), int32_t(GetLE32(g + 20))};
    }
    if (file_size > size_t(INT32_MAX)) {
        return false;
    }
    // A copy, so that a read before the image's start or past its end falls
    // outside the block.
    in->file = WritableCopy(data, file_size);
    in->length = int32_t(file_size);
    return true;
}

// The largest window allocated, in pixels: room for one row of the widest
// picture (65,535 pixels), and small enough that allocating, filling and
// comparing it on every run keeps the fuzzer fast (a larger block leaves
// AddressSanitizer's fast allocator and costs several times the speed). A
// geometry that asks for more keeps its width (up to this many pixels) and
// loses rows, so the picture is still decoded whole and only the clipping
// keeps the writes inside.
constexpr int64_t MAX_WINDOW_PIXELS = int64_t(1) << 16;

inline int32_t Saturate32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The pattern every window is filled with before a draw: bytes of a
// pseudo-random sequence, so that a stray write of any one value, or a block
// copied to the wrong place, is told apart from what was there.
inline const uint8_t *CanaryPattern() {
    static const std::unique_ptr<uint8_t[]> pattern = [] {
        std::unique_ptr<uint8_t[]> p(new uint8_t[size_t(MAX_WINDOW_PIXELS)]);
        uint32_t state = 0x2545F491u;
        for (int64_t i = 0; i < MAX_WINDOW_PIXELS; i++) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p[size_t(i)] = uint8_t(state >> 24);
        }
        return p;
    }();
    return pattern.get();
}

// The window and pane that a geometry chooses for a picture of width x
// height (64-bit, so that a stated size of 65536 is representable). The
// window's buffer is a heap block of exactly its size filled with the canary
// pattern; a window without pixels gets a block of 0 bytes, so that any
// access to it is reported.
class FuzzCanvas {
  public:
    FuzzCanvas(const FuzzGeometry &g, int64_t width, int64_t height) {
        int32_t x_max = Saturate32(width - 1 + g.dx);
        int32_t y_max = Saturate32(height - 1 + g.dy);
        if (x_max >= 0 && y_max >= 0) {
            if (int64_t(x_max) + 1 > MAX_WINDOW_PIXELS) {
                x_max = int32_t(MAX_WINDOW_PIXELS - 1);
                y_max = 0;
            }
            y_max = int32_t(std::min<int64_t>(y_max, MAX_WINDOW_PIXELS / (int64_t(x_max) + 1) - 1));
            size_ = (int64_t(x_max) + 1) * (int64_t(y_max) + 1);
        }
        pixels_.reset(new uint8_t[size_t(size_)]);
        std::memcpy(pixels_.get(), CanaryPattern(), size_t(size_));
        window_ = RAS_WINDOW{pixels_.get(), x_max, y_max, nullptr, nullptr};
        pane_ = RAS_PANE{&window_, g.x0, g.y0, Saturate32(int64_t(g.x0) + width - 1 + g.dw),
                         Saturate32(int64_t(g.y0) + height - 1 + g.dh)};
    }
    FuzzCanvas(const FuzzCanvas &) = delete;
    FuzzCanvas &operator=(const FuzzCanvas &) = delete;

    const RAS_PANE *pane() const { return &pane_; }
    const RAS_WINDOW &window() const { return window_; }
    bool has_pixels() const { return size_ > 0; }

    // Aborts unless every window byte outside the pane's clip rectangle
    // still holds the canary pattern: left = max(x0, 0), top = max(y0, 0),
    // right = min(x1, x_max), bottom = min(y1, y_max), empty when right <
    // left or bottom < top.
    void RequireOutsideClipUntouched() const {
        if (size_ == 0) {
            return;
        }
        const int64_t w = int64_t(window_.x_max) + 1;
        const int64_t left = std::max(pane_.x0, int32_t(0));
        const int64_t top = std::max(pane_.y0, int32_t(0));
        const int64_t right = std::min(pane_.x1, window_.x_max);
        const int64_t bottom = std::min(pane_.y1, window_.y_max);
        if (right < left || bottom < top) {
            RequireUnchanged(0, size_, kOutside);
            return;
        }
        // Rows above and the first row's left part; then each row's right
        // part with the next row's left part; then the last row's right
        // part and the rows below.
        RequireUnchanged(0, top * w + left, kOutside);
        for (int64_t y = top; y < bottom; y++) {
            RequireUnchanged(y * w + right + 1, (y + 1) * w + left, kOutside);
        }
        RequireUnchanged(bottom * w + right + 1, size_, kOutside);
    }

    // Aborts unless the whole window still holds the canary pattern, for a
    // draw that must have been refused.
    void RequireUntouched() const { RequireUnchanged(0, size_, "by a refused draw"); }

  private:
    static constexpr const char *kOutside = "outside the clip rectangle";

    // Aborts, naming the first changed byte and how it should have been
    // left alone, unless bytes [begin, end) of the window hold the canary
    // pattern.
    void RequireUnchanged(int64_t begin, int64_t end, const char *why) const {
        if (begin >= end ||
            std::memcmp(pixels_.get() + begin, CanaryPattern() + begin, size_t(end - begin)) == 0) {
            return;
        }
        int64_t at = begin;
        while (pixels_[size_t(at)] == CanaryPattern()[at]) {
            at++;
        }
        const int64_t w = int64_t(window_.x_max) + 1;
        std::fprintf(stderr,
                     "window byte (%lld, %lld) written %s; window x_max %d y_max %d, pane (%d, "
                     "%d)-(%d, %d)\n",
                     static_cast<long long>(at % w), static_cast<long long>(at / w), why,
                     window_.x_max, window_.y_max, pane_.x0, pane_.y0, pane_.x1, pane_.y1);
        std::abort();
    }

    std::unique_ptr<uint8_t[]> pixels_;
    int64_t size_ = 0;
    RAS_WINDOW window_;
    RAS_PANE pane_;
};

// The panes that the table and font targets draw through, over a window of
// width x height pixels and over a window without pixels: the whole window,
// inside it, across its top-left and its bottom-right corner, beyond it on
// every side, wholly outside it, and one over no pixels. The panes point at
// the record's windows, so it stays where it was filled.
struct FUZZ_PANES {
    RAS_WINDOW window;
    RAS_WINDOW no_pixels;
    RAS_PANE panes[7];
};

inline void FuzzPanes(FUZZ_PANES *p, uint8_t *pixels, int32_t width, int32_t height) {
    p->window = RAS_WINDOW{pixels, width - 1, height - 1, nullptr, nullptr};
    p->no_pixels = RAS_WINDOW{pixels, -1, height - 1, nullptr, nullptr};
    const RAS_PANE panes[] = {
        {&p->window, 0, 0, width - 1, height - 1},
        {&p->window, 3, 2, 15, 11},
        {&p->window, -4, -3, 9, 8},
        {&p->window, 12, 9, 300, 40},
        {&p->window, -40, -40, 300, 300},
        {&p->window, width, 0, width + 9, 5},
        {&p->no_pixels, 0, 0, 5, 5},
    };
    std::memcpy(p->panes, panes, sizeof panes);
}
