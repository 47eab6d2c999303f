// chip_ahead.cpp - the two Ahead kinds: GR0F holds the version and the
// enable bit for GR0C and GR0D; GR0D holds the bank bits.
#include "sim_chip.h"

namespace sim_internal {

namespace {

// The low nibble of GR0F is the chip version; it reads back with the high
// nibble as written, so writing 20h reads 20h or 21h.
template <uint8_t kVersion> bool Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    const bool gr = file == SimRegs::Graphics;
    if (gr && index == 0x0F) {
        r.gc.data[index] = uint8_t((value & 0xF0) | kVersion);
    } else if (gr && (index == 0x0C || index == 0x0D) && (r.gc.data[0x0F] & 0x20)) {
        r.gc.data[index] = value;
        return index == 0x0D;
    }
    return false;
}

template <uint8_t kVersion> void PowerOn(Registers &r) {
    r.gc.data[0x0F] = kVersion;
}

uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool) {
    const bool gr = file == SimRegs::Graphics;
    if (gr && (index == 0x0C || index == 0x0D || index == 0x0F)) {
        return c.regs.gc.data[index];
    }
    return 0xFF;
}

// The first kind: GR0D bits 0-2 are bank bits 1-3; bank bit 0 is
// Miscellaneous Output bit 5, inverted.
SimWindowMap DecodeA(const Card &c) {
    const Registers &r = c.regs;
    const uint32_t bank = (r.gc.data[0x0D] & 7u) << 1 | ((r.misc & 0x20) ? 0u : 1u);
    return BankMap(bank, bank);
}

void ResetBanksA(Registers &r) {
    r.gc.data[0x0D] = 0;
    r.misc |= 0x20;
}

// The second kind: the bank in GR0D bits 0-3.
SimWindowMap DecodeB(const Card &c) {
    const uint32_t bank = c.regs.gc.data[0x0D] & 0x0Fu;
    return BankMap(bank, bank);
}

void ResetBanksB(Registers &r) {
    r.gc.data[0x0D] = 0;
}

} // namespace

const ChipKind kAheadAChip = {.read = Read,
                              .write = Write<0x00>,
                              .decode = DecodeA,
                              .reset_banks = ResetBanksA,
                              .power_on = PowerOn<0x00>,
                              .misc_bank = true,
                              .bios_mode = 0x60};
const ChipKind kAheadBChip = {.read = Read,
                              .write = Write<0x01>,
                              .decode = DecodeB,
                              .reset_banks = ResetBanksB,
                              .power_on = PowerOn<0x01>,
                              .bios_mode = 0x60};

} // namespace sim_internal
