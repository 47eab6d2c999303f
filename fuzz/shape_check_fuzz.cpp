// Fuzz target for the shape table check: any byte string as a shape table.
// Every entry that passes RAS_shape_check is queried and drawn, plain and
// colour-translated, through panes inside, across and beyond a small window,
// remapped on a copy of the table, and asked for its visible rectangle. The
// check is meant to make all of that safe, so AddressSanitizer must see no
// read outside the table and no write outside the window; the drawn window,
// the remapped colours and the rectangle must also equal what a plain
// per-pixel decoder of the same rows gives, or the target aborts.
//
// The table and the window live in heap blocks of exactly their size.
#include "byte_order.h"
#include "fuzz_support.h"
#include "raster.h"
#include "shape_reference.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Entries looked at per input, and the largest count for which the
// quadratic list queries run.
constexpr uint32_t kEntries = 4;
constexpr uint32_t kListCount = 1024;

constexpr int32_t kWidth = 23, kHeight = 17;

const uint8_t *Shape(const uint8_t *table, uint32_t n) {
    return table + GetLE32(table + 8 + 8 * n);
}

// The box of a shape's pixels relative to its hot spot, from its header's
// signed fields; widened so that sums with a position cannot overflow.
struct Box {
    int64_t min_x, min_y, max_x, max_y;
    explicit Box(const uint8_t *shape)
        : min_x(int32_t(GetLE32(shape + 8))), min_y(int32_t(GetLE32(shape + 12))),
          max_x(int32_t(GetLE32(shape + 16))), max_y(int32_t(GetLE32(shape + 20))) {}
};

// The window after drawing shape at pane-relative (x, y), pixel by pixel,
// and the result RAS_shape_draw must give; with a translation table, what
// RAS_shape_translate_draw must give.
int32_t ReferenceDraw(const RAS_PANE &pane, const uint8_t *shape, size_t size, int32_t x, int32_t y,
                      uint8_t *pixels, const uint8_t *translation = nullptr) {
    const RAS_WINDOW &w = *pane.window;
    if (w.x_max < 0 || w.y_max < 0) {
        return RAS_NO_PIXELS;
    }
    const int64_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
    const int64_t right = std::min(pane.x1, w.x_max), bottom = std::min(pane.y1, w.y_max);
    if (right < left || bottom < top) {
        return RAS_EMPTY_CLIP;
    }
    const Box box(shape);
    if (box.max_x < box.min_x || box.max_y < box.min_y) {
        return RAS_EMPTY_SHAPE;
    }
    const int64_t hx = int64_t(x) + pane.x0, hy = int64_t(y) + pane.y0;
    if (box.max_x + hx < left || box.min_x + hx > right || box.max_y + hy < top ||
        box.min_y + hy > bottom) {
        return RAS_OUTSIDE;
    }
    const int64_t left_x = box.min_x + hx, top_y = box.min_y + hy;
    ReferenceShapePixels(shape, size, [&](int64_t dx, int64_t dy, uint8_t c) {
        const int64_t px = left_x + dx, py = top_y + dy;
        if (px >= left && px <= right && py >= top && py <= bottom) {
            pixels[py * (int64_t(w.x_max) + 1) + px] = translation ? translation[c] : c;
        }
    });
    return 0;
}

// The translation table of the translated draws and the remap, made from
// the input's first bytes so that it varies with the table.
void TranslationOf(const uint8_t *data, size_t size, uint8_t *translation) {
    for (size_t i = 0; i < 256; i++) {
        translation[i] = uint8_t(i * 167 + 13 + (size ? data[i % size] : 0));
    }
}

