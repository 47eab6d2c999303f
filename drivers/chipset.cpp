// chipset.cpp - the chipset driver framework (being written).
#include "chipset.h"

#include "hw.h"

// Supplies the routines whose addresses CHIPSET_DEFINE_MODULE puts in a module's slot table; the
// describe slot gives callers the mode record held in that same image.
RAS_DRIVER_INFO *chipset_describe_driver() {
    // Points into the image's static storage, not at a copy: the caller must not free it, and a
    // write through it changes the module's own record.
    return &module_image.info;
}
void chipset_init_driver() {}
void chipset_shutdown_driver() {}
void chipset_area_wipe(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void chipset_wait_vblank() {}
void chipset_wait_vblank_leading() {}
void chipset_window_refresh(const RAS_WINDOW *, int32_t, int32_t, int32_t, int32_t) {}
void chipset_window_read(const RAS_WINDOW *, int32_t, int32_t, int32_t, int32_t) {}
void chipset_DAC_read(int32_t, uint8_t *) {}
void chipset_DAC_write(int32_t, const uint8_t *) {}
void chipset_bank_reset() {}
void chipset_pane_refresh(const RAS_PANE *, int32_t, int32_t, int32_t, int32_t) {}
void chipset_line_address(int32_t, int32_t, uint8_t **, int32_t *) {}
// This pair has no slot in the table, so module procedures reach it by name.
void chipset_screen_blank() {}
void chipset_screen_unblank() {}
