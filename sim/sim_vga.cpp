// sim_vga.cpp - the VGA core: the standard register files and their
// ports, the attribute flip-flop, CRTC addressing and write protection,
// input status 1 with its retrace clock and the DAC. Chip extensions are
// reached through the chip kind's hooks (sim_chip.cpp).
#include "sim_vga.h"

namespace sim_internal {

namespace {

// The standard VGA registers; everything else in the files belongs to a
// chip's extensions or does not exist.
bool Standard(SimRegs file, uint8_t index) {
    switch (file) {
    case SimRegs::Sequencer:
        return index <= 0x04;
    case SimRegs::Graphics:
        return index <= 0x08;
    case SimRegs::Crtc:
        return index <= 0x18;
    case SimRegs::Attribute:
        return index <= 0x14;
    case SimRegs::Extension:
        return false;
    }
    return false;
}

// The cell of a standard register, const or not as the files are.
template <typename Files> auto &StandardCell(Files &r, SimRegs file, uint8_t index) {
    switch (file) {
    case SimRegs::Sequencer:
        return r.seq.data[index];
    case SimRegs::Graphics:
        return r.gc.data[index];
    case SimRegs::Crtc:
        return r.crtc.data[index];
    default:
        return r.attr[index & 0x1F];
    }
}

uint8_t ReadIndexed(Card &c, SimRegs file, uint8_t index) {
    return Standard(file, index) ? StandardCell(c.regs, file, index)
                                 : ReadExtension(c, file, index);
}

// CR00 to CR07 are write-protected while CR11 bit 7 is set, except for the
// line compare bit 8 in CR07 bit 4.
void WriteIndexed(Card &c, Window &w, SimRegs file, uint8_t index, uint8_t value) {
    if (!Standard(file, index)) {
        WriteExtension(c, w, file, index, value);
        return;
    }
    uint8_t &cell = StandardCell(c.regs, file, index);
    if (file == SimRegs::Crtc && index <= 7 && (c.regs.crtc.data[0x11] & 0x80)) {
        if (index == 7) {
            cell = uint8_t((cell & ~0x10) | (value & 0x10));
        }
        return;
    }
    cell = value;
}

bool ColourCrtc(const Registers &r) {
    return r.misc & 1;
}
uint16_t CrtcBase(const Registers &r) {
    return ColourCrtc(r) ? 0x3D4 : 0x3B4;
}
uint16_t Status1Port(const Registers &r) {
    return ColourCrtc(r) ? 0x3DA : 0x3BA;
}

uint8_t InputStatus1(Registers &r, VgaCounters &n, uint64_t clock) {
    const uint64_t in_frame = clock % kSimFrameTicks;
    const bool vretrace = in_frame < kSimRetraceTicks;
    const bool hblank = clock % kSimLineTicks >= kSimLineTicks - kSimHBlankTicks;
    // Reading input status 1 puts the attribute controller back to
    // expecting an address.
    r.attr_data_next = false;
    if (vretrace && n.last_status_saw_off) {
        n.retrace_waits++;
    }
    n.last_status_saw_off = !vretrace;
    return uint8_t((vretrace ? 0x08 : 0) | (vretrace || hblank ? 0x01 : 0));
}

uint8_t ReadDac(Registers &r) {
    const uint8_t v = r.dac[r.dac_read_index][r.dac_read_part];
    if (++r.dac_read_part == 3) {
        r.dac_read_part = 0;
        r.dac_read_index++;
    }
    return v;
}

void WriteDac(Registers &r, VgaCounters &n, uint8_t value) {
    r.dac[r.dac_write_index][r.dac_write_part] = value & 0x3F;
    if (++r.dac_write_part == 3) {
        r.dac_write_part = 0;
        r.dac_write_index++;
        n.dac_writes++;
    }
}

// The adapter's answer to a one-byte read; ports nobody decodes float high.
} // namespace

uint8_t VgaRead(Card &c, VgaCounters &n, uint64_t clock, uint16_t port) {
    Registers &r = c.regs;
    if (port == CrtcBase(r)) {
        return r.crtc.index;
    }
    if (port == CrtcBase(r) + 1) {
        return ReadIndexed(c, SimRegs::Crtc, r.crtc.index);
    }
    if (port == Status1Port(r)) {
        return InputStatus1(r, n, clock);
    }
    switch (port) {
    case 0x3C0:
        return r.attr_index;
    case 0x3C1:
        return ReadIndexed(c, SimRegs::Attribute, r.attr_index & 0x1F);
    case 0x3C2: // Input status 0.
        return 0x00;
    case 0x3C4:
        return r.seq.index;
    case 0x3C5:
        return ReadIndexed(c, SimRegs::Sequencer, r.seq.index);
    case 0x3C6:
        return r.pel_mask;
    case 0x3C7: // DAC state: 3 after a read index was set, 0 after a write index.
        return r.dac_reading ? 0x03 : 0x00;
    case 0x3C8:
        return r.dac_write_index;
    case 0x3C9:
        return ReadDac(r);
    case 0x3CC:
        return r.misc;
    case 0x3CE:
        return r.gc.index;
    case 0x3CF:
        return ReadIndexed(c, SimRegs::Graphics, r.gc.index);
    default:
        break;
    }
    uint8_t value = 0xFF;
    ReadChipPort(c, port, value);
    return value;
}

void VgaWrite(Card &c, Window &w, VgaCounters &n, uint16_t port, uint8_t value) {
    Registers &r = c.regs;
    if (port == CrtcBase(r)) {
        r.crtc.index = value;
        return;
    }
    if (port == CrtcBase(r) + 1) {
        WriteIndexed(c, w, SimRegs::Crtc, r.crtc.index, value);
        return;
    }
    switch (port) {
    case 0x3C0:
        if (r.attr_data_next) {
            WriteIndexed(c, w, SimRegs::Attribute, r.attr_index & 0x1F, value);
        } else {
            r.attr_index = value & 0x3F;
        }
        r.attr_data_next = !r.attr_data_next;
        break;
    case 0x3C2:
        r.misc = value;
        MiscWritten(c, w);
        break;
    case 0x3C4:
        r.seq.index = value;
        break;
    case 0x3C5:
        WriteIndexed(c, w, SimRegs::Sequencer, r.seq.index, value);
        break;
    case 0x3C6:
        r.pel_mask = value;
        break;
    case 0x3C7:
        r.dac_read_index = value;
        r.dac_read_part = 0;
        r.dac_reading = true;
        break;
    case 0x3C8:
        r.dac_write_index = value;
        r.dac_write_part = 0;
        r.dac_reading = false;
        break;
    case 0x3C9:
        WriteDac(r, n, value);
        break;
    case 0x3CE:
        r.gc.index = value;
        break;
    case 0x3CF:
        WriteIndexed(c, w, SimRegs::Graphics, r.gc.index, value);
        break;
    default:
        WriteChipPort(c, w, port, value);
        break;
    }
}

uint8_t VgaRegister(const Card &c, SimRegs file, uint8_t index) {
    if (file == SimRegs::Attribute) {
        index &= 0x1F;
    }
    return Standard(file, index) ? StandardCell(c.regs, file, index)
                                 : PeekExtension(c, file, index);
}

} // namespace sim_internal
