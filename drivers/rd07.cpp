// rd07.cpp - Headland with a Video Seven BIOS, second kind, 640 x 400. The
// BIOS sets mode 66h through its 6F05h call and clears video memory. The
// bank number is the high nibble of SRE8 (bank_step 1).
#include "banked_screen.h"

#include "chip_unlock.h"
#include "hw.h"

namespace {

void BankSelect(uint16_t b) {
    hw_out8(0x3C4, 0xE8);
    const uint8_t value = hw_in8(0x3C5);
    register_write(0x3C4, 0xE8, uint8_t((value & 0x0F) | b << 4));
}

} // namespace

const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x01,
    .mode_set_clears = true,
    .mode_set = headland_mode_set,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD07 Headland Video Seven 640x400x256"),
    screen_info(640, 400),
    {}};
