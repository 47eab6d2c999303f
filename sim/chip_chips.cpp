// chip_chips.cpp - the two Chips and Technologies kinds: set-up mode
// (port 0x46E8) shows the extension enable at port 0x103, which opens the
// XR registers two ports above the CRTC pair. XR00 holds the chip
// version, whose high nibble tells the kinds apart; the bank register is
// XR10 (4 KB units) on the first kind and XR0B (64 KB units) on the second.
#include "sim_chip.h"

namespace sim_internal {

namespace {

struct Variant {
    uint8_t version;
    uint8_t bank_index;
    uint32_t bank_unit;
};

constexpr Variant kFirst = {0x40, 0x10, 4 * 1024};
constexpr Variant kSecond = {0x50, 0x0B, 64 * 1024};

// The XR pair moves with the CRTC pair.
uint16_t XrPort(const Registers &r) {
    return (r.misc & 1) ? 0x3D6 : 0x3B6;
}
bool XrOpen(const Registers &r) {
    return (r.port_103 & 0x80) != 0;
}
bool Setup(const Registers &r) {
    return (r.port_46e8 & 0x10) != 0;
}

template <Variant V> uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool peek) {
    const Registers &r = c.regs;
    if (file == SimRegs::Extension && (XrOpen(r) || peek)) {
        if (index == 0x00) {
            return V.version;
        }
        if (index == V.bank_index || index == 0x3A) {
            return r.ext.data[index];
        }
    }
    return 0xFF;
}

template <Variant V> bool Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    if (file == SimRegs::Extension && XrOpen(r) && (index == V.bank_index || index == 0x3A)) {
        r.ext.data[index] = value;
        return index == V.bank_index;
    }
    return false;
}

template <Variant V> bool ReadPort(const Card &c, uint16_t port, uint8_t &value) {
    const Registers &r = c.regs;
    if (Setup(r) && port == 0x104) {
        value = 0xA5;
        return true;
    }
    if (Setup(r) && port == 0x103) {
        value = r.port_103;
        return true;
    }
    if (XrOpen(r) && port == XrPort(r)) {
        value = r.ext.index;
        return true;
    }
    if (XrOpen(r) && port == XrPort(r) + 1) {
        value = Read<V>(c, SimRegs::Extension, r.ext.index, false);
        return true;
    }
    return false;
}

template <Variant V> bool WritePort(Card &c, uint16_t port, uint8_t value) {
    Registers &r = c.regs;
    if (port == 0x46E8) {
        r.port_46e8 = value;
    } else if (Setup(r) && port == 0x103) {
        r.port_103 = value;
    } else if (XrOpen(r) && port == XrPort(r)) {
        r.ext.index = value;
    } else if (XrOpen(r) && port == XrPort(r) + 1) {
        return Write<V>(c, SimRegs::Extension, r.ext.index, value);
    }
    return false;
}

template <Variant V> SimWindowMap Decode(const Card &c) {
    const uint32_t base = c.regs.ext.data[V.bank_index] * V.bank_unit;
    return LinearMap(base, base);
}

template <Variant V> void ResetBanks(Registers &r) {
    r.ext.data[V.bank_index] = 0;
}

} // namespace

const ChipKind kChips1Chip = {.read = Read<kFirst>,
                              .write = Write<kFirst>,
                              .read_port = ReadPort<kFirst>,
                              .write_port = WritePort<kFirst>,
                              .decode = Decode<kFirst>,
                              .reset_banks = ResetBanks<kFirst>,
                              .bios_mode = 0x78};
const ChipKind kChips2Chip = {.read = Read<kSecond>,
                              .write = Write<kSecond>,
                              .read_port = ReadPort<kSecond>,
                              .write_port = WritePort<kSecond>,
                              .decode = Decode<kSecond>,
                              .reset_banks = ResetBanks<kSecond>,
                              .bios_mode = 0x78};

} // namespace sim_internal
