// chipset_start.cpp - the start-up and shutdown of the chipset modules: row
// tables for 640-byte rows, the module's mode set and unlock writes, and,
// where the BIOS is asked to keep video memory, the screen blanked while
// the module clears the banks itself.
#include "banked_screen.h"

#include "hw.h"

#include <cstring>

void screen_chipset_init() {
    screen_reset_state();
    screen_build_rows(uint32_t(module_image.info.width), screen_module.bank_step);
    screen_wait_vblank_leading();
    screen_module.mode_set();
    if (!screen_module.mode_set_clears) {
        screen_blank();
        if (screen_module.after_blank != nullptr) {
            screen_module.after_blank();
        }
        const bool irq = screen_module.clear_with_irq_off ? hw_irq_off() : false;
        uint8_t *window = hw_window();
        for (uint32_t k = 0; k < screen_module.clear_count; k++) {
            screen_select_write_bank(uint16_t(k * screen_module.bank_step));
            std::memset(window, 0, kScreenWindowBytes);
        }
        screen_wait_vblank_leading();
        screen_unblank();
        if (screen_module.clear_with_irq_off) {
            hw_irq_restore(irq);
        }
    }
    screen_select_write_bank(0);
    screen_select_read_bank(0);
}

void screen_chipset_shutdown() {
    hw_int10(0x0003, 0, 0, 0);
}
