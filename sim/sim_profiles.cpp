// sim_profiles.cpp - the chip profiles: which extension registers and ports
// each simulated chip has, their locks, how its bank registers place the
// window in video memory, and the answers it gives to the chipset
// signature tests (read-back values, key sequences, version registers).
//
// A bank register is decoded after every write to it (and after writes to
// the Miscellaneous Output register on chips that keep a bank bit there);
// the window moves only when the decoded mapping differs from the one it
// shows, so SimSetBank holds until the chip's bank register is next written.
#include "sim.h"

#include "sim_internal.h"

#include <cstring>

namespace {

using namespace sim_internal;

// The text at offset 7Dh of the Paradise BIOS.
constexpr uint16_t kParadiseTextAt = 0x7D;
constexpr char kParadiseText[] = "VGA=";
// Where the Trident BIOS names the chip: early in the ROM, or only beyond
// the first 512 bytes.
constexpr uint16_t kTridentTextAt = 0x100;
constexpr uint16_t kTridentLateTextAt = 600;

constexpr Profile kProfiles[] = {
    {.name = "vga", .chip = Chip::Vga},
    {.name = "headland-1", .chip = Chip::Headland1, .id = 0x0070},
    {.name = "headland-2", .chip = Chip::Headland2, .id = 0x0065},
    {.name = "ahead-a", .chip = Chip::AheadA},
    {.name = "ahead-b", .chip = Chip::AheadB},
    {.name = "cirrus", .chip = Chip::Cirrus},
    {.name = "port3cd", .chip = Chip::Port3cd, .vbe_modes = kVbe101},
    {.name = "chips-1", .chip = Chip::Chips1},
    {.name = "chips-2", .chip = Chip::Chips2},
    {.name = "oak", .chip = Chip::Oak},
    {.name = "tseng", .chip = Chip::Tseng},
    {.name = "paradise",
     .chip = Chip::Paradise,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "vesa", .chip = Chip::Vesa, .vbe_modes = kVbe100 | kVbe101 | kVbe103 | kVbe105},
    {.name = "s3-81", .chip = Chip::S3, .id = 0x81},
    {.name = "s3-82", .chip = Chip::S3, .id = 0x82},
    {.name = "s3-90", .chip = Chip::S3, .id = 0x90},
    {.name = "s3-a0", .chip = Chip::S3, .id = 0xA0},
    {.name = "ati", .chip = Chip::Ati, .rom_offset = 0x31, .rom_text = "761295520"},
    {.name = "trident-1",
     .chip = Chip::Trident,
     .id = 0x01,
     .rom_offset = kTridentTextAt,
     .rom_text = "TRIDENT"},
    {.name = "trident-2",
     .chip = Chip::Trident,
     .id = 0x02,
     .rom_offset = kTridentTextAt,
     .rom_text = "Trident"},
    {.name = "trident-late",
     .chip = Chip::Trident,
     .id = 0x02,
     .rom_offset = kTridentLateTextAt,
     .rom_text = "Trident"},
    {.name = "oak-01", .chip = Chip::OakLater, .id = 0x00},
    {.name = "oak-80", .chip = Chip::OakLater, .id = 0x80},
    {.name = "v7-zero", .chip = Chip::Video7, .id = 0x0000},
    {.name = "paradise-sr12",
     .chip = Chip::ParadiseSr12,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "paradise-sr10",
     .chip = Chip::ParadiseSr10,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "paradise-none",
     .chip = Chip::ParadiseNone,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "sr07", .chip = Chip::Sr07},
    {.name = "vesa-101", .chip = Chip::Vesa, .vbe_modes = kVbe101 | kVbe103 | kVbe105},
    {.name = "vesa-nomodes", .chip = Chip::Vesa, .vbe_modes = kVbe103 | kVbe105},
};

constexpr uint32_t k4K = 4 * 1024;
constexpr uint32_t k16K = 16 * 1024;
constexpr uint32_t k64K = 64 * 1024;

// Chips and Technologies: XR00 holds the chip version, whose high nibble
// tells the two kinds apart; the bank register is XR10 (4 KB units) on the
// first kind and XR0B (64 KB units) on the second.
constexpr uint8_t kChips1Version = 0x40;
constexpr uint8_t kChips2Version = 0x50;
uint8_t ChipsBankIndex() {
    return g.chip == Chip::Chips1 ? 0x10 : 0x0B;
}

// Ahead: the low nibble of GR0F is the chip version; it reads back with the
// high nibble as written, so writing 20h reads 20h or 21h.
uint8_t AheadVersion() {
    return g.chip == Chip::AheadA ? 0x00 : 0x01;
}

bool Ahead() {
    return g.chip == Chip::AheadA || g.chip == Chip::AheadB;
}

// Paradise: GR09 to GR0E answer only while the GR0F lock field holds 5.
bool ParadiseOpen() {
    return (g.regs.gc.data[0x0F] & 0x07) == 0x05;
}

// The Paradise kinds share the GR0F and SR06 locks and SR12. Only the full
// chip has the bank registers and CR2B; SR10 is missing on two of the
// others; one has SR12 bit 6 stuck at 0.
bool ParadiseHasSr10() {
    return g.chip == Chip::Paradise || g.chip == Chip::ParadiseSr10;
}
uint8_t ParadiseSr12Stuck() {
    return g.chip == Chip::ParadiseSr12 ? 0x40 : 0x00;
}

// S3: CR30 (the chip ID) answers only while CR38 holds the unlock value.
bool S3Open() {
    return g.regs.crtc.data[0x38] == 0x48;
}

// The extension register pair of Chips and Technologies sits two ports
// above the CRTC pair, and moves with it.
uint16_t XrPort() {
    return (g.regs.misc & 1) ? 0x3D6 : 0x3B6;
}
bool XrOpen() {
    return (g.regs.port_103 & 0x80) != 0;
}
bool ChipsSetup() {
    return (g.regs.port_46e8 & 0x10) != 0;
}

SimWindowMap Decode() {
    const Registers &r = g.regs;
    const uint8_t *sr = r.seq.data.data();
    const uint8_t *gr = r.gc.data.data();
    switch (g.chip) {
    case Chip::Tseng:
    case Chip::Port3cd:
        return LinearMap((r.port_3cd & 0x0F) * k64K, (r.port_3cd >> 4) * k64K);
    case Chip::Cirrus: {
        // GR0B bit 5 selects 16 KB units; bit 0 (dual paging) gives the
        // second half its own offset register, GR0A.
        const uint32_t unit = (gr[0x0B] & 0x20) ? k16K : k4K;
        SimWindowMap m = LinearMap(gr[0x09] * unit, gr[0x09] * unit);
        if (gr[0x0B] & 0x01) {
            m.write_base[1] = m.read_base[1] = gr[0x0A] * unit;
        }
        return m;
    }
    case Chip::Paradise: {
        // GR0B bit 3 gives the second half its own offset register, GR0A.
        SimWindowMap m = LinearMap(gr[0x09] * k4K, gr[0x09] * k4K);
        if (gr[0x0B] & 0x08) {
            m.write_base[1] = m.read_base[1] = gr[0x0A] * k4K;
        }
        return m;
    }
    case Chip::Headland1: {
        // Bank bit 0 in SRF9, bit 1 in Miscellaneous Output bit 5, bits 2-3
        // in SRF6: bits 0-1 for writing, bits 2-3 for reading.
        const uint32_t low = (sr[0xF9] & 1u) | ((r.misc & 0x20) ? 2u : 0u);
        const uint32_t write = low | (sr[0xF6] & 3u) << 2;
        const uint32_t read = low | (sr[0xF6] >> 2 & 3u) << 2;
        return LinearMap(write * k64K, read * k64K);
    }
    case Chip::Headland2: {
        const uint32_t bank = sr[0xE8] >> 4;
        return LinearMap(bank * k64K, bank * k64K);
    }
    case Chip::AheadA: {
        // GR0D bits 0-2 are bank bits 1-3; bank bit 0 is Miscellaneous
        // Output bit 5, inverted.
        const uint32_t bank = (gr[0x0D] & 7u) << 1 | ((r.misc & 0x20) ? 0u : 1u);
        return LinearMap(bank * k64K, bank * k64K);
    }
    case Chip::AheadB: {
        const uint32_t bank = gr[0x0D] & 0x0Fu;
        return LinearMap(bank * k64K, bank * k64K);
    }
    case Chip::Chips1: {
        const uint32_t base = r.ext.data[0x10] * k4K;
        return LinearMap(base, base);
    }
    case Chip::Chips2: {
        const uint32_t base = r.ext.data[0x0B] * k64K;
        return LinearMap(base, base);
    }
    case Chip::Oak: {
        const uint8_t v = r.ext.data[0x11];
        return LinearMap((v & 0x0F) * k64K, (v >> 4) * k64K);
    }
    case Chip::Vesa: {
        // Window A alone serves both directions; with two windows A is the
        // write window and B the read window.
        const uint32_t unit = uint32_t(g.vesa.granularity_kb) * 1024;
        const uint32_t a = r.vbe_window[0] * unit;
        const uint32_t b = g.vesa.two_windows ? r.vbe_window[1] * unit : a;
        return LinearMap(a, b);
    }
    default:
        // No bank register: plain VGA and the chips that only answer the
        // signature tests.
        break;
    }
    return g.map;
}

// An extension register: its value as a port read would give it, ignoring
// the locks when peek is set. 0xFF for an index the chip does not have.
uint8_t Extension(SimRegs file, uint8_t index, bool peek) {
    const Registers &r = g.regs;
    const bool sr = file == SimRegs::Sequencer, gr = file == SimRegs::Graphics,
               cr = file == SimRegs::Crtc, ar = file == SimRegs::Attribute,
               xr = file == SimRegs::Extension;
    switch (g.chip) {
    case Chip::Headland1:
    case Chip::Headland2:
        // SR06 reads 1 while the extensions are on; the Video Seven
        // extension registers SR80-SRFF answer only then.
        if (sr && index == 0x06) {
            return r.unlocked ? 0x01 : 0x00;
        }
        if (sr && index >= 0x80 && (r.unlocked || peek)) {
            return r.seq.data[index];
        }
        break;
    case Chip::AheadA:
    case Chip::AheadB:
        if (gr && (index == 0x0C || index == 0x0D || index == 0x0F)) {
            return r.gc.data[index];
        }
        break;
    case Chip::Cirrus:
        if (sr && index == 0x06) {
            return r.unlocked ? 0x12 : 0x0F;
        }
        if (gr && index >= 0x09 && index <= 0x0B) {
            return r.gc.data[index];
        }
        if (cr && index == 0x27) {
            return 0x90; // chip id
        }
        break;
    case Chip::Paradise:
    case Chip::ParadiseSr12:
    case Chip::ParadiseSr10:
    case Chip::ParadiseNone: {
        const bool full = g.chip == Chip::Paradise;
        if (gr && index == 0x0F) {
            return r.gc.data[index];
        }
        if (full && gr && index >= 0x09 && index <= 0x0E && (ParadiseOpen() || peek)) {
            return r.gc.data[index];
        }
        if (sr && index == 0x06) {
            return r.unlocked ? 0x48 : 0x00;
        }
        if (r.unlocked || peek) {
            if (sr && (index == 0x12 || (index == 0x10 && ParadiseHasSr10()))) {
                return r.seq.data[index];
            }
            if (full && cr && index == 0x2B) {
                return r.crtc.data[index];
            }
        }
        break;
    }
    case Chip::Port3cd:
        if (sr && index == 0x11) {
            return r.seq.data[index];
        }
        break;
    case Chip::Tseng:
        if (ar && index == 0x16) {
            return r.attr[index];
        }
        break;
    case Chip::Chips1:
    case Chip::Chips2:
        if (xr && (XrOpen() || peek)) {
            if (index == 0x00) {
                return g.chip == Chip::Chips1 ? kChips1Version : kChips2Version;
            }
            if (index == ChipsBankIndex() || index == 0x3A) {
                return r.ext.data[index];
            }
        }
        break;
    case Chip::Oak:
        if (xr && index == 0x11) {
            return r.ext.data[index];
        }
        break;
    case Chip::OakLater:
        if (xr && index == 0x0D) {
            return uint8_t(g.profile->id);
        }
        break;
    case Chip::S3:
        if (cr && index == 0x38) {
            return r.crtc.data[index];
        }
        if (cr && index == 0x30 && (S3Open() || peek)) {
            return uint8_t(g.profile->id);
        }
        break;
    case Chip::Trident:
        if (sr && index == 0x0B) {
            return uint8_t(g.profile->id);
        }
        if (sr && index == 0x0E) {
            return r.seq.data[index];
        }
        break;
    case Chip::Sr07:
        if (sr && index == 0x07) {
            return r.seq.data[index];
        }
        break;
    case Chip::Vga:
    case Chip::Vesa:
    case Chip::Ati:
    case Chip::Video7:
        break;
    }
    return 0xFF;
}

} // namespace

