// ras_driver.h - the driver interface shared by the raster library and the
// loadable driver and probe modules: the mode record, the 13-slot routine
// table and the layout of a module image from its base address.
//
// The header compiles as C (C11 and later) and as C++.
#ifndef QUADREL_RAS_DRIVER_H
#define QUADREL_RAS_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct RAS_WINDOW;
struct RAS_PANE;

// What a driver module's screen mode is. Width and height are the bounds its
// routines clamp and index with; fields 3, 5, 6 and 7 always hold 1, 1, 1
// and 0 and are read by nothing in the kit.
typedef struct RAS_DRIVER_INFO {
    int32_t width;
    int32_t height;
    int32_t field3;
    int32_t colors;
    int32_t field5;
    int32_t field6;
    int32_t field7;
} RAS_DRIVER_INFO;

// The 13 routines of a driver module, in slot order. Coordinates are screen
// pixels, rectangles inclusive; colour and index arguments use their low
// 8 bits.
typedef struct RAS_DRIVER_TABLE {
    RAS_DRIVER_INFO *(*describe_driver)(void);                                        // 0
    void (*init_driver)(void);                                                        // 1
    void (*shutdown_driver)(void);                                                    // 2
    void (*area_wipe)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color); // 3
    void (*wait_vblank)(void);                                                        // 4
    void (*wait_vblank_leading)(void);                                                // 5
    void (*window_refresh)(const struct RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1); // 6
    void (*window_read)(const struct RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1);                      // 7
    void (*DAC_read)(int32_t index, uint8_t *rgb);        // 8
    void (*DAC_write)(int32_t index, const uint8_t *rgb); // 9
    void (*bank_reset)(void);                             // 10
    void (*pane_refresh)(const struct RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1);                                                      // 11
    void (*line_address)(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out); // 12
} RAS_DRIVER_TABLE;

#define RAS_DRIVER_SLOTS 13

#ifdef __cplusplus
static_assert(sizeof(RAS_DRIVER_TABLE) == RAS_DRIVER_SLOTS * sizeof(void *),
              "the table is 13 pointer-sized slots with no padding");
#else
_Static_assert(sizeof(RAS_DRIVER_TABLE) == RAS_DRIVER_SLOTS * sizeof(void *),
               "the table is 13 pointer-sized slots with no padding");
#endif

// A module image, from its base address: the slot table (a probe module has
// one slot, its detect routine), zeros up to RAS_MODULE_TAG_OFFSET, the
// version tag "00.1", then the maker's text ended by one 0x1A byte. The
// module's own data follows; it is not part of the interface.
#define RAS_MODULE_TAG_OFFSET 0x400
#define RAS_MODULE_TAG_SIZE 4
#define RAS_MODULE_VERSION_TAG "00.1"
#define RAS_MODULE_TEXT_END 0x1A

// The probe's one routine: the file name of the driver module to load.
typedef const char *(*RAS_DETECT_FN)(void);

// The name under which every module exports its image's base, so that the
// loader finds it.
#define RAS_MODULE_IMAGE_SYMBOL "module_image"

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_RAS_DRIVER_H
