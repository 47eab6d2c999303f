// sim_chip.cpp - calls the current chip kind's hooks, standing in for the
// parts a kind does not have: no extension registers (reads float high),
// no ports of its own, no bank register; and the bank decodes that several
// kinds share.
//
// A bank register is decoded after every write to it (and after writes to
// the Miscellaneous Output register on chips that keep a bank bit there);
// the window moves only when the decoded mapping differs from the one it
// shows, so SimSetBank holds until the chip's bank register is next written.
#include "sim_chip.h"

namespace sim_internal {

namespace {

const ChipKind &Kind(const Card &c) {
    return *c.profile->kind;
}

} // namespace

uint8_t ReadExtension(const Card &c, SimRegs file, uint8_t index) {
    return Kind(c).read ? Kind(c).read(c, file, index, false) : 0xFF;
}

uint8_t PeekExtension(const Card &c, SimRegs file, uint8_t index) {
    return Kind(c).read ? Kind(c).read(c, file, index, true) : 0xFF;
}

void WriteExtension(Card &c, Window &w, SimRegs file, uint8_t index, uint8_t value) {
    if (Kind(c).write && Kind(c).write(c, file, index, value)) {
        DecodeBank(c, w);
    }
}

bool ReadChipPort(const Card &c, uint16_t port, uint8_t &value) {
    return Kind(c).read_port && Kind(c).read_port(c, port, value);
}

void WriteChipPort(Card &c, Window &w, uint16_t port, uint8_t value) {
    if (Kind(c).write_port && Kind(c).write_port(c, port, value)) {
        DecodeBank(c, w);
    }
}

void MiscWritten(const Card &c, Window &w) {
    if (Kind(c).misc_bank) {
        DecodeBank(c, w);
    }
}

void DecodeBank(const Card &c, Window &w) {
    if (Kind(c).decode) {
        ShowWindow(w, Kind(c).decode(c));
    }
}

void ResetBankRegisters(Card &c, Window &w) {
    if (Kind(c).reset_banks == nullptr) {
        ShowWindow(w, LinearMap(0, 0));
        return;
    }
    Kind(c).reset_banks(c.regs);
    DecodeBank(c, w);
}

SimWindowMap NibbleBanks(uint8_t value) {
    return BankMap(value & 0x0Fu, value >> 4);
}

SimWindowMap OffsetRegisters(const Registers &r, uint32_t unit, bool dual) {
    const uint32_t base = r.gc.data[0x09] * unit;
    SimWindowMap m = LinearMap(base, base);
    if (dual) {
        m.write_base[1] = m.read_base[1] = r.gc.data[0x0A] * unit;
    }
    return m;
}

} // namespace sim_internal
