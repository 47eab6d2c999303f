// ras_driver.h - the driver interface shared by the raster library and the
// loadable driver and probe modules: the mode record, the 13-slot routine
// table and the layout of a module image from its base address.
#pragma once

#include <cstddef>
#include <cstdint>

struct RAS_WINDOW;
struct RAS_PANE;

// What a driver module's screen mode is. Width and height are the bounds its
// routines clamp and index with; fields 3, 5, 6 and 7 always hold 1, 1, 1
// and 0 and are read by nothing in the kit.
struct RAS_DRIVER_INFO {
    int32_t width;
    int32_t height;
    int32_t field3;
    int32_t colors;
    int32_t field5;
    int32_t field6;
    int32_t field7;
};

// The 13 routines of a driver module, in slot order. Coordinates are screen
// pixels, rectangles inclusive; colour and index arguments use their low
// 8 bits.
struct RAS_DRIVER_TABLE {
    RAS_DRIVER_INFO *(*describe_driver)();                                            // 0
    void (*init_driver)();                                                            // 1
    void (*shutdown_driver)();                                                        // 2
    void (*area_wipe)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color); // 3
    void (*wait_vblank)();                                                            // 4
    void (*wait_vblank_leading)();                                                    // 5
    void (*window_refresh)(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1); // 6
    void (*window_read)(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1);                      // 7
    void (*DAC_read)(int32_t index, uint8_t *rgb);        // 8
    void (*DAC_write)(int32_t index, const uint8_t *rgb); // 9
    void (*bank_reset)();                                 // 10
    void (*pane_refresh)(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1);                                                      // 11
    void (*line_address)(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out); // 12
};

constexpr size_t kRasDriverSlots = 13;
static_assert(sizeof(RAS_DRIVER_TABLE) == kRasDriverSlots * sizeof(void *),
              "the table is 13 pointer-sized slots with no padding");

// A module image, from its base address: the slot table (a probe module has
// one slot, its detect routine), zeros up to kModuleTagOffset, the version
// tag "00.1", then the maker's text ended by one 0x1A byte. The module's own
// data follows; it is not part of the interface.
constexpr size_t kModuleTagOffset = 0x400;
constexpr size_t kModuleTagSize = 4;
constexpr char kModuleVersionTag[kModuleTagSize + 1] = "00.1";
constexpr uint8_t kModuleTextEnd = 0x1A;

// The probe's one routine: the file name of the driver module to load.
using RAS_DETECT_FN = const char *(*)();

// The name under which every module exports its image's base, so that the
// loader finds it.
#define RAS_MODULE_IMAGE_SYMBOL "module_image"
