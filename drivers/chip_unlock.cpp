// chip_unlock.cpp - mode sets with unlock and set-up writes shared by
// chipset modules.
#include "chip_unlock.h"

#include "banked_screen.h"
#include "hw.h"

namespace {

// A read-modify-write that reads index and data together and writes them
// back together: the index goes out first, the 16-bit read returns it with
// its data in the high byte.
void pair_change(uint16_t port, uint8_t index, uint8_t keep) {
    hw_out8(port, index);
    const uint8_t value = uint8_t(hw_in16(port) >> 8);
    register_write(port, index, uint8_t(value & keep));
}

} // namespace

void headland_mode_set() {
    hw_int10(0x6F05, 0x0066, 0, 0);
    register_write(0x3C4, 0x06, 0xEA);
    pair_change(0x3C4, 0xE0, 0x77);
    pair_change(0x3C4, 0xCC, 0xFE);
    pair_change(0x3C4, 0xC8, 0xBF);
}

void ahead_mode_set() {
    hw_int10(0x00E0, 0, 0, 0);
    register_write(0x3CE, 0x0F, 0x20);
}

void chips_mode_set() {
    hw_int10(0x00F8, 0, 0, 0);
    screen_state().chip_port = (hw_in8(0x3CC) & 1) ? 0x3D6 : 0x3B6;
    hw_out8(0x46E8, 0x1E);
    hw_out8(0x103, uint8_t(hw_in8(0x103) | 0x80));
    hw_out8(0x46E8, 0x0E);
}
