// banked_screen.h - the engine shared by the banked driver modules: a
// 256-colour screen of width x height pixels, rows pitch bytes apart in
// video memory, seen through a 64 KB window whose bank register the chip
// (or the BIOS) moves in units of 64 KB / bank_step. The engine holds the
// row tables, the cached bank selection, the row transfers split at the end
// of the window, the unscaled and 16.16 scaled refresh and read paths, the
// area wipe, the line address, the nested-call protocol and the DAC and
// retrace slots.
//
// A module gives it a SCREEN_MODULE (its bank procedures and, for the
// chipset start-up, its mode set and constants) and defines its image, a
// SCREEN_IMAGE named module_image, with the slot table it wants: usually
// screen_slots() whole, or with its own start-up or line address.
#pragma once

#include "module_image.h"
#include "ras_driver.h"

#include <cstdint>

// The largest screen any module drives, and the widest row pitch.
constexpr int32_t kScreenMaxWidth = 1024;
constexpr int32_t kScreenMaxRows = 768;
constexpr uint32_t kScreenWindowBytes = 0x10000;
// A bank value that no chip is programmed with: nothing known selected.
constexpr uint16_t kNoBank = 0xFFFF;

// Members a module leaves out of its designated initialiser are off.
struct SCREEN_MODULE {
    // Programs the chip so that writes through the window reach bank value
    // b (low 8 bits on the chipset modules).
    void (*program_write_bank)(uint16_t b) = nullptr;
    // Programs the chip so that reads, and writes, reach bank value b.
    void (*program_read_bank)(uint16_t b) = nullptr;
    // false: one register serves both directions, so either selection sets
    // both caches. true: the read side has its own window, and a write
    // selection leaves it unknown.
    bool separate_read_window = false;
    // The refresh slots honour the window's stencil (unscaled path) and
    // shadow (unscaled and vertically scaled paths).
    bool stencil_and_shadow = false;

    // The chipset start-up (screen_chipset_init); unused by a module with
    // its own RAS_init_driver.
    uint16_t bank_step = 0; // added to a bank value to move the window 64 KB on
    // true: the BIOS mode set clears video memory. false: the mode is set
    // keeping memory, and the engine blanks the screen and clears
    // clear_count banks itself.
    bool mode_set_clears = false;
    uint8_t clear_count = 0;
    bool clear_with_irq_off = false; // clear the banks with interrupts disabled
    // The BIOS mode set followed by the chip's unlock and set-up writes.
    void (*mode_set)() = nullptr;
    // Set-up that runs after the screen is blanked, before clearing; may be
    // null.
    void (*after_blank)() = nullptr;
};

// The module's state, inside its image. Reset by RAS_init_driver.
struct SCREEN_STATE {
    uint32_t pitch;                      // bytes from one row to the next in video memory
    uint16_t bank_step;                  // bank value of 64 KB
    uint16_t row_offset[kScreenMaxRows]; // row start inside the window
    uint16_t row_bank[kScreenMaxRows];   // bank value of the row start
    // Whole rows from this one on that follow one another inside its bank
    // (0 when the row itself runs over the end of the window).
    uint16_t row_run[kScreenMaxRows];
    uint16_t write_bank, read_bank; // kNoBank: program on next use
    uint16_t saved_write_bank, saved_read_bank;
    int32_t nest_count; // refresh or read calls in progress
    uint8_t *line_buffer;
    uint8_t primary_line[kScreenMaxWidth];
    uint8_t nested_line[kScreenMaxWidth];
    uint16_t chip_port; // a port the module finds at start-up, where used
};

// A banked module's image: the interface part, then the mode record and the
// state.
struct SCREEN_IMAGE {
    MODULE_HEADER<RAS_DRIVER_TABLE> header;
    RAS_DRIVER_INFO info;
    SCREEN_STATE state;
};
MODULE_HEADER_CHECK(SCREEN_IMAGE);

// Defined by each module.
extern const SCREEN_MODULE screen_module;
extern "C" {
extern __attribute__((visibility("default"))) SCREEN_IMAGE module_image;
}

inline SCREEN_STATE &screen_state() {
    return module_image.state;
}

// The engine's slot routines.
RAS_DRIVER_INFO *screen_describe_driver();
void screen_area_wipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color);
void screen_wait_vblank();
void screen_wait_vblank_leading();
void screen_window_refresh(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1);
void screen_window_read(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void screen_DAC_read(int32_t index, uint8_t *rgb);
void screen_DAC_write(int32_t index, const uint8_t *rgb);
void screen_bank_reset();
void screen_pane_refresh(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void screen_line_address(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out);

// The chipset start-up and shutdown (chipset_start.cpp).
void screen_chipset_init();
void screen_chipset_shutdown();

// The slot table of a chipset module; a module with its own routines
// replaces those entries in a copy.
constexpr RAS_DRIVER_TABLE screen_slots() {
    return {screen_describe_driver, screen_chipset_init, screen_chipset_shutdown,
            screen_area_wipe,       screen_wait_vblank,  screen_wait_vblank_leading,
            screen_window_refresh,  screen_window_read,  screen_DAC_read,
            screen_DAC_write,       screen_bank_reset,   screen_pane_refresh,
            screen_line_address};
}

// The mode record of a width x height module.
constexpr RAS_DRIVER_INFO screen_info(int32_t width, int32_t height) {
    return {width, height, 1, 256, 1, 1, 0};
}

// Steps that start-up routines share.
// Forgets the selected banks and the nesting, and points line_buffer at the
// primary buffer.
void screen_reset_state();
// Row tables for rows pitch bytes apart, bank_step per 64 KB (both kept in
// the state): row 0 at offset 0 of bank 0, and each further row pitch bytes
// on, adding bank_step whenever the 16-bit offset wraps.
void screen_build_rows(uint32_t pitch, uint16_t bank_step);
// Fills row_run from the row tables; screen_build_rows calls it, a module
// that builds its own tables calls it afterwards.
void screen_index_row_runs();
// The cached selections: the chip is programmed only when b differs from
// the cache.
void screen_select_write_bank(uint16_t b);
void screen_select_read_bank(uint16_t b);
// Sequencer reset held, screen off, reset released; and back on.
void screen_blank();
void screen_unblank();
// An indexed register written in one 16-bit access: index to index_port,
// value to index_port + 1.
void register_write(uint16_t index_port, uint8_t index, uint8_t value);
// Read-modify-write of an indexed register: index to index_port, the value
// from index_port + 1, (value AND keep) OR set written back there.
void register_change(uint16_t index_port, uint8_t index, uint8_t keep, uint8_t set);
