// chipset.h - the framework shared by the chipset driver modules: 640-pixel
// 256-colour modes seen through a 64 KB window whose bank register the chip
// decodes in its own way. A module supplies its constants and two procedures
// (mode set with unlock, bank select) in a CHIPSET_MODULE and defines its
// image with CHIPSET_DEFINE_MODULE; the framework does everything else.
#pragma once

#include "ras_driver.h"

#include <cstdint>

constexpr int32_t kChipsetWidth = 640;
constexpr int32_t kChipsetMaxHeight = 480;
// A bank value that no chip is programmed with: nothing known selected.
constexpr uint16_t kNoBank = 0xFFFF;

// What differs between the chipset modules, besides the row count that the
// module's mode record (CHIPSET_DEFINE_MODULE) holds.
struct CHIPSET_MODULE {
    uint16_t bank_step; // added to a bank value to move the window 64 KB on
    // true: the BIOS mode set clears video memory. false: the mode is set
    // keeping memory, and the framework blanks the screen and clears
    // clear_count banks itself.
    bool mode_set_clears;
    uint8_t clear_count;
    // Clear the banks with interrupts disabled (every module but RD14).
    bool clear_with_irq_off;
    // The BIOS mode set followed by the chip's unlock and set-up writes.
    void (*mode_set)();
    // Set-up that runs after the screen is blanked, before clearing; may be
    // null.
    void (*after_blank)();
    // Programs the chip's bank register with bank value b (low 8 bits).
    void (*bank_select)(uint16_t b);
};

// The module's state, inside its image. Reset by RAS_init_driver.
struct CHIPSET_STATE {
    uint16_t row_offset[kChipsetMaxHeight]; // row start inside the window
    uint16_t row_bank[kChipsetMaxHeight];   // bank value of the row start
    uint16_t write_bank, read_bank;         // kNoBank: program on next use
    uint16_t saved_write_bank, saved_read_bank;
    int32_t nest_count; // refresh or read calls in progress
    uint8_t *line_buffer;
    uint8_t primary_line[kChipsetWidth];
    uint8_t nested_line[kChipsetWidth];
    uint16_t extension_port; // index port of the extension registers, where used
};

// A chipset module's image: the interface part (slots, zeros, tag, text),
// then the mode record and the state.
constexpr size_t kChipsetTextSize = 96;
struct CHIPSET_IMAGE {
    RAS_DRIVER_TABLE table;
    uint8_t zero[RAS_MODULE_TAG_OFFSET - sizeof(RAS_DRIVER_TABLE)];
    char version[RAS_MODULE_TAG_SIZE];
    char text[kChipsetTextSize]; // maker's text, ended by 0x1A
    RAS_DRIVER_INFO info;
    CHIPSET_STATE state;
};

// Defined by each module (CHIPSET_DEFINE_MODULE and its own constants).
extern const CHIPSET_MODULE chipset_module;
extern "C" {
extern __attribute__((visibility("default"))) CHIPSET_IMAGE module_image;
}

// The framework's slot routines.
RAS_DRIVER_INFO *chipset_describe_driver();
void chipset_init_driver();
void chipset_shutdown_driver();
void chipset_area_wipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color);
void chipset_wait_vblank();
void chipset_wait_vblank_leading();
void chipset_window_refresh(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                            int32_t y1);
void chipset_window_read(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void chipset_DAC_read(int32_t index, uint8_t *rgb);
void chipset_DAC_write(int32_t index, const uint8_t *rgb);
void chipset_bank_reset();
void chipset_pane_refresh(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void chipset_line_address(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out);

// Steps the modules' procedures share.
void chipset_screen_blank();
void chipset_screen_unblank();

// The image of a chipset module with the given row count (400 or 480) and
// maker's text.
#define CHIPSET_DEFINE_MODULE(HEIGHT, TEXT)                                                        \
    static_assert((HEIGHT) > 0 && (HEIGHT) <= kChipsetMaxHeight, "the row tables hold the rows");  \
    __attribute__((visibility("default"))) CHIPSET_IMAGE module_image = {                          \
        {chipset_describe_driver, chipset_init_driver, chipset_shutdown_driver, chipset_area_wipe, \
         chipset_wait_vblank, chipset_wait_vblank_leading, chipset_window_refresh,                 \
         chipset_window_read, chipset_DAC_read, chipset_DAC_write, chipset_bank_reset,             \
         chipset_pane_refresh, chipset_line_address},                                              \
        {},                                                                                        \
        {'0', '0', '.', '1'},                                                                      \
        TEXT "\x1A",                                                                               \
        {kChipsetWidth, (HEIGHT), 1, 256, 1, 1, 0},                                                \
        {}}
