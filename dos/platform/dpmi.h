// dpmi.h - the services of the DOS host's interrupt 31h that the
// protected-mode code uses: run a real-mode interrupt, allocate or free a
// block of conventional memory (below 1 MB, reachable from real mode), and
// learn of and take blocks of extended memory (the C runtime's heap).
//
// The host is a flat ring-0 host: every selector has base 0 and a 4 GB
// limit, so a conventional block of segment S is at the flat address S * 16
// and the selector returned with it is the flat data selector. The host
// keeps every register that a function returns no value in. The calls are
// inline so that every module and program that includes this header gets
// them without importing anything.
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_DPMI_H
#define QUADREL_DOS_DPMI_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Real-mode registers for interrupt 31h function 0300h, 32h bytes. The host
// loads them before the interrupt and stores them back after it. SS:SP of
// zero runs the interrupt on the host's own real-mode stack; CS:IP is not
// used by this function.
typedef struct DPMI_REGS {
    uint32_t edi;      // 00h
    uint32_t esi;      // 04h
    uint32_t ebp;      // 08h
    uint32_t reserved; // 0Ch
    uint32_t ebx;      // 10h
    uint32_t edx;      // 14h
    uint32_t ecx;      // 18h
    uint32_t eax;      // 1Ch
    uint16_t flags;    // 20h, carry in bit 0
    uint16_t es;       // 22h
    uint16_t ds;       // 24h
    uint16_t fs;       // 26h
    uint16_t gs;       // 28h
    uint16_t ip;       // 2Ah
    uint16_t cs;       // 2Ch
    uint16_t sp;       // 2Eh
    uint16_t ss;       // 30h
} DPMI_REGS;

// The host reads and writes 32h bytes; the record's size is rounded up to
// 34h by its alignment.
#ifdef __cplusplus
static_assert(__builtin_offsetof(DPMI_REGS, ss) == 0x30, "SS is the last field, at 30h");
#else
_Static_assert(__builtin_offsetof(DPMI_REGS, ss) == 0x30, "SS is the last field, at 30h");
#endif

// Runs real-mode interrupt number interrupt with the registers in regs and
// leaves the registers the interrupt returned in regs. Returns false when
// the host refused the call (not the interrupt's own carry flag, which is
// bit 0 of regs->flags).
static inline bool dpmi_real_int(uint8_t interrupt, DPMI_REGS *regs) {
    uint32_t eax = 0x0300;
    bool failed;
    __asm__ volatile("int $0x31"
                     : "+a"(eax), "=@ccc"(failed)
                     : "b"((uint32_t)interrupt), "c"(0u), "D"(regs)
                     : "memory");
    return !failed;
}

// Allocates paragraphs * 16 bytes of conventional memory. On success stores
// the block's real-mode segment and its selector and returns true.
static inline bool dpmi_dos_alloc(uint16_t paragraphs, uint16_t *segment, uint16_t *selector) {
    uint32_t eax = 0x0100;
    uint32_t ebx = paragraphs;
    uint32_t edx;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "=d"(edx), "=@ccc"(failed) : : "memory");
    if (failed) {
        return false;
    }
    *segment = (uint16_t)eax;
    *selector = (uint16_t)edx;
    return true;
}

// Frees the conventional block whose segment is given (in this flat host the
// segment names the block; the selector of every block is the same).
static inline bool dpmi_dos_free(uint16_t segment) {
    uint32_t eax = 0x0101;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "=@ccc"(failed) : "d"((uint32_t)segment) : "memory");
    return !failed;
}

// The largest block of extended memory that dpmi_extended_alloc can give
// now, in bytes (function 0500h; 0 when the call failed).
static inline uint32_t dpmi_extended_largest(void) {
    uint32_t info[12];
    uint32_t eax = 0x0500;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "=@ccc"(failed) : "D"(info) : "memory");
    return failed ? 0 : info[0];
}

// Takes bytes of extended memory (function 0501h); stores its flat address
// and handle and returns true, or returns false when not that much is left.
static inline bool dpmi_extended_alloc(uint32_t bytes, uint32_t *address, uint32_t *handle) {
    uint32_t eax = 0x0501;
    uint32_t ebx = bytes >> 16;
    uint32_t ecx = bytes & 0xFFFF;
    uint32_t esi = 0;
    uint32_t edi = 0;
    bool failed;
    __asm__ volatile("int $0x31"
                     : "+a"(eax), "+b"(ebx), "+c"(ecx), "+S"(esi), "+D"(edi), "=@ccc"(failed)
                     :
                     : "memory");
    if (failed) {
        return false;
    }
    *address = ((ebx & 0xFFFF) << 16) | (ecx & 0xFFFF);
    *handle = ((esi & 0xFFFF) << 16) | (edi & 0xFFFF);
    return true;
}

// The flat address of a conventional segment.
static inline void *dpmi_segment_pointer(uint16_t segment) {
    return (void *)((uintptr_t)segment << 4);
}

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_DPMI_H
