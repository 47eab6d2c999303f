// vesa.cpp - a VESA BIOS adapter: one screen mode of RAS_MODULE_WIDTH x
// RAS_MODULE_ROWS pixels (VBE mode 100h, 101h, 103h or 105h), built once for
// each. The BIOS reports the bank granularity and the row pitch, sets the
// mode (clearing video memory) and moves the banks: window A for writing
// (function 4F05h, BX = 0) and, for reading, window B as well (BX = 1), so
// that an adapter with separate read and write windows reads the bank it
// writes. The refresh slots honour the window's stencil and shadow.
#include "banked_screen.h"

#include "byte_order.h"
#include "hw.h"

namespace {

constexpr int32_t kWidth = RAS_MODULE_WIDTH;
constexpr int32_t kRows = RAS_MODULE_ROWS;

constexpr uint16_t VbeMode(int32_t width, int32_t rows) {
    return width == 1024 && rows == 768  ? 0x105
           : width == 800 && rows == 600 ? 0x103
           : width == 640 && rows == 480 ? 0x101
           : width == 640 && rows == 400 ? 0x100
                                         : 0;
}
constexpr uint16_t kMode = VbeMode(kWidth, kRows);
static_assert(kMode != 0, "a screen mode that the VESA modules know");

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint32_t kModeInfoSize = 256;
constexpr uint32_t kGranularityAt = 0x04; // WinGranularity, KB
constexpr uint32_t kPitchAt = 0x10;       // BytesPerScanLine

void ProgramWriteWindow(uint16_t b) {
    const bool irq = hw_irq_off();
    hw_int10(0x4F05, 0x0000, 0, b);
    hw_irq_restore(irq);
}

void ProgramBothWindows(uint16_t b) {
    const bool irq = hw_irq_off();
    hw_int10(0x4F05, 0x0000, 0, b);
    hw_int10(0x4F05, 0x0001, 0, b);
    hw_irq_restore(irq);
}

// The granularity and pitch that the BIOS reports. A failed query, or a
// granularity of 0 or above 64 KB, would make the bank step meaningless or
// divide by zero: the module then takes 64 KB. A pitch below the width
// would overlap the rows: the module then takes the width.
void InitDriver() {
    screen_reset_state();
    uint8_t info[kModeInfoSize] = {};
    const uint16_t status = hw_vbe_mode_info(kMode, info);
    uint16_t granularity = GetLE16(info + kGranularityAt);
    if (status != kVbeOk || granularity == 0 || granularity > 64) {
        granularity = 64;
    }
    uint32_t pitch = GetLE16(info + kPitchAt);
    if (status != kVbeOk || pitch < uint32_t(kWidth)) {
        pitch = uint32_t(kWidth);
    }
    screen_build_rows(pitch, uint16_t(64 / granularity));
    screen_wait_vblank_leading();
    hw_int10(0x4F02, kMode, 0, 0);
    screen_select_write_bank(0);
    screen_select_read_bank(0);
}

constexpr RAS_DRIVER_TABLE Slots() {
    RAS_DRIVER_TABLE slots = screen_slots();
    slots.init_driver = InitDriver;
    return slots;
}

} // namespace

const SCREEN_MODULE screen_module = {
    .program_write_bank = ProgramWriteWindow,
    .program_read_bank = ProgramBothWindows,
    .separate_read_window = true,
    .stencil_and_shadow = true,
};

SCREEN_IMAGE module_image = {
    MODULE_HEADER_INIT(Slots(), RAS_MODULE_NAME " VESA BIOS banked 256-colour"),
    screen_info(kWidth, kRows),
    {}};
