// dos_keyboard.cpp - the BIOS keyboard calls of dos_keyboard.h.
#include "dos_keyboard.h"

#include "dpmi.h"

namespace {

constexpr uint16_t kZeroFlag = 0x40;
// More keys than the BIOS buffer holds (15): emptying it ends even while
// keys keep arriving.
constexpr int kMostKeys = 32;

DPMI_REGS Int16(uint32_t function, uint32_t cx) {
    DPMI_REGS regs = {};
    regs.eax = function << 8;
    regs.ecx = cx;
    dpmi_real_int(0x16, &regs);
    return regs;
}

} // namespace

extern "C" {

int32_t dos_key_waiting(void) {
    return (Int16(0x11, 0).flags & kZeroFlag) == 0 ? 1 : 0;
}

uint16_t dos_key_read(void) {
    return static_cast<uint16_t>(Int16(0x10, 0).eax);
}

void dos_key_flush(void) {
    for (int i = 0; i < kMostKeys && dos_key_waiting() != 0; i++) {
        dos_key_read();
    }
}

int32_t dos_key_push(uint16_t key) {
    return (Int16(0x05, key).eax & 0xFF) == 0 ? 0 : -1;
}

} // extern "C"
