// chip_cirrus.cpp - the Cirrus Logic chip: SR06 unlocks the extensions,
// GR09 and GR0A are the offset registers of the two halves, GR0B chooses
// their unit and dual paging.
#include "sim_chip.h"

namespace sim_internal {

namespace {

uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool) {
    const Registers &r = c.regs;
    if (file == SimRegs::Sequencer && index == 0x06) {
        return r.unlocked ? 0x12 : 0x0F;
    }
    if (file == SimRegs::Graphics && index >= 0x09 && index <= 0x0B) {
        return r.gc.data[index];
    }
    if (file == SimRegs::Crtc && index == 0x27) {
        return 0x90; // chip id
    }
    return 0xFF;
}

bool Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    if (file == SimRegs::Sequencer && index == 0x06) {
        r.unlocked = value == 0x12;
    } else if (file == SimRegs::Graphics && index >= 0x09 && index <= 0x0B) {
        r.gc.data[index] = value;
        return true;
    }
    return false;
}

// GR0B bit 5 selects 16 KB units; bit 0 (dual paging) gives the second
// half its own offset register, GR0A.
SimWindowMap Decode(const Card &c) {
    const uint8_t gr0b = c.regs.gc.data[0x0B];
    return OffsetRegisters(c.regs, (gr0b & 0x20) ? 16 * 1024 : 4 * 1024, (gr0b & 0x01) != 0);
}

void ResetBanks(Registers &r) {
    r.gc.data[0x09] = r.gc.data[0x0A] = 0;
    // Dual paging and 16 KB units are on after power-on and after every
    // mode set: the chip comes up with dual paging, and a BIOS may choose
    // 16 KB units for its extended modes (QEMU's Cirrus BIOS does in mode
    // 5Fh). A driver that does not clear GR0B bit 0 finds the second half
    // of each bank elsewhere, and one that counts in 4 KB units without
    // clearing bit 5 finds every bank but the first four times as far.
    // Deliberate, so that tests catch such a driver.
    r.gc.data[0x0B] = 0x21;
}

} // namespace

const ChipKind kCirrusChip = {
    .read = Read, .write = Write, .decode = Decode, .reset_banks = ResetBanks, .bios_mode = 0x5F};

} // namespace sim_internal
