// rd05.cpp - Headland with a Video Seven BIOS, first kind, 640 x 400. The
// BIOS sets mode 66h through its 6F05h call and clears video memory. The
// bank number is spread over three places: bit 0 in SRF9, bit 1 in
// Miscellaneous Output bit 5, bits 2 and 3 in the low nibble of SRF6
// (bank_step 1).
#include "banked_screen.h"

#include "chip_unlock.h"
#include "hw.h"

namespace {

void BankSelect(uint16_t b) {
    register_write(0x3C4, 0xF9, uint8_t(b & 1));
    const uint8_t misc = hw_in8(0x3CC);
    hw_out8(0x3C2, uint8_t((misc & ~0x20) | (b & 2) << 4));
    // 0 for banks 0 to 3, the only ones a 640 x 400 screen uses.
    const uint8_t high_bits = uint8_t(~((b >> 2) + 7) & 5);
    register_change(0x3C4, 0xF6, 0xF0, high_bits);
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
    MODULE_HEADER_INIT(screen_slots(), "RD05 Headland Video Seven 640x400x256"),
    screen_info(640, 400),
    {}};
