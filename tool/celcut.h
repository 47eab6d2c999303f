// celcut.h - CELCUT, the shape compiler: records and the response-file parser.
#pragma once

#include <cstdint>

// One entry line of a response file.
struct RSP_ENTRY {
    char source_file[256]; // lower case
    int32_t top_left_x, top_left_y;
    int32_t bottom_right_x, bottom_right_y;
    int32_t hot_spot_x, hot_spot_y;
    int32_t transparent_color; // -1: not given
    int32_t save_colors;       // -1: record the shape's colours
    int32_t shape_number;
    int32_t first_frame, last_frame;
};
