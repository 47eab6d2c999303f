// colors.cpp - palette groups and the colours that their shapes use.
#include "colors.h"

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
