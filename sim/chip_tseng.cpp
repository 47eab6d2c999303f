// chip_tseng.cpp - the segment register at port 0x3CD (write bank in the
// low nibble, read bank in the high one): the Tseng Labs ET4000 with its
// key and AR16, and the port3cd adapter, which has SR11 and a VESA BIOS
// that sets its one window through the segment register.
#include "sim_chip.h"

namespace sim_internal {

namespace {

bool ReadSegment(const Card &c, uint16_t port, uint8_t &value) {
    if (port == 0x3CD) {
        value = c.regs.port_3cd;
        return true;
    }
    return false;
}

bool WriteSegment(Card &c, uint16_t port, uint8_t value) {
    if (port == 0x3CD) {
        c.regs.port_3cd = value;
        return true;
    }
    return false;
}

SimWindowMap Decode(const Card &c) {
    return NibbleBanks(c.regs.port_3cd);
}

void ResetBanks(Registers &r) {
    r.port_3cd = 0;
}

// Tseng: AR16, whose bit 4 changes only while the key is set.
uint8_t TsengRead(const Card &c, SimRegs file, uint8_t index, bool) {
    return file == SimRegs::Attribute && index == 0x16 ? c.regs.attr[index] : 0xFF;
}

bool TsengWrite(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    if (file == SimRegs::Attribute && index == 0x16) {
        const uint8_t fixed = r.unlocked ? 0x00 : 0x10;
        r.attr[index] = uint8_t((value & ~fixed) | (r.attr[index] & fixed));
    }
    return false;
}

// The key: 03h to port 0x3BF, then A0h to the mode control port of the
// current addressing (0x3D8 colour, 0x3B8 mono). Any other value written
// to either takes it away.
bool TsengWritePort(Card &c, uint16_t port, uint8_t value) {
    Registers &r = c.regs;
    if (port == 0x3BF) {
        r.port_3bf = value;
        if (value != 0x03) {
            r.unlocked = false;
        }
        return false;
    }
    if (port == ((r.misc & 1) ? 0x3D8 : 0x3B8)) {
        r.unlocked = r.port_3bf == 0x03 && value == 0xA0;
        return false;
    }
    return WriteSegment(c, port, value);
}

// port3cd: SR11, which reads back as written.
uint8_t Port3cdRead(const Card &c, SimRegs file, uint8_t index, bool) {
    return file == SimRegs::Sequencer && index == 0x11 ? c.regs.seq.data[index] : 0xFF;
}

bool Port3cdWrite(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    if (file == SimRegs::Sequencer && index == 0x11) {
        c.regs.seq.data[index] = value;
    }
    return false;
}

} // namespace

const ChipKind kTsengChip = {.read = TsengRead,
                             .write = TsengWrite,
                             .read_port = ReadSegment,
                             .write_port = TsengWritePort,
                             .decode = Decode,
                             .reset_banks = ResetBanks};
const ChipKind kPort3cdChip = {.read = Port3cdRead,
                               .write = Port3cdWrite,
                               .read_port = ReadSegment,
                               .write_port = WriteSegment,
                               .decode = Decode,
                               .reset_banks = ResetBanks,
                               .vesa = VesaBios::Segment};

} // namespace sim_internal
