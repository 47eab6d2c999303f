// rd08.cpp - Cirrus Logic, 640 x 480.
#include "chipset.h"

#include "hw.h"

namespace {

void ModeSet() {}

void BankSelect(uint16_t b) {
    hw_out16(0x3CE, uint16_t(0x09 | (b & 0xFF) << 8));
}

} // namespace

const CHIPSET_MODULE chipset_module = {480, 0x10, false, 5, true, ModeSet, nullptr, BankSelect};

CHIPSET_DEFINE_MODULE(480, "RD08 Cirrus Logic 640x480x256");
