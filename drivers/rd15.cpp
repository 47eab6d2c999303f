// rd15.cpp - Western Digital / Paradise, 640 x 400. The BIOS sets mode 5Eh
// and clears video memory. GR09 counts 4 KB units; the rows are taken in
// groups of 32, each group (32 x 640 bytes, five units) starting at window
// offset 0 of its own bank value 5 x group, so that no row ever runs over
// the end of the window and every row transfer is one move. GR0F = 05h
// unlocks the extension registers, and clearing GR0B bit 3 makes GR09 map
// the whole window.
#include "banked_screen.h"

#include "hw.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kRows = 400;
constexpr int32_t kGroupRows = 32;
constexpr uint16_t kGroupUnits = 5;

void BankSelect(uint16_t b) {
    register_write(0x3CE, 0x09, uint8_t(b));
}

void BuildRows() {
    SCREEN_STATE &s = screen_state();
    s.pitch = kWidth;
    // 64 KB in 4 KB units; a row never reaches the end of the window, so
    // the engine never adds it.
    s.bank_step = 0x10;
    for (int32_t row = 0; row < kRows; row++) {
        s.row_bank[row] = uint16_t(kGroupUnits * (row / kGroupRows));
        s.row_offset[row] = uint16_t(kWidth * (row % kGroupRows));
    }
    screen_index_row_runs();
}

void InitDriver() {
    screen_reset_state();
    BuildRows();
    screen_wait_vblank_leading();
    hw_int10(0x005E, 0, 0, 0);
    register_write(0x3CE, 0x0F, 0x05);
    register_change(0x3CE, 0x0B, 0xF7, 0x00);
    screen_select_write_bank(0);
}

void ShutdownDriver() {
    register_write(0x3CE, 0x0F, 0x00);
    hw_int10(0x0003, 0, 0, 0);
}

// The bank is selected before the outputs are stored; the count runs to
// the end of the row, which never lies past the end of the window.
void LineAddress(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out) {
    uint8_t *address = nullptr;
    int32_t count = 0;
    if (x >= 0 && x < kWidth && y >= 0 && y < kRows) {
        const SCREEN_STATE &s = screen_state();
        screen_select_write_bank(s.row_bank[y]);
        address = hw_window() + s.row_offset[y] + x;
        count = kWidth - x;
    }
    if (address_out != nullptr) {
        *address_out = address;
    }
    if (count_out != nullptr) {
        *count_out = count;
    }
}

constexpr RAS_DRIVER_TABLE Slots() {
    RAS_DRIVER_TABLE slots = screen_slots();
    slots.init_driver = InitDriver;
    slots.shutdown_driver = ShutdownDriver;
    slots.line_address = LineAddress;
    return slots;
}

} // namespace

// One register serves both directions; the engine's two caches then always
// hold the same value, which makes them one cache.
const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(Slots(), "RD15 Western Digital Paradise 640x400x256"),
    screen_info(kWidth, kRows),
    {}};
