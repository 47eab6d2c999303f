// rd12.cpp - Oak Technology, 640 x 400. The BIOS sets mode 61h keeping
// video memory. Register 11h of the pair 0x3DE/0x3DF holds the write
// segment in its low nibble and the read segment in its high nibble
// (bank_step 0x11).
#include "banked_screen.h"

#include "hw.h"

namespace {

void ModeSet() {
    hw_int10(0x00E1, 0, 0, 0);
}

void BankSelect(uint16_t b) {
    register_write(0x3DE, 0x11, uint8_t(b));
}

} // namespace

// The five banks are cleared with interrupts disabled.
const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x11,
    .clear_count = 5,
    .clear_with_irq_off = true,
    .mode_set = ModeSet,
};

SCREEN_IMAGE module_image = {MODULE_HEADER_INIT(screen_slots(), "RD12 Oak Technology 640x400x256"),
                             screen_info(640, 400),
                             {}};