namespace sim_internal {

const Profile *FindProfile(std::string_view name) {
    for (const Profile &p : kProfiles) {
        if (name == p.name) {
            return &p;
        }
    }
    return nullptr;
}

void PowerOnProfile() {
    Registers &r = g.regs;
    if (Ahead()) {
        r.gc.data[0x0F] = AheadVersion();
    }
    if (const char *text = g.profile->rom_text) {
        std::memcpy(&g.phys[kVideoRom + g.profile->rom_offset], text, std::strlen(text));
    }
    if (g.chip == Chip::Sr07) {
        r.seq.data[0x07] = 0x20;
    }
    if (g.chip == Chip::Trident) {
        r.seq.data[0x0E] = 0x02; // as 00h written
    }
    ResetBankRegisters();
}

uint8_t ReadExtension(SimRegs file, uint8_t index) {
    return Extension(file, index, false);
}

uint8_t PeekExtension(SimRegs file, uint8_t index) {
    return Extension(file, index, true);
}

void WriteExtension(SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = g.regs;
    const bool sr = file == SimRegs::Sequencer, gr = file == SimRegs::Graphics,
               cr = file == SimRegs::Crtc, ar = file == SimRegs::Attribute,
               xr = file == SimRegs::Extension;
    switch (g.chip) {
    case Chip::Headland1:
    case Chip::Headland2:
        if (sr && index == 0x06) {
            r.unlocked = value == 0xEA;
        } else if (sr && index >= 0x80 && r.unlocked) {
            r.seq.data[index] = value;
            if ((g.chip == Chip::Headland1 && (index == 0xF9 || index == 0xF6)) ||
                (g.chip == Chip::Headland2 && index == 0xE8)) {
                DecodeBank();
            }
        }
        break;
    case Chip::AheadA:
    case Chip::AheadB:
        if (gr && index == 0x0F) {
            r.gc.data[index] = uint8_t((value & 0xF0) | AheadVersion());
        } else if (gr && (index == 0x0C || index == 0x0D) && (r.gc.data[0x0F] & 0x20)) {
            r.gc.data[index] = value;
            if (index == 0x0D) {
                DecodeBank();
            }
        }
        break;
    case Chip::Cirrus:
        if (sr && index == 0x06) {
            r.unlocked = value == 0x12;
        } else if (gr && index >= 0x09 && index <= 0x0B) {
            r.gc.data[index] = value;
            DecodeBank();
        }
        break;
    case Chip::Paradise:
    case Chip::ParadiseSr12:
    case Chip::ParadiseSr10:
    case Chip::ParadiseNone: {
        const bool full = g.chip == Chip::Paradise;
        if (gr && index == 0x0F) {
            r.gc.data[index] = value & 0x07;
        } else if (full && gr && index >= 0x09 && index <= 0x0E && ParadiseOpen()) {
            r.gc.data[index] = value;
            if (index <= 0x0B) {
                DecodeBank();
            }
        } else if (sr && index == 0x06) {
            r.unlocked = value == 0x48;
        } else if (r.unlocked && sr && index == 0x12) {
            r.seq.data[index] = uint8_t(value & ~ParadiseSr12Stuck());
        } else if (r.unlocked && sr && index == 0x10 && ParadiseHasSr10()) {
            r.seq.data[index] = value;
        } else if (full && r.unlocked && cr && index == 0x2B) {
            r.crtc.data[index] = value;
        }
        break;
    }
    case Chip::Port3cd:
        if (sr && index == 0x11) {
            r.seq.data[index] = value;
        }
        break;
    case Chip::Tseng:
        // Bit 4 of AR16 changes only while the key is set.
        if (ar && index == 0x16) {
            const uint8_t fixed = r.unlocked ? 0x00 : 0x10;
            r.attr[index] = uint8_t((value & ~fixed) | (r.attr[index] & fixed));
        }
        break;
    case Chip::Chips1:
    case Chip::Chips2:
        if (xr && XrOpen() && (index == ChipsBankIndex() || index == 0x3A)) {
            r.ext.data[index] = value;
            if (index == ChipsBankIndex()) {
                DecodeBank();
            }
        }
        break;
    case Chip::Oak:
        if (xr && index == 0x11) {
            r.ext.data[index] = value;
            DecodeBank();
        }
        break;
    case Chip::S3:
        // CR38 is the lock; CR30 is read-only.
        if (cr && index == 0x38) {
            r.crtc.data[index] = value;
        }
        break;
    case Chip::Trident:
        // SR0E takes bit 1 inverted; SR0B is read-only.
        if (sr && index == 0x0E) {
            r.seq.data[index] = uint8_t(value ^ 0x02);
        }
        break;
    case Chip::Sr07:
        // Bits 5-7 always read 001.
        if (sr && index == 0x07) {
            r.seq.data[index] = uint8_t(0x20 | (value & 0x1F));
        }
        break;
    case Chip::Vga:
    case Chip::Vesa:
    case Chip::Ati:
    case Chip::OakLater: // register 0Dh is read-only
    case Chip::Video7:
        break;
    }
}

bool ReadChipPort(uint16_t port, uint8_t &value) {
    Registers &r = g.regs;
    switch (g.chip) {
    case Chip::Tseng:
    case Chip::Port3cd:
        if (port == 0x3CD) {
            value = r.port_3cd;
            return true;
        }
        break;
    case Chip::Chips1:
    case Chip::Chips2:
        // Set-up mode (port 0x46E8 bit 4) shows the set-up registers.
        if (ChipsSetup() && port == 0x104) {
            value = 0xA5;
            return true;
        }
        if (ChipsSetup() && port == 0x103) {
            value = r.port_103;
            return true;
        }
        if (XrOpen() && port == XrPort()) {
            value = r.ext.index;
            return true;
        }
        if (XrOpen() && port == XrPort() + 1) {
            value = ReadExtension(SimRegs::Extension, r.ext.index);
            return true;
        }
        break;
    case Chip::Oak:
    case Chip::OakLater:
        // The later chips answer their version in bits 5-7 of the index.
        if (port == 0x3DE) {
            value = g.chip == Chip::Oak ? r.ext.index : uint8_t((r.ext.index & 0x1F) | 0x40);
            return true;
        }
        if (port == 0x3DF) {
            value = ReadExtension(SimRegs::Extension, r.ext.index);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

bool WriteChipPort(uint16_t port, uint8_t value) {
    Registers &r = g.regs;
    switch (g.chip) {
    case Chip::Tseng:
        // The key: 03h to port 0x3BF, then A0h to the mode control port of
        // the current addressing (0x3D8 colour, 0x3B8 mono). Any other
        // value written to either takes it away.
        if (port == 0x3BF) {
            r.port_3bf = value;
            if (value != 0x03) {
                r.unlocked = false;
            }
            return true;
        }
        if (port == ((r.misc & 1) ? 0x3D8 : 0x3B8)) {
            r.unlocked = r.port_3bf == 0x03 && value == 0xA0;
            return true;
        }
        [[fallthrough]];
    case Chip::Port3cd:
        if (port == 0x3CD) {
            r.port_3cd = value;
            DecodeBank();
            return true;
        }
        break;
    case Chip::Chips1:
    case Chip::Chips2:
        if (port == 0x46E8) {
            r.port_46e8 = value;
            return true;
        }
        if (ChipsSetup() && port == 0x103) {
            r.port_103 = value;
            return true;
        }
        if (XrOpen() && port == XrPort()) {
            r.ext.index = value;
            return true;
        }
        if (XrOpen() && port == XrPort() + 1) {
            WriteExtension(SimRegs::Extension, r.ext.index, value);
            return true;
        }
        break;
    case Chip::Oak:
    case Chip::OakLater:
        if (port == 0x3DE) {
            r.ext.index = value;
            return true;
        }
        if (port == 0x3DF) {
            WriteExtension(SimRegs::Extension, r.ext.index, value);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void MiscWritten() {
    if (g.chip == Chip::Headland1 || g.chip == Chip::AheadA) {
        DecodeBank();
    }
}

void DecodeBank() {
    if (g.chip != Chip::Vga) {
        ShowWindow(Decode());
    }
}

void ResetBankRegisters() {
    Registers &r = g.regs;
    switch (g.chip) {
    case Chip::Tseng:
    case Chip::Port3cd:
        r.port_3cd = 0;
        break;
    case Chip::Cirrus:
        r.gc.data[0x09] = r.gc.data[0x0A] = 0;
        // Dual paging is on after power-on and after every mode set, as the
        // chip comes up: a driver that does not clear GR0B bit 0 finds the
        // second half of each bank elsewhere. Deliberate, so that tests
        // catch such a driver.
        r.gc.data[0x0B] = 0x01;
        break;
    case Chip::Paradise:
        r.gc.data[0x09] = r.gc.data[0x0A] = 0;
        // As with the Cirrus chip, the second half's own offset register is
        // on after power-on and every mode set, deliberately.
        r.gc.data[0x0B] = 0x08;
        break;
    case Chip::Headland1:
        r.seq.data[0xF9] = 0;
        r.seq.data[0xF6] &= 0xF0;
        r.misc &= uint8_t(~0x20);
        break;
    case Chip::Headland2:
        r.seq.data[0xE8] &= 0x0F;
        break;
    case Chip::AheadA:
        r.gc.data[0x0D] = 0;
        r.misc |= 0x20;
        break;
    case Chip::AheadB:
        r.gc.data[0x0D] = 0;
        break;
    case Chip::Chips1:
    case Chip::Chips2:
        r.ext.data[ChipsBankIndex()] = 0;
        break;
    case Chip::Oak:
        r.ext.data[0x11] = 0;
        break;
    case Chip::Vesa:
        r.vbe_window = {};
        break;
    default: // no bank register
        ShowWindow(LinearMap(0, 0));
        return;
    }
    DecodeBank();
}

} // namespace sim_internal
