// chip_oak.cpp - Oak Technology: the Oak registers behind ports 0x3DE
// (index) and 0x3DF (data). The first chip holds its bank registers in
// register 11h (write bank in the low nibble, read bank in the high one);
// the later chips answer their version in bits 5-7 of the index and in
// register 0Dh.
#include "sim_chip.h"

namespace sim_internal {

namespace {

uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool) {
    return file == SimRegs::Extension && index == 0x11 ? c.regs.ext.data[index] : 0xFF;
}

bool Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    if (file == SimRegs::Extension && index == 0x11) {
        c.regs.ext.data[index] = value;
        return true;
    }
    return false;
}

// Register 0Dh is read-only.
uint8_t LaterRead(const Card &c, SimRegs file, uint8_t index, bool) {
    return file == SimRegs::Extension && index == 0x0D ? uint8_t(c.profile->id) : 0xFF;
}

uint8_t Index(const Registers &r) {
    return r.ext.index;
}
uint8_t LaterIndex(const Registers &r) {
    return uint8_t((r.ext.index & 0x1F) | 0x40);
}

template <uint8_t (*kIndex)(const Registers &),
          uint8_t (*kRead)(const Card &, SimRegs, uint8_t, bool)>
bool ReadPort(const Card &c, uint16_t port, uint8_t &value) {
    if (port == 0x3DE) {
        value = kIndex(c.regs);
        return true;
    }
    if (port == 0x3DF) {
        value = kRead(c, SimRegs::Extension, c.regs.ext.index, false);
        return true;
    }
    return false;
}

template <bool (*kWrite)(Card &, SimRegs, uint8_t, uint8_t)>
bool WritePort(Card &c, uint16_t port, uint8_t value) {
    if (port == 0x3DE) {
        c.regs.ext.index = value;
    } else if (port == 0x3DF) {
        return kWrite(c, SimRegs::Extension, c.regs.ext.index, value);
    }
    return false;
}

bool LaterWrite(Card &, SimRegs, uint8_t, uint8_t) {
    return false;
}

SimWindowMap Decode(const Card &c) {
    return NibbleBanks(c.regs.ext.data[0x11]);
}

void ResetBanks(Registers &r) {
    r.ext.data[0x11] = 0;
}

} // namespace

const ChipKind kOakChip = {.read = Read,
                           .write = Write,
                           .read_port = ReadPort<Index, Read>,
                           .write_port = WritePort<Write>,
                           .decode = Decode,
                           .reset_banks = ResetBanks,
                           .bios_mode = 0x61};
const ChipKind kOakLaterChip = {.read = LaterRead,
                                .read_port = ReadPort<LaterIndex, LaterRead>,
                                .write_port = WritePort<LaterWrite>};

} // namespace sim_internal
