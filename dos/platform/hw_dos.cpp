// hw_dos.cpp - the hardware access layer for ring-0 flat protected mode under
// the kit's DOS host. Linked statically into every DOS module and program,
// so that a module needs no imports: ports are reached with the port
// instructions, the interrupt flag is the processor's own, the first
// megabyte is addressed directly (every segment has base 0), and the video
// BIOS is called in real mode through the host's interrupt 31h.
#include "hw.h"

#include "dpmi.h"

#include <stddef.h>
#include <stdint.h>

namespace {

constexpr uint32_t kFirstMegabyte = 0x100000;
constexpr uintptr_t kWindowAddress = 0xA0000;
constexpr uint16_t kModeInfoBytes = 256;

// One byte of flat memory below 1 MB. Read with an instruction of its own so
// that address 0 (the interrupt vector table) is an ordinary address and not
// a null pointer to the compiler.
uint8_t FlatByte(uint32_t address) {
    uint8_t value;
    __asm__ volatile("movb (%1), %0" : "=q"(value) : "r"(address) : "memory");
    return value;
}

void CopyFromFlat(uint8_t *to, uint32_t from, size_t count) {
    for (size_t i = 0; i < count; i++) {
        to[i] = FlatByte(from + static_cast<uint32_t>(i));
    }
}

} // namespace

extern "C" {

uint8_t hw_in8(uint16_t port) {
    uint8_t value;
    __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void hw_out8(uint16_t port, uint8_t value) {
    __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// A 16-bit port instruction puts the low byte on port and the high byte on
// port + 1 in one bus cycle pair, which is the index/data access the
// drivers rely on.
uint16_t hw_in16(uint16_t port) {
    uint16_t value;
    __asm__ volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void hw_out16(uint16_t port, uint16_t value) {
    __asm__ volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

// Port 80h is the POST diagnostic port: a write to it takes one ISA bus
// cycle and changes nothing.
void hw_io_delay(void) {
    __asm__ volatile("outb %%al, $0x80" : : "a"(0));
}

bool hw_irq_off(void) {
    uint32_t flags;
    __asm__ volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    return (flags & 0x200) != 0;
}

void hw_irq_restore(bool state) {
    if (state) {
        __asm__ volatile("sti" : : : "memory");
    }
}

HW_INT10_RESULT hw_int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    DPMI_REGS regs = {};
    regs.eax = ax;
    regs.ebx = bx;
    regs.ecx = cx;
    regs.edx = dx;
    HW_INT10_RESULT result = {0xFFFF, 0xFFFF};
    if (dpmi_real_int(0x10, &regs)) {
        result.ax = static_cast<uint16_t>(regs.eax);
        result.bx = static_cast<uint16_t>(regs.ebx);
    }
    return result;
}

// The BIOS writes the mode record into a conventional block that is freed
// again before returning; a failed allocation or a refused call answers
// with a status that is not 004Fh and a buffer of zeros.
uint16_t hw_vbe_mode_info(uint16_t mode, uint8_t *buffer) {
    for (uint16_t i = 0; i < kModeInfoBytes; i++) {
        buffer[i] = 0;
    }
    uint16_t segment = 0;
    uint16_t selector = 0;
    if (!dpmi_dos_alloc(kModeInfoBytes / 16, &segment, &selector)) {
        return 0xFFFF;
    }
    const uint32_t block = static_cast<uint32_t>(segment) << 4;
    for (uint32_t i = 0; i < kModeInfoBytes; i++) {
        __asm__ volatile("movb $0, (%0)" : : "r"(block + i) : "memory");
    }
    DPMI_REGS regs = {};
    regs.eax = 0x4F01;
    regs.ecx = mode;
    regs.es = segment;
    regs.edi = 0;
    uint16_t status = 0xFFFF;
    if (dpmi_real_int(0x10, &regs)) {
        status = static_cast<uint16_t>(regs.eax);
        CopyFromFlat(buffer, block, kModeInfoBytes);
    }
    dpmi_dos_free(segment);
    return status;
}

uint8_t *hw_window(void) {
    return reinterpret_cast<uint8_t *>(kWindowAddress);
}

// Bytes at or above 1 MB read as FFh, as on an empty bus.
uint32_t hw_phys_read(uint32_t address, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size && i < 4; i++) {
        const uint32_t a = address + i;
        const uint8_t b = a < kFirstMegabyte && a >= address ? FlatByte(a) : 0xFF;
        value |= static_cast<uint32_t>(b) << (8 * i);
    }
    return value;
}

} // extern "C"
