// chip_headland.cpp - the two Headland kinds with a Video Seven BIOS: SR06
// unlocks the Video Seven extension registers SR80-SRFF, which hold the
// bank bits.
#include "sim_chip.h"

namespace sim_internal {

namespace {

// SR06 reads 1 while the extensions are on; SR80-SRFF answer only then.
uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool peek) {
    const Registers &r = c.regs;
    const bool sr = file == SimRegs::Sequencer;
    if (sr && index == 0x06) {
        return r.unlocked ? 0x01 : 0x00;
    }
    if (sr && index >= 0x80 && (r.unlocked || peek)) {
        return r.seq.data[index];
    }
    return 0xFF;
}

// Stores a write; true when it reached an unlocked extension register.
bool Store(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    const bool sr = file == SimRegs::Sequencer;
    if (sr && index == 0x06) {
        r.unlocked = value == 0xEA;
    } else if (sr && index >= 0x80 && r.unlocked) {
        r.seq.data[index] = value;
        return true;
    }
    return false;
}

// The first kind: bank bit 0 in SRF9, bit 1 in Miscellaneous Output bit 5,
// bits 2-3 in SRF6: bits 0-1 for writing, bits 2-3 for reading.
bool Write1(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    return Store(c, file, index, value) && (index == 0xF9 || index == 0xF6);
}

SimWindowMap Decode1(const Card &c) {
    const Registers &r = c.regs;
    const uint8_t *sr = r.seq.data.data();
    const uint32_t low = (sr[0xF9] & 1u) | ((r.misc & 0x20) ? 2u : 0u);
    const uint32_t write = low | (sr[0xF6] & 3u) << 2;
    const uint32_t read = low | (sr[0xF6] >> 2 & 3u) << 2;
    return BankMap(write, read);
}

void ResetBanks1(Registers &r) {
    r.seq.data[0xF9] = 0;
    r.seq.data[0xF6] &= 0xF0;
    r.misc &= uint8_t(~0x20);
}

// The second kind: the bank in the high nibble of SRE8.
bool Write2(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    return Store(c, file, index, value) && index == 0xE8;
}

SimWindowMap Decode2(const Card &c) {
    const uint32_t bank = c.regs.seq.data[0xE8] >> 4;
    return BankMap(bank, bank);
}

void ResetBanks2(Registers &r) {
    r.seq.data[0xE8] &= 0x0F;
}

} // namespace

const ChipKind kHeadland1Chip = {.read = Read,
                                 .write = Write1,
                                 .decode = Decode1,
                                 .reset_banks = ResetBanks1,
                                 .misc_bank = true,
                                 .video7 = Video7Bios::Full};
const ChipKind kHeadland2Chip = {.read = Read,
                                 .write = Write2,
                                 .decode = Decode2,
                                 .reset_banks = ResetBanks2,
                                 .video7 = Video7Bios::Full};

} // namespace sim_internal
