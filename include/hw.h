// hw.h - the hardware access layer. Driver and probe code reach the adapter,
// the first megabyte of physical memory, the interrupt flag and the video
// BIOS only through these functions, so that the same driver code runs on a
// DOS extender, in an emulator or against the simulated adapter.
//
// The header compiles as C (C11 and later) and as C++; the functions have C
// linkage, so a module written in either language finds them.
#ifndef QUADREL_HW_H
#define QUADREL_HW_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One byte from or to an I/O port.
uint8_t hw_in8(uint16_t port);
void hw_out8(uint16_t port, uint8_t value);

// One 16-bit bus access: port gets the low byte and port + 1 the high byte,
// in that order, with no other access (and no interrupt) in between. On an
// index/data register pair this reads or writes index and data together.
uint16_t hw_in16(uint16_t port);
void hw_out16(uint16_t port, uint16_t value);

// A short bus delay between two accesses to the same device.
void hw_io_delay(void);

// Disables interrupts; returns true when they were enabled before.
bool hw_irq_off(void);
// Re-enables interrupts when state is true; leaves them disabled otherwise.
void hw_irq_restore(bool state);

// AX and BX as the video BIOS left them after an interrupt 10h.
typedef struct HW_INT10_RESULT {
    uint16_t ax;
    uint16_t bx;
} HW_INT10_RESULT;

// Video BIOS interrupt 10h with these registers.
HW_INT10_RESULT hw_int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);

// Real-mode interrupt 10h, AX = 4F01h, CX = mode, ES:DI at a 256-byte block
// of conventional memory; the block is copied to buffer (256 bytes) and the
// returned AX is the function's status (004Fh on success).
uint16_t hw_vbe_mode_info(uint16_t mode, uint8_t *buffer);

// The 64 KB video window at physical 0xA0000, for 8-, 16- and 32-bit reads
// and writes. The address does not change while the program runs.
uint8_t *hw_window(void);

// 1, 2 or 4 bytes of physical memory below 1 MB, little-endian: the video
// BIOS ROM from 0xC0000 and the BIOS data area (the CRTC base port at 0x463).
uint32_t hw_phys_read(uint32_t address, uint32_t size);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_HW_H
