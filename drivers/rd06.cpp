// rd06.cpp - Ahead, first kind (GR0F answers 20h), 640 x 400. The BIOS sets
// mode 60h keeping video memory. Bank bit 0 is Miscellaneous Output bit 5,
// inverted; bits 1 to 3 are GR0D bits 0 to 2 (bank_step 1).
#include "banked_screen.h"

#include "chip_unlock.h"
#include "hw.h"

namespace {

void BankSelect(uint16_t b) {
    const uint8_t misc = hw_in8(0x3CC);
    hw_out8(0x3C2, uint8_t((misc & ~0x20) | ((b & 1) ? 0 : 0x20)));
    register_change(0x3CE, 0x0D, 0xF8, uint8_t(b >> 1 & 7));
}

} // namespace

// The four banks are cleared with interrupts disabled.
const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x01,
    .clear_count = 4,
    .clear_with_irq_off = true,
    .mode_set = ahead_mode_set,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD06 Ahead A 640x400x256"), screen_info(640, 400), {}};
