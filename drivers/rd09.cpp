// rd09.cpp - a chip with its bank register at port 0x3CD and a VESA BIOS,
// 640 x 480. The BIOS sets VESA mode 101h (asked to clear memory; the module
// still blanks the screen and clears it itself). SR11 is read and written
// back twice, then bits 5 and 6 are cleared. Port 0x3CD holds the write
// segment in its low nibble and the read segment in its high nibble
// (bank_step 0x11).
#include "banked_screen.h"

#include "hw.h"

namespace {

void ModeSet() {
    hw_int10(0x4F02, 0x0101, 0, 0);
    hw_out8(0x3C4, 0x11);
    const uint8_t first = hw_in8(0x3C5);
    hw_out8(0x3C5, first);
    hw_out8(0x3C5, first);
    const uint8_t second = hw_in8(0x3C5);
    hw_out8(0x3C5, uint8_t(second & 0x9F));
}

void BankSelect(uint16_t b) {
    hw_out8(0x3CD, uint8_t(b));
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

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD09 port 3CDh banking 640x480x256"),
    screen_info(640, 480),
    {}};
