// chip_paradise.cpp - the Western Digital / Paradise kinds. They share the
// GR0F and SR06 locks and SR12. Only the full chip has the bank registers
// (GR09 to GR0E) and CR2B; SR10 is missing on two of the others; one has
// SR12 bit 6 stuck at 0.
#include "sim_chip.h"

namespace sim_internal {

namespace {

struct Variant {
    bool full;
    bool sr10;
    uint8_t sr12_stuck; // SR12 bits that always read 0
};

constexpr Variant kFull = {true, true, 0x00};
constexpr Variant kSr12 = {false, false, 0x40};
constexpr Variant kSr10 = {false, true, 0x00};
constexpr Variant kNone = {false, false, 0x00};

// GR09 to GR0E answer only while the GR0F lock field holds 5.
bool Open(const Registers &r) {
    return (r.gc.data[0x0F] & 0x07) == 0x05;
}

template <Variant V> uint8_t Read(const Card &c, SimRegs file, uint8_t index, bool peek) {
    const Registers &r = c.regs;
    const bool sr = file == SimRegs::Sequencer, gr = file == SimRegs::Graphics,
               cr = file == SimRegs::Crtc;
    if (gr && index == 0x0F) {
        return r.gc.data[index];
    }
    if (V.full && gr && index >= 0x09 && index <= 0x0E && (Open(r) || peek)) {
        return r.gc.data[index];
    }
    if (sr && index == 0x06) {
        return r.unlocked ? 0x48 : 0x00;
    }
    if (r.unlocked || peek) {
        if (sr && (index == 0x12 || (index == 0x10 && V.sr10))) {
            return r.seq.data[index];
        }
        if (V.full && cr && index == 0x2B) {
            return r.crtc.data[index];
        }
    }
    return 0xFF;
}

template <Variant V> bool Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    Registers &r = c.regs;
    const bool sr = file == SimRegs::Sequencer, gr = file == SimRegs::Graphics,
               cr = file == SimRegs::Crtc;
    if (gr && index == 0x0F) {
        r.gc.data[index] = value & 0x07;
    } else if (V.full && gr && index >= 0x09 && index <= 0x0E && Open(r)) {
        r.gc.data[index] = value;
        return index <= 0x0B;
    } else if (sr && index == 0x06) {
        r.unlocked = value == 0x48;
    } else if (r.unlocked && sr && index == 0x12) {
        r.seq.data[index] = uint8_t(value & ~V.sr12_stuck);
    } else if (r.unlocked && sr && index == 0x10 && V.sr10) {
        r.seq.data[index] = value;
    } else if (V.full && r.unlocked && cr && index == 0x2B) {
        r.crtc.data[index] = value;
    }
    return false;
}

// GR0B bit 3 gives the second half its own offset register, GR0A.
SimWindowMap Decode(const Card &c) {
    return OffsetRegisters(c.regs, 4 * 1024, (c.regs.gc.data[0x0B] & 0x08) != 0);
}

void ResetBanks(Registers &r) {
    r.gc.data[0x09] = r.gc.data[0x0A] = 0;
    // As with the Cirrus chip, the second half's own offset register is on
    // after power-on and every mode set, deliberately.
    r.gc.data[0x0B] = 0x08;
}

} // namespace

const ChipKind kParadiseChip = {.read = Read<kFull>,
                                .write = Write<kFull>,
                                .decode = Decode,
                                .reset_banks = ResetBanks,
                                .bios_mode = 0x5E};
const ChipKind kParadiseSr12Chip = {.read = Read<kSr12>, .write = Write<kSr12>};
const ChipKind kParadiseSr10Chip = {.read = Read<kSr10>, .write = Write<kSr10>};
const ChipKind kParadiseNoneChip = {.read = Read<kNone>, .write = Write<kNone>};

} // namespace sim_internal
