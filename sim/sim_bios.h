// sim_bios.h - the simulated video BIOS: standard mode sets, the Video
// Seven extension functions and the VESA BIOS Extensions, as the chip kind
// offers them.
#pragma once

#include "hw.h"
#include "sim.h"
#include "sim_chip.h"

#include <cstdint>
#include <vector>

namespace sim_internal {

struct Bios {
    uint16_t mode = 3; // the mode last set
    bool mono = false; // mode sets choose monochrome addressing
    std::vector<SimInt10Call> calls;
};

// Interrupt 10h. A mode set programs the registers of c (and the BIOS data
// area in phys) directly, as the BIOS's own code would, and moves the
// window to bank 0.
HW_INT10_RESULT Int10(Bios &b, Card &c, Window &w, std::vector<uint8_t> &phys, uint16_t ax,
                      uint16_t bx, uint16_t dx);
// Function 4F01h into buffer (256 bytes); its status.
uint16_t ModeInfo(const Card &c, uint16_t mode, uint8_t *buffer);

} // namespace sim_internal
