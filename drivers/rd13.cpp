// rd13.cpp - Ahead, second kind (GR0F answers 21h), 640 x 400. The BIOS
// sets mode 60h keeping video memory. The bank number is GR0D
// (bank_step 1).
#include "banked_screen.h"

#include "chip_unlock.h"
#include "hw.h"

namespace {

void BankSelect(uint16_t b) {
    register_write(0x3CE, 0x0D, uint8_t(b));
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
    MODULE_HEADER_INIT(screen_slots(), "RD13 Ahead B 640x400x256"), screen_info(640, 400), {}};
