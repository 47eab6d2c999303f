// rd08.cpp - Cirrus Logic, 640 x 480. The BIOS sets mode 5Fh keeping video
// memory. GR0B bit 0 is cleared so that one bank register, GR09, maps the
// whole window, and bit 5 so that GR09 counts 4 KB units (bank_step 0x10):
// a BIOS may leave 16 KB units after its mode set (QEMU's does).
#include "banked_screen.h"

#include "hw.h"

namespace {

void ModeSet() {
    hw_int10(0x00DF, 0, 0, 0);
    hw_out8(0x3CE, 0x0B);
    const uint8_t mode_extensions = hw_in8(0x3CF);
    hw_out8(0x3CF, uint8_t(mode_extensions & ~0x21));
}

void BankSelect(uint16_t b) {
    register_write(0x3CE, 0x09, uint8_t(b));
}

} // namespace

const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x10,
    .clear_count = 5,
    .clear_with_irq_off = true,
    .mode_set = ModeSet,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD08 Cirrus Logic 640x480x256"), screen_info(640, 480), {}};
