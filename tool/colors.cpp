// colors.cpp - palette groups and the colours that their shapes use.
#include "colors.h"
#include "byte_order.h"

#include <cstring>

void palette_copy(const uint8_t *source, uint8_t *destination) {
    std::memcpy(destination, source, PALETTE_BYTES);
}

int32_t palette_compare(const uint8_t *a, const uint8_t *b) {
    return std::memcmp(a, b, PALETTE_BYTES) != 0;
}

void color_group_start(COLOR_GROUP *group, uint32_t first_shape) {
    group->color_first_shape = first_shape;
    group->rgb_color_count = 0;
    std::memset(group->gathered, 0, sizeof group->gathered);
}

uint32_t rgb_color_add(COLOR_GROUP *group, uint8_t c) {
    // The flags stand for a search of the items gathered so far; there are
    // only 256 indices, so a group never holds more than 256 items.
    if (group->gathered[c]) {
        return group->rgb_color_count;
    }
    group->gathered[c] = 1;
    uint8_t *item = group->rgbcolors + group->rgb_color_count * COLOR_ITEM_BYTES;
    item[0] = c;
    std::memcpy(item + 1, group->palette + 3 * c, 3);
    return ++group->rgb_color_count;
}

uint32_t gather_colors(COLOR_GROUP *group, const RAS_PANE *rectangle, int32_t transparent) {
    const int32_t n = RAS_color_scan(rectangle, group->colors);
    for (int32_t i = 0; i < n; i++) {
        if (group->colors[i] != transparent) {
            rgb_color_add(group, uint8_t(group->colors[i]));
        }
    }
    return group->rgb_color_count;
}

namespace {

// Writes the gathered colours as a colour record and makes table entry
// index name it; a group that gathered nothing has no record, and the entry
// gets offset 0.
bool store_colors(COLOR_GROUP *group, OUTPUT *out, DIAGNOSTICS *diag, uint32_t index,
                  uint32_t *at) {
    *at = 0;
    const uint32_t n = group->rgb_color_count;
    if (n > 0) {
        if (!output_offset(out, diag, at)) {
            return false;
        }
        uint8_t record[4 + sizeof group->rgbcolors];
        PutLE32(record, n);
        std::memcpy(record + 4, group->rgbcolors, size_t(n) * COLOR_ITEM_BYTES);
        if (!write_output(out, diag, record, 4 + size_t(n) * COLOR_ITEM_BYTES)) {
            return false;
        }
    }
    set_color_record_offset(out, index, *at);
    return true;
}

} // namespace

bool flush_colors(COLOR_GROUP *group, OUTPUT *out, DIAGNOSTICS *diag) {
    const uint32_t first = group->color_first_shape;
    if (out->next_entry <= first) {
        return true;
    }
    uint32_t at = 0;
    if (!store_colors(group, out, diag, first, &at)) {
        return false;
    }
    for (uint32_t i = first + 1; i < out->next_entry; i++) {
        set_color_record_offset(out, i, at);
    }
    color_group_start(group, out->next_entry);
    return true;
}

bool check_palette_and_store_colors(COLOR_GROUP *group, const uint8_t *new_palette, OUTPUT *out,
                                    DIAGNOSTICS *diag) {
    if (palette_compare(group->palette, new_palette) != 0) {
        if (!flush_colors(group, out, diag)) {
            return false;
        }
        palette_copy(new_palette, group->palette);
    }
    return true;
}
