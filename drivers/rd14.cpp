// rd14.cpp - Tseng Labs ET4000, 640 x 400. The BIOS sets mode 13h keeping
// video memory; the attribute controller and the CRT controller are then
// reprogrammed for 400 rows of 640 pixels with the screen blanked. The bank
// register at port 0x3CD holds the write segment in its low nibble and the
// read segment in its high nibble, so a bank value carries the bank number
// in both (bank_step 0x11).
#include "banked_screen.h"

#include "hw.h"

namespace {

constexpr uint32_t kBiosCrtcPort = 0x463;

// Palette registers 0 to 15 as the identity, then mode control 01h
// (graphics), overscan, colour plane enable, horizontal panning and colour
// select.
constexpr uint8_t kAttributes[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                     0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                     0x0E, 0x0F, 0x01, 0x00, 0x0F, 0x00, 0x00};

// CR00 to CR17: 640 pixels, 400 lines without double scan, an offset of
// 50h (640 bytes per row).
constexpr uint8_t kCrtc[24] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F,
                               0x00, 0x40, 0x0D, 0x0E, 0x00, 0x00, 0x03, 0xC0,
                               0x9C, 0x8E, 0x8F, 0x50, 0x60, 0x96, 0xB9, 0xAB};

void ModeSet() {
    hw_int10(0x0093, 0, 0, 0);
}

// Runs with the screen blanked. The attribute writes go through the
// flip-flop, which each read of input status 1 puts back to the address
// state; writing 20h afterwards turns the palette back on to the display.
// CR11 is written first without bit 7 to lift the write protection of CR00
// to CR07; its own write in the table sets bit 7 again.
void Reprogram() {
    const bool irq = hw_irq_off();
    const uint16_t crtc = uint16_t(hw_phys_read(kBiosCrtcPort, 2));
    const uint16_t status = uint16_t(crtc + 6);
    for (uint8_t i = 0; i < sizeof kAttributes; i++) {
        hw_in8(status);
        hw_out8(0x3C0, i);
        hw_out8(0x3C0, kAttributes[i]);
        hw_in8(status);
        hw_out8(0x3C0, 0x20);
    }
    register_write(crtc, 0x11, uint8_t(kCrtc[0x11] & 0x7F));
    for (uint8_t i = 0; i < sizeof kCrtc; i++) {
        register_write(crtc, i, kCrtc[i]);
    }
    hw_irq_restore(irq);
}

void BankSelect(uint16_t b) {
    hw_out8(0x3CD, uint8_t(b));
}

} // namespace

// The four banks are cleared with interrupts in the caller's state, after
// the reprogramming.
const SCREEN_MODULE screen_module = {
    .program_write_bank = BankSelect,
    .program_read_bank = BankSelect,
    .bank_step = 0x11,
    .clear_count = 4,
    .mode_set = ModeSet,
    .after_blank = Reprogram,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(screen_slots(), "RD14 Tseng Labs ET4000 640x400x256"),
    screen_info(640, 400),
    {}};