// The remap, on a copy of the table: the decoded pixels afterwards are the
// pixels before, each translated, and no byte outside the colour bytes of
// the shape's rows changes. The visible rectangle covers exactly the decoded
// pixels.
void RemapAndRectangle(const uint8_t *table, int32_t length, uint32_t n,
                       const uint8_t *translation) {
    const uint32_t at = GetLE32(table + 8 + 8 * n);
    const uint8_t *shape = table + at;
    const size_t size = size_t(length) - at;
    const std::unique_ptr<uint8_t[]> copy = WritableCopy(table, size_t(length));
    Require(RAS_shape_remap_colors(copy.get(), int32_t(n)) == 0);
    int64_t pixels = 0, min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
    const Box box(shape);
    std::vector<uint8_t> colours;
    const int64_t used = ReferenceShapePixels(shape, size, [&](int64_t dx, int64_t dy, uint8_t c) {
        colours.push_back(translation[c]);
        pixels++;
        min_x = std::min(min_x, box.min_x + dx), max_x = std::max(max_x, box.min_x + dx);
        min_y = std::min(min_y, box.min_y + dy), max_y = std::max(max_y, box.min_y + dy);
    });
    Require(used >= RAS_SHAPE_HEADER);
    size_t i = 0;
    const int64_t used_after =
        ReferenceShapePixels(copy.get() + at, size, [&](int64_t, int64_t, uint8_t c) {
            Require(i < colours.size() && colours[i++] == c);
        });
    Require(used_after == used && i == colours.size());
    Require(std::memcmp(copy.get(), table, at + RAS_SHAPE_HEADER) == 0);
    Require(std::memcmp(copy.get() + at + used, shape + used, size - size_t(used)) == 0);

    int32_t rect[4];
    Require(RAS_shape_visible_rectangle(table, int32_t(n), 0, 0, 0, rect) == 0);
    if (box.max_y < box.min_y) {
        Require(rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0);
    } else if (pixels == 0) {
        Require(rect[0] == INT32_MAX && rect[1] == INT32_MAX && rect[2] == INT32_MIN &&
                rect[3] == INT32_MIN);
    } else {
        Require(rect[0] == min_x && rect[1] == min_y && rect[2] == max_x && rect[3] == max_y);
    }
}

void Queries(uint8_t *table, int32_t length, uint32_t n, const uint8_t *data) {
    (void)RAS_shape_bounds(table, int32_t(n));
    (void)RAS_shape_origin(table, int32_t(n));
    (void)RAS_shape_resolution(table, int32_t(n));
    (void)RAS_shape_minxy(table, int32_t(n));

    std::unique_ptr<uint8_t[]> palette(new uint8_t[768]());
    RAS_shape_palette(table, int32_t(n), palette.get());
    const int32_t colors = RAS_shape_colors(table, int32_t(n), nullptr);
    Require(colors >= 0 && colors <= 256);
    std::unique_ptr<uint8_t[]> items(new uint8_t[256 * 4]);
    Require(RAS_shape_colors(table, int32_t(n), items.get()) == colors);
    // Writing the items back leaves the table as it was.
    Require(RAS_shape_set_colors(table, int32_t(n), items.get()) == colors);
    Require(std::memcmp(table, data, size_t(length)) == 0);

    const uint32_t count = RAS_shape_count(table);
    if (count <= kListCount) {
        std::unique_ptr<int32_t[]> list(new int32_t[count]);
        const int32_t shapes = RAS_shape_list(table, list.get());
        Require(shapes >= 1 && uint32_t(shapes) <= count && list[0] == 0);
        const int32_t records = RAS_shape_palette_list(table, list.get());
        Require(records >= 1 && uint32_t(records) <= count && list[0] == 0);
    }
}

