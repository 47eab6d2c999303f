// rd14.cpp - Tseng Labs ET4000, 640 x 400.
#include "chipset.h"

#include "hw.h"

namespace {

void ModeSet() {}

void BankSelect(uint16_t b) {
    hw_out8(0x3CD, uint8_t(b));
}

} // namespace

const CHIPSET_MODULE chipset_module = {400, 0x11, false, 4, false, ModeSet, nullptr, BankSelect};

CHIPSET_DEFINE_MODULE(400, "RD14 Tseng Labs ET4000 640x400x256");
