// sim_bios.cpp - the simulated video BIOS: standard mode sets, the chip's
// own 256-colour mode, the Video Seven extension functions and the VESA
// BIOS Extensions, each as the chip kind offers it.
//
// A mode set writes the registers directly, as the BIOS's own code would:
// those writes are not port accesses, so they are not traced and do not
// advance the clock or the hook.
#include "sim_bios.h"

#include "byte_order.h"
#include "sim_bus.h"
#include "vga_palette.h"

#include <cstring>

namespace sim_internal {

namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

// CR00 to CR18 of each mode. Width, height and row pitch follow from CR01,
// CR12 with the overflow bits in CR07, CR09 and CR13 (dword mode, CR14
// bit 6), as SimScreenGeometry reads them.
constexpr uint8_t kCrtcText[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                   0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                   0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// 320 x 200: 400 lines, each shown twice; 640 clocks of 2 per pixel.
constexpr uint8_t kCrtc320x200[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                      0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                      0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kCrtc640x400[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                      0x8F, 0x50, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kCrtc640x480[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00,
                                      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEA, 0x8E,
                                      0xDF, 0x50, 0x40, 0xE7, 0x04, 0xA3, 0xFF};
// 600 and 768 lines need bit 9 of the vertical registers (CR07 bit 6 for
// the display end).
constexpr uint8_t kCrtc800x600[25] = {0x7F, 0x63, 0x64, 0x82, 0x6B, 0x1B, 0x72, 0xF0, 0x00,
                                      0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x8E,
                                      0x57, 0x64, 0x40, 0x58, 0x71, 0xA3, 0xFF};
constexpr uint8_t kCrtc1024x768[25] = {0xA3, 0x7F, 0x80, 0x86, 0x85, 0x96, 0x24, 0xF5, 0x00,
                                       0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x8E,
                                       0xFF, 0x80, 0x40, 0xFF, 0x25, 0xA3, 0xFF};

enum class Kind : uint8_t { Text, Mode13, Packed };

struct Mode {
    uint16_t number;
    Kind kind;
    uint16_t width, height;
    const uint8_t *crtc;
};

constexpr Mode kText = {0x03, Kind::Text, 80, 25, kCrtcText};
constexpr Mode kMode13 = {0x13, Kind::Mode13, 320, 200, kCrtc320x200};
// The chips' own 256-colour modes.
constexpr Mode kChipModes[] = {
    {0x5E, Kind::Packed, 640, 400, kCrtc640x400}, // Paradise
    {0x5F, Kind::Packed, 640, 480, kCrtc640x480}, // Cirrus
    {0x60, Kind::Packed, 640, 400, kCrtc640x400}, // Ahead
    {0x61, Kind::Packed, 640, 400, kCrtc640x400}, // Oak
    {0x78, Kind::Packed, 640, 400, kCrtc640x400}, // Chips and Technologies
};
// The Video Seven BIOS sets its 640 x 400 mode through function 6F05h.
constexpr Mode kVideo7Mode66 = {0x66, Kind::Packed, 640, 400, kCrtc640x400};
// Each VESA mode with its bit in the profile's list of offered modes.
struct VbeOffer {
    uint8_t bit;
    Mode mode;
};
constexpr VbeOffer kVbeModes[] = {
    {kVbe100, {0x100, Kind::Packed, 640, 400, kCrtc640x400}},
    {kVbe101, {0x101, Kind::Packed, 640, 480, kCrtc640x480}},
    {kVbe103, {0x103, Kind::Packed, 800, 600, kCrtc800x600}},
    {kVbe105, {0x105, Kind::Packed, 1024, 768, kCrtc1024x768}},
};

// The mode AH = 00h sets for mode number n, or null.
const Mode *StandardMode(const ChipKind &kind, uint8_t n) {
    if (n == 0x03) {
        return &kText;
    }
    if (n == 0x13) {
        return &kMode13;
    }
    for (const Mode &m : kChipModes) {
        if (m.number == n && n == kind.bios_mode) {
            return &m;
        }
    }
    return nullptr;
}

// The chip's VESA BIOS has windows of its own.
bool OwnWindows(const Card &c) {
    return c.profile->kind->vesa == VesaBios::Windows;
}

const Mode *VbeMode(const Card &c, uint16_t n) {
    for (const VbeOffer &o : kVbeModes) {
        if (o.mode.number == n && (c.profile->vbe_modes & o.bit)) {
            return &o.mode;
        }
    }
    return nullptr;
}

// The window layout the VESA BIOS reports for a mode. port3cd has one
// 64 KB window through its segment register.
struct VbeLayout {
    uint16_t granularity_kb;
    uint16_t bytes_per_line;
    bool two_windows;
};
VbeLayout Layout(const Card &c, const Mode &m) {
    if (!OwnWindows(c)) {
        return VbeLayout{64, m.width, false};
    }
    const uint16_t line = c.vesa.bytes_per_line < m.width ? m.width : c.vesa.bytes_per_line;
    return VbeLayout{c.vesa.granularity_kb, line, c.vesa.two_windows};
}

// Programs the registers of mode m with rows of pitch bytes; clears video
// memory unless keep; loads the default palette; puts the bank registers
// back to 0.
void SetMode(Bios &b, Card &c, Window &w, std::vector<uint8_t> &phys, const Mode &m, uint16_t pitch,
             bool keep) {
    Registers &r = c.regs;
    const bool text = m.kind == Kind::Text;
    static constexpr uint8_t kSeqText[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
    static constexpr uint8_t kSeqPacked[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
    static constexpr uint8_t kGcText[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
    static constexpr uint8_t kGcPacked[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
    static constexpr uint8_t kAttrText[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                              0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                              0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
    std::memcpy(r.seq.data.data(), text ? kSeqText : kSeqPacked, 5);
    std::memcpy(r.gc.data.data(), text ? kGcText : kGcPacked, 9);
    std::memcpy(r.crtc.data.data(), m.crtc, 25);
    r.offset_high = 0;
    if (text) {
        std::memcpy(r.attr.data(), kAttrText, 21);
    } else {
        for (uint8_t i = 0; i < 16; i++) {
            r.attr[i] = i;
        }
        // Graphics; 8-bit pixels (two clocks per pixel) in mode 13h only.
        r.attr[0x10] = m.kind == Kind::Mode13 ? 0x41 : 0x01;
        r.attr[0x11] = 0x00;
        r.attr[0x12] = 0x0F;
        r.attr[0x13] = 0x00;
        r.attr[0x14] = 0x00;
        // Lines longer than 2040 bytes need the offset's ninth bit, which
        // only the vesa adapter has; every other mode leaves it 0.
        r.crtc.data[0x13] = uint8_t(pitch / 8);
        r.offset_high = uint8_t(pitch / 8 >> 8);
    }
    r.attr_index = 0x20;
    r.attr_data_next = false;
    // Bit 0 chooses colour addressing (CRTC at 0x3D4, input status 1 at
    // 0x3DA) or monochrome addressing (0x3B4, 0x3BA); the BIOS data area
    // keeps the CRTC port for programs that look it up there.
    r.misc = b.mono ? (text ? 0x66 : 0x62) : (text ? 0x67 : 0x63);
    PutLE16(&phys[kBiosDataCrtcPort], b.mono ? 0x3B4 : 0x3D4);
    r.pel_mask = 0xFF;
    r.dac = kVgaDefaultPalette;
    r.dac_read_index = r.dac_write_index = 0;
    r.dac_read_part = r.dac_write_part = 0;
    r.dac_reading = false;
    if (!keep) {
        std::memset(w.video, 0, kSimVideoBytes);
    }
    ResetBankRegisters(c, w);
    b.mode = m.number;
}

void SetStandard(Bios &b, Card &c, Window &w, std::vector<uint8_t> &phys, const Mode &m,
                 bool keep) {
    SetMode(b, c, w, phys, m, m.kind == Kind::Text ? 0 : m.width, keep);
}

// The value the BIOS reports in place of the real one, when it is told to.
uint16_t Reported(int32_t reported, uint16_t real) {
    return reported < 0 ? real : uint16_t(reported);
}

// 4F01h fails for every mode on a vesa adapter told to.
bool ModeInfoFails(const Card &c) {
    return OwnWindows(c) && c.vesa.mode_info_fails;
}

void FillModeInfo(const Card &c, const Mode &m, uint8_t *block) {
    const VbeLayout l = Layout(c, m);
    std::memset(block, 0, 256);
    PutLE16(block + 0x00, 0x001B);             // supported, extended information, colour, graphics
    block[0x02] = l.two_windows ? 0x05 : 0x07; // window A: exists, (readable,) writable
    block[0x03] = l.two_windows ? 0x03 : 0x00; // window B: exists, readable
    PutLE16(block + 0x04, Reported(c.vesa.reported_granularity_kb, l.granularity_kb));
    PutLE16(block + 0x06, 64);
    PutLE16(block + 0x08, 0xA000);
    PutLE16(block + 0x0A, l.two_windows ? 0xA000 : 0x0000);
    PutLE16(block + 0x10, Reported(c.vesa.reported_bytes_per_line, l.bytes_per_line));
    PutLE16(block + 0x12, m.width);
    PutLE16(block + 0x14, m.height);
    block[0x16] = 8; // character cell
    block[0x17] = 16;
    block[0x18] = 1; // planes
    block[0x19] = 8; // bits per pixel
    block[0x1A] = 1; // banks
    block[0x1B] = 4; // packed pixel
    const uint32_t page = uint32_t(l.bytes_per_line) * m.height;
    block[0x1D] = uint8_t(page >= kSimVideoBytes ? 0 : kSimVideoBytes / page - 1);
    block[0x1E] = 1;
}

HW_INT10_RESULT Vesa(Bios &b, Card &c, Window &w, std::vector<uint8_t> &phys, uint16_t ax,
                     uint16_t bx, uint16_t dx) {
    switch (ax) {
    case 0x4F01:
        return HW_INT10_RESULT{VbeMode(c, bx) && !ModeInfoFails(c) ? kVbeOk : kVbeFailed, bx};
    case 0x4F02: {
        const Mode *m = VbeMode(c, bx & 0x7FFF);
        if (m == nullptr) {
            return HW_INT10_RESULT{kVbeFailed, bx};
        }
        SetMode(b, c, w, phys, *m, Layout(c, *m).bytes_per_line, (bx & 0x8000) != 0);
        return HW_INT10_RESULT{kVbeOk, bx};
    }
    case 0x4F03:
        return HW_INT10_RESULT{kVbeOk, b.mode};
    case 0x4F05: {
        const uint8_t function = uint8_t(bx >> 8), window = uint8_t(bx);
        const bool two = OwnWindows(c) && c.vesa.two_windows;
        if (function > 1 || window > (two ? 1 : 0)) {
            return HW_INT10_RESULT{kVbeFailed, bx};
        }
        if (function == 0) {
            if (OwnWindows(c)) {
                c.regs.vbe_window[window] = dx;
            } else {
                // One window through the segment register: both nibbles.
                c.regs.port_3cd = uint8_t((dx & 0x0F) * 0x11);
            }
            DecodeBank(c, w);
        }
        return HW_INT10_RESULT{kVbeOk, bx};
    }
    default:
        return HW_INT10_RESULT{ax, bx};
    }
}

} // namespace

HW_INT10_RESULT Int10(Bios &b, Card &c, Window &w, std::vector<uint8_t> &phys, uint16_t ax,
                      uint16_t bx, uint16_t dx) {
    const ChipKind &kind = *c.profile->kind;
    const uint8_t ah = uint8_t(ax >> 8), al = uint8_t(ax);
    if (ah == 0x00) {
        if (const Mode *m = StandardMode(kind, al & 0x7F)) {
            SetStandard(b, c, w, phys, *m, (al & 0x80) != 0);
        }
        return HW_INT10_RESULT{ax, bx};
    }
    const bool video7 = kind.video7 != Video7Bios::None;
    if (video7 && ax == 0x6F00) {
        return HW_INT10_RESULT{ax, 0x5637}; // "V7"
    }
    if (video7 && ax == 0x6F07) {
        return HW_INT10_RESULT{ax, c.profile->id}; // the chip's kind
    }
    if (kind.video7 == Video7Bios::Full && ax == 0x6F05) {
        const uint8_t bl = uint8_t(bx);
        if ((bl & 0x7F) == 0x66) {
            SetStandard(b, c, w, phys, kVideo7Mode66, (bl & 0x80) != 0);
        }
        return HW_INT10_RESULT{ax, bx};
    }
    if (ah == 0x4F && kind.vesa != VesaBios::None) {
        return Vesa(b, c, w, phys, ax, bx, dx);
    }
    return HW_INT10_RESULT{ax, bx};
}

uint16_t ModeInfo(const Card &c, uint16_t mode, uint8_t *buffer) {
    if (c.profile->kind->vesa == VesaBios::None) {
        return 0x4F01;
    }
    const Mode *m = VbeMode(c, mode);
    if (m == nullptr || ModeInfoFails(c)) {
        return kVbeFailed;
    }
    FillModeInfo(c, *m, buffer);
    return kVbeOk;
}

} // namespace sim_internal
