// chip_vesa.cpp - the VESA BIOS adapter: no bank register a driver can
// reach, only the BIOS's windows A and B, in units of the configured
// granularity.
#include "sim_chip.h"

namespace sim_internal {

namespace {

// Window A alone serves both directions; with two windows A is the write
// window and B the read window.
SimWindowMap Decode(const Card &c) {
    const uint32_t unit = uint32_t(c.vesa.granularity_kb) * 1024;
    const uint32_t a = c.regs.vbe_window[0] * unit;
    const uint32_t b = c.vesa.two_windows ? c.regs.vbe_window[1] * unit : a;
    return LinearMap(a, b);
}

void ResetBanks(Registers &r) {
    r.vbe_window = {};
}

} // namespace

const ChipKind kVesaChip = {.decode = Decode, .reset_banks = ResetBanks, .vesa = VesaBios::Windows};

} // namespace sim_internal
