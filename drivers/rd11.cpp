// rd11.cpp - Chips and Technologies, 640 x 400. The BIOS sets mode 78h
// keeping video memory. The extension registers are turned on through
// set-up mode; the bank register is extension register XR0B, in 64 KB units (bank_step 1).
#include "banked_screen.h"

#include "chip_unlock.h"
#include "hw.h"

namespace {

void BankSelect(uint16_t b) {
    register_write(screen_state().chip_port, 0x0B, uint8_t(b));
}

} // namespace

// The four banks are cleared with interrupts disabled.
const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x01,
    .clear_count = 4,
    .clear_with_irq_off = true,
    .mode_set = chips_mode_set,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD11 Chips and Technologies 640x400x256"),
    screen_info(640, 400),
    {}};
