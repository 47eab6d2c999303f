// rttest.cpp - RTTEST.EXE, the check of the DOS runtime on a real (or
// emulated) PC: the heap behind malloc and the host's extended memory.
//
// Prints one line per check and returns the number of failed checks as the
// errorlevel.
#include "dos_file.h"
#include "dos_heap.h"
#include "dpmi.h"
#include "text_line.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The end of the program's bss, placed by program.ld.
extern "C" uint8_t __qpm_bss_end[];

namespace {

struct Report {
    int32_t failures;
    TEXT_LINE line;
};

Report g_report = {0, {}};

void Add(const char *text) {
    LineAdd(g_report.line, text);
}

void AddHex(uint32_t value) {
    LineAddHex(g_report.line, value, 8);
}

void EndLine() {
    const uint32_t length = LineEnd(g_report.line);
    dos_console_write(g_report.line.text, length);
}

void Result(bool ok, const char *name) {
    if (!ok) {
        g_report.failures++;
    }
    Add(ok ? "ok   " : "FAIL ");
    Add(name);
}

// The compiler knows malloc and free: a block that is only compared and
// given back may be folded away with the call. Passing it through here
// makes every call happen.
void *Kept(void *block) {
    __asm__ volatile("" : "+r"(block) : : "memory");
    return block;
}

// The end of extended memory as the BIOS reports it (no XMS driver runs in
// the test machine, so the host took it from the same call).
uint32_t ExtendedEnd() {
    DPMI_REGS regs = {};
    regs.eax = 0x8800;
    if (!dpmi_real_int(0x15, &regs) || (regs.flags & 1) != 0) {
        return 0;
    }
    return 0x100000 + ((regs.eax & 0xFFFF) << 10);
}

// The heap lies above the program's bss and stack and ends where extended
// memory ends; the host has nothing left after the runtime took it all.
void CheckHeapPlace() {
    void *begin = nullptr;
    const uint32_t bytes = dos_heap_range(&begin);
    const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(begin));
    const auto stack_top =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__qpm_bss_end)) + 0x10000;
    const uint32_t local = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&begin));
    const uint32_t end = ExtendedEnd();
    uint32_t info[12];
    uint32_t eax = 0x0500;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "=@ccc"(failed) : "D"(info) : "memory");
    bool unknown_filled = true;
    for (int i = 1; i < 12; i++) {
        unknown_filled = unknown_filled && info[i] == 0xFFFFFFFFu;
    }
    uint32_t address = 0;
    uint32_t handle = 0;
    eax = 0x0501;
    uint32_t ebx = 0;
    uint32_t ecx = 16;
    __asm__ volatile("int $0x31"
                     : "+a"(eax), "+b"(ebx), "+c"(ecx), "=@ccc"(failed)
                     :
                     : "esi", "edi", "memory");
    const bool refused = failed && (eax & 0xFFFF) == 0x8013;
    (void)address;
    (void)handle;
    const bool ok = bytes > 0x100000 && start >= stack_top && local < start && start % 16 == 0 &&
                    start + bytes <= end && end - (start + bytes) < 16 && info[0] == 0 &&
                    unknown_filled && refused;
    Result(ok, "heap: above the stack up to the end of extended memory, host has none left");
    Add(": ");
    AddHex(start);
    Add(" + ");
    AddHex(bytes);
    Add(", end ");
    AddHex(end);
    EndLine();
}

// Takes the whole heap in 64 KB blocks (each filled), gives them back and
// takes it again; the blocks never overlap and never pass the heap's end.
void CheckHeapExhaustion() {
    constexpr uint32_t kBlock = 0x10000;
    static void *blocks[1024];
    void *begin = nullptr;
    const uint32_t bytes = dos_heap_range(&begin);
    const auto start = reinterpret_cast<uintptr_t>(begin);
    bool ok = true;
    uint32_t rounds[2] = {0, 0};
    for (uint32_t round = 0; round < 2; round++) {
        uint32_t count = 0;
        while (count < 1024) {
            auto *block = static_cast<uint8_t *>(Kept(malloc(kBlock)));
            if (block == nullptr) {
                break;
            }
            const auto at = reinterpret_cast<uintptr_t>(block);
            ok = ok && at >= start && at + kBlock <= start + bytes && at % 16 == 0;
            memset(block, uint8_t(count), kBlock);
            blocks[count++] = block;
        }
        for (uint32_t i = 0; i < count; i++) {
            const auto *block = static_cast<const uint8_t *>(blocks[i]);
            ok = ok && block[0] == uint8_t(i) && block[kBlock - 1] == uint8_t(i);
            free(blocks[i]);
        }
        rounds[round] = count;
    }
    HEAP_STATS stats;
    dos_heap_stats(&stats);
    void *all = Kept(malloc(stats.largest_free));
    void *more = Kept(malloc(1));
    const bool zero = Kept(malloc(0)) == nullptr;
    const bool overflow = Kept(calloc(0x10000, 0x10001)) == nullptr;
    free(all);
    free(more);
    ok = ok && rounds[0] == rounds[1] && rounds[0] == bytes / (kBlock + 16) &&
         stats.blocks_in_use == 0 && stats.largest_free == bytes - 16 && all != nullptr &&
         more == nullptr && zero && overflow;
    Result(ok, "heap: taken in 64 KB blocks until none is left, given back, taken again");
    Add(": ");
    AddHex(rounds[0]);
    Add(" ");
    AddHex(rounds[1]);
    EndLine();
}

} // namespace

extern "C" int32_t dos_main(const char *) {
    CheckHeapPlace();
    CheckHeapExhaustion();
    Add("RTTEST: ");
    LineAddNumber(g_report.line, g_report.failures);
    Add(" failed");
    EndLine();
    return g_report.failures;
}