void Draws(const uint8_t *table, int32_t length, uint32_t n, const uint8_t *translation) {
    const size_t size = size_t(kWidth) * kHeight;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size]);
    std::unique_ptr<uint8_t[]> want(new uint8_t[size]);
    FUZZ_PANES fuzz_panes;
    FuzzPanes(&fuzz_panes, pixels.get(), kWidth, kHeight);
    // Positions that put the shape's box at these offsets from the clip
    // rectangle's edges: its left edge from the clip's left or its right
    // edge from the clip's right, and the same for top and bottom, so that
    // the box often ends exactly on an edge or one pixel beyond it.
    static const int32_t from_low[] = {-300, -130, -8, -1, 0, 2, 9};
    static const int32_t from_high[] = {-1, 0, 1, 130};
    static const int32_t from_top[] = {-5, -1, 0, 3};
    static const int32_t from_bottom[] = {-1, 0, 1};
    const uint8_t *shape = Shape(table, n);
    const size_t shape_size = size_t(table + length - shape);
    const Box box(shape);
    int64_t xs[std::size(from_low) + std::size(from_high)];
    int64_t ys[std::size(from_top) + std::size(from_bottom)];
    for (const RAS_PANE &pane : fuzz_panes.panes) {
        // The clip rectangle, or the window's corner when it has none.
        const int64_t left = std::max(pane.x0, 0), top = std::max(pane.y0, 0);
        const int64_t right = std::max<int64_t>(std::min(pane.x1, pane.window->x_max), left);
        const int64_t bottom = std::max<int64_t>(std::min(pane.y1, pane.window->y_max), top);
        size_t nx = 0, ny = 0;
        for (int32_t d : from_low) {
            xs[nx++] = left + d - box.min_x - pane.x0;
        }
        for (int32_t d : from_high) {
            xs[nx++] = right + d - box.max_x - pane.x0;
        }
        for (int32_t d : from_top) {
            ys[ny++] = top + d - box.min_y - pane.y0;
        }
        for (int32_t d : from_bottom) {
            ys[ny++] = bottom + d - box.max_y - pane.y0;
        }
        for (size_t i = 0; i < nx; i++) {
            for (size_t j = 0; j < ny; j++) {
                const int32_t x = int32_t(std::clamp<int64_t>(xs[i], INT32_MIN, INT32_MAX));
                const int32_t y = int32_t(std::clamp<int64_t>(ys[j], INT32_MIN, INT32_MAX));
                for (size_t k = 0; k < size; k++) {
                    pixels[k] = want[k] = uint8_t(k * 37);
                }
                const int32_t expected = ReferenceDraw(pane, shape, shape_size, x, y, want.get());
                Require(RAS_shape_draw(&pane, table, int32_t(n), x, y) == expected);
                Require(std::memcmp(pixels.get(), want.get(), size) == 0);
                ReferenceDraw(pane, shape, shape_size, x, y, want.get(), translation);
                Require(RAS_shape_translate_draw(&pane, table, int32_t(n), x, y) == expected);
                Require(std::memcmp(pixels.get(), want.get(), size) == 0);
            }
        }
    }
}

// What RAS_shape_fault says of entry n, which RAS_shape_check answered
// with check: the same result for all parts, a fault only with a refusal,
// and the parts checked alone find no more than all of them.
void Faults(const uint8_t *table, int32_t length, int32_t n, int32_t check) {
    RAS_SHAPE_FAULT all, rows, colors;
    Require(RAS_shape_fault(table, length, n, RAS_CHECK_ALL, &all) == check);
    Require((all.code == RAS_SHAPE_SOUND) == (check == 0));
    const int32_t r = RAS_shape_fault(table, length, n, RAS_CHECK_ROWS, &rows);
    const int32_t c = RAS_shape_fault(table, length, n, RAS_CHECK_COLORS, &colors);
    Require((r == 0 && c == 0) == (check == 0));
    // The first fault found is that of colours alone when they have one,
    // else that of the rows.
    Require(all.code == (colors.code != RAS_SHAPE_SOUND ? colors.code : rows.code));
    const bool of_row = all.code == RAS_SHAPE_ROW_PAST_END || all.code == RAS_SHAPE_ROW_OUTSIDE_BOX;
    Require(of_row == (all.row >= 0));
    Require(!of_row || (all.at >= RAS_SHAPE_HEADER && all.at <= uint32_t(length)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (size_t(1) << 20)) {
        return 0;
    }
    const int32_t length = int32_t(size);
    // A copy that RAS_shape_set_colors may write into.
    const std::unique_ptr<uint8_t[]> table = WritableCopy(data, size);
    if (length < 8) {
        Require(RAS_shape_check(table.get(), length, 0) == RAS_BAD_IMAGE);
        return 0;
    }
    const uint32_t count = RAS_shape_count(table.get());
    Require(RAS_shape_check(table.get(), length, int32_t(std::min<uint64_t>(count, INT32_MAX))) ==
            RAS_BAD_IMAGE);
    Require(RAS_shape_check(table.get(), length, -1) == RAS_BAD_IMAGE);
    uint8_t translation[256];
    TranslationOf(data, size, translation);
    RAS_shape_lookaside(translation);
    for (uint32_t n = 0; n < std::min(count, kEntries); n++) {
        const int32_t r = RAS_shape_check(table.get(), length, int32_t(n));
        Require(r == 0 || r == RAS_BAD_IMAGE);
        Faults(table.get(), length, int32_t(n), r);
        if (r == 0) {
            Queries(table.get(), length, n, data);
            Draws(table.get(), length, n, translation);
            RemapAndRectangle(table.get(), length, n, translation);
        }
    }
    return 0;
}
