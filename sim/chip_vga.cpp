// chip_vga.cpp - the plain VGA and the chips that only answer the chipset
// signature tests: a plain VGA with no bank register and no modes of their
// own, plus what identifies them (read-back values, version registers).
#include "sim_chip.h"

namespace sim_internal {

namespace {

// S3: CR38 is the lock and reads back as written; CR30 (the chip ID)
// answers only while CR38 holds the unlock value, and is read-only.
uint8_t S3Read(const Card &c, SimRegs file, uint8_t index, bool peek) {
    const Registers &r = c.regs;
    if (file == SimRegs::Crtc && index == 0x38) {
        return r.crtc.data[index];
    }
    if (file == SimRegs::Crtc && index == 0x30 && (r.crtc.data[0x38] == 0x48 || peek)) {
        return uint8_t(c.profile->id);
    }
    return 0xFF;
}

bool S3Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    if (file == SimRegs::Crtc && index == 0x38) {
        c.regs.crtc.data[index] = value;
    }
    return false;
}

// Trident: SR0B holds the version and is read-only; SR0E takes bit 1
// inverted.
uint8_t TridentRead(const Card &c, SimRegs file, uint8_t index, bool) {
    if (file == SimRegs::Sequencer && index == 0x0B) {
        return uint8_t(c.profile->id);
    }
    if (file == SimRegs::Sequencer && index == 0x0E) {
        return c.regs.seq.data[index];
    }
    return 0xFF;
}

bool TridentWrite(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    if (file == SimRegs::Sequencer && index == 0x0E) {
        c.regs.seq.data[index] = uint8_t(value ^ 0x02);
    }
    return false;
}

void TridentPowerOn(Registers &r) {
    r.seq.data[0x0E] = 0x02; // as 00h written
}

// SR07 with bits 5-7 that always read 001.
uint8_t Sr07Read(const Card &c, SimRegs file, uint8_t index, bool) {
    return file == SimRegs::Sequencer && index == 0x07 ? c.regs.seq.data[index] : 0xFF;
}

bool Sr07Write(Card &c, SimRegs file, uint8_t index, uint8_t value) {
    if (file == SimRegs::Sequencer && index == 0x07) {
        c.regs.seq.data[index] = uint8_t(0x20 | (value & 0x1F));
    }
    return false;
}

void Sr07PowerOn(Registers &r) {
    r.seq.data[0x07] = 0x20;
}

} // namespace

const ChipKind kVgaChip = {};
// ATI is told by its ROM text alone.
const ChipKind kAtiChip = {};
// A Video Seven BIOS that identifies itself, with no mode of its own.
const ChipKind kVideo7Chip = {.video7 = Video7Bios::Identifies};
const ChipKind kS3Chip = {.read = S3Read, .write = S3Write};
const ChipKind kTridentChip = {
    .read = TridentRead, .write = TridentWrite, .power_on = TridentPowerOn};
const ChipKind kSr07Chip = {.read = Sr07Read, .write = Sr07Write, .power_on = Sr07PowerOn};

} // namespace sim_internal
