// sim_vga.h - the VGA core of the simulated adapter: the standard register
// files and their ports, the attribute flip-flop, CRTC addressing and
// write protection, input status 1 with its retrace clock, and the DAC.
// Ports and registers outside the core go to the chip kind.
#pragma once

#include "sim_chip.h"

#include <cstdint>

namespace sim_internal {

// Completed DAC entries written through port 0x3C9, and completed waits for
// the leading edge of vertical retrace: a read of input status 1 that sees
// retrace on after one that saw it off.
struct VgaCounters {
    uint64_t dac_writes = 0;
    uint64_t retrace_waits = 0;
    bool last_status_saw_off = false; // false too before the first read
};

// The adapter's answer to a one-byte read of port at bus clock tick clock;
// ports nobody decodes float high.
uint8_t VgaRead(Card &c, VgaCounters &n, uint64_t clock, uint16_t port);
// A one-byte write; a bank register written moves the window.
void VgaWrite(Card &c, Window &w, VgaCounters &n, uint16_t port, uint8_t value);
// A register as it stands, ignoring the locks.
uint8_t VgaRegister(const Card &c, SimRegs file, uint8_t index);

} // namespace sim_internal
