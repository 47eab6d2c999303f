// rttest.cpp - RTTEST.EXE, the check of the DOS runtime on a real (or
// emulated) PC: the heap behind malloc and the host's extended memory, the
// streams and whole-file calls, the keyboard, the clock and printf.
//
//   RTTEST          runs every check; prints one line per check and returns
//                   the number of failed checks as the errorlevel
//   RTTEST EXIT     writes "before exit" into RTEXIT.TXT through a stream
//                   that is never flushed or closed, then calls exit(7) from
//                   a nested call: the runtime must close the stream and end
//                   with errorlevel 7
#include "dos_clock.h"
#include "dos_file.h"
#include "dos_heap.h"
#include "dos_keyboard.h"
#include "dpmi.h"
#include "format_cases.h"
#include "hw.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The end of the program's bss, placed by program.ld.
extern "C" uint8_t __qpm_bss_end[];

namespace {

int32_t g_failures = 0;

// A constructor that the runtime must run before dos_main.
struct Constructed {
    uint32_t mark;
    Constructed() : mark(dos_clock_ticks() | 0x80000000u) {}
};
Constructed g_constructed;

// "ok   name" or "FAIL name", then the details.
__attribute__((format(printf, 3, 4))) void Result(bool ok, const char *name, const char *details,
                                                  ...) {
    if (!ok) {
        g_failures++;
    }
    printf("%s %s", ok ? "ok  " : "FAIL", name);
    if (details[0] != 0) {
        va_list arguments;
        va_start(arguments, details);
        printf(": ");
        vprintf(details, arguments);
        va_end(arguments);
    }
    printf("\n");
}

// The compiler knows malloc and free: a block that is only compared and
// given back may be folded away with the call. Passing it through here
// makes every call happen.
void *Kept(void *block) {
    __asm__ volatile("" : "+r"(block) : : "memory");
    return block;
}

uint32_t Address(const void *pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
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
// memory ends; the host has nothing left after the runtime took it all, and
// says so in the DPMI way.
void CheckHeapPlace() {
    void *begin = nullptr;
    const uint32_t bytes = dos_heap_range(&begin);
    const uint32_t start = Address(begin);
    const uint32_t stack_top = Address(__qpm_bss_end) + 0x10000;
    const uint32_t end = ExtendedEnd();
    uint32_t info[12];
    uint32_t eax = 0x0500;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "=@ccc"(failed) : "D"(info) : "memory");
    bool unknown_filled = !failed;
    for (int i = 1; i < 12; i++) {
        unknown_filled = unknown_filled && info[i] == 0xFFFFFFFFu;
    }
    eax = 0x0501;
    uint32_t ebx = 0;
    uint32_t ecx = 16;
    __asm__ volatile("int $0x31"
                     : "+a"(eax), "+b"(ebx), "+c"(ecx), "=@ccc"(failed)
                     :
                     : "esi", "edi", "memory");
    const bool refused = failed && (eax & 0xFFFF) == 0x8013;
    const bool ok = bytes > 0x100000 && start >= stack_top && Address(&begin) < start &&
                    start % 16 == 0 && start + bytes <= end && end - (start + bytes) < 16 &&
                    info[0] == 0 && unknown_filled && refused;
    Result(ok, "heap: above the stack up to the end of extended memory, host has none left",
           "%08X + %08X, end %08X, 0500h %u, 0501h %04X", start, bytes, end, info[0], eax & 0xFFFF);
}

// Takes the whole heap in 64 KB blocks (each filled), gives them back and
// takes it again; the blocks never overlap and never pass the heap's end.
void CheckHeapExhaustion() {
    constexpr uint32_t kBlock = 0x10000;
    static void *blocks[1024];
    void *begin = nullptr;
    const uint32_t bytes = dos_heap_range(&begin);
    const uint32_t start = Address(begin);
    bool ok = true;
    uint32_t rounds[2] = {0, 0};
    for (uint32_t &count : rounds) {
        while (count < 1024) {
            auto *block = static_cast<uint8_t *>(Kept(malloc(kBlock)));
            if (block == nullptr) {
                break;
            }
            const uint32_t at = Address(block);
            ok = ok && at >= start && at + kBlock <= start + bytes && at % 16 == 0;
            memset(block, uint8_t(count), kBlock);
            blocks[count++] = block;
        }
        for (uint32_t i = 0; i < count; i++) {
            const auto *block = static_cast<const uint8_t *>(blocks[i]);
            ok = ok && block[0] == uint8_t(i) && block[kBlock - 1] == uint8_t(i);
            free(blocks[i]);
        }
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
    Result(ok, "heap: taken in 64 KB blocks until none is left, given back, taken again",
           "%u and %u blocks", rounds[0], rounds[1]);
}

// calloc gives zeros where a block was dirty, realloc keeps the contents,
// free of a pointer malloc did not give is refused and counted.
void CheckHeapCalls() {
    auto *dirty = static_cast<uint8_t *>(Kept(malloc(1000)));
    if (dirty != nullptr) {
        memset(dirty, 0xEE, 1000);
    }
    free(dirty);
    auto *zeroed = static_cast<uint8_t *>(Kept(calloc(250, 4)));
    bool zeros = zeroed != nullptr;
    for (uint32_t i = 0; zeros && i < 1000; i++) {
        zeros = zeroed[i] == 0;
    }
    auto *block = static_cast<uint8_t *>(Kept(malloc(100)));
    auto *fence = Kept(malloc(16));
    for (uint32_t i = 0; block != nullptr && i < 100; i++) {
        block[i] = uint8_t(i * 3);
    }
    auto *grown = static_cast<uint8_t *>(Kept(realloc(block, 5000)));
    bool kept = grown != nullptr;
    for (uint32_t i = 0; kept && i < 100; i++) {
        kept = grown[i] == uint8_t(i * 3);
    }
    HEAP_STATS before;
    dos_heap_stats(&before);
    static uint8_t not_heap[32];
    free(not_heap + 16);
    free(grown + 16);
    HEAP_STATS after;
    dos_heap_stats(&after);
    free(grown);
    free(fence);
    free(zeroed);
    const bool refused = after.refused == before.refused + 2 &&
                         after.blocks_in_use == before.blocks_in_use &&
                         after.free_bytes == before.free_bytes;
    Result(zeros && kept && refused, "heap: calloc zeroes, realloc keeps, foreign free refused",
           "%s %s, %u in use, %u refused", zeros ? "zeros" : "dirty", kept ? "kept" : "lost",
           after.blocks_in_use, after.refused);
}

// The file's bytes: i * 7 + (i >> 9), so that a block out of place shows.
uint8_t Pattern(uint32_t i) {
    return uint8_t(i * 7 + (i >> 9));
}

bool HoldsPattern(const uint8_t *data, uint32_t from, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) {
        if (data[i] != Pattern(from + i)) {
            return false;
        }
    }
    return true;
}

// 10000 bytes through a stream in pieces of odd sizes (some longer than
// the stream's buffer), read back in other pieces and byte by byte, with
// the position told and moved from each origin.
void CheckStreams() {
    constexpr uint32_t kBytes = 10000;
    static uint8_t data[kBytes];
    static uint8_t back[kBytes + 10];
    for (uint32_t i = 0; i < kBytes; i++) {
        data[i] = Pattern(i);
    }
    const char *name = "RTTEST.TMP";
    FILE *out = fopen(name, "wb");
    bool written = out != nullptr;
    // 4095 fills the buffer to its end; 4500 then goes straight to DOS.
    const uint32_t pieces[] = {1, 4095, 4500, 3, 1000};
    uint32_t at = 0;
    for (uint32_t piece : pieces) {
        written = written && fwrite(data + at, 1, piece, out) == piece;
        at += piece;
    }
    while (written && at < kBytes) {
        const uint8_t value = data[at++];
        written = fputc(value, out) == value;
    }
    const long told = out != nullptr ? ftell(out) : -1;
    const bool closed = out != nullptr && fclose(out) == 0;
    written = written && told == long(kBytes) && closed;

    FILE *in = fopen(name, "rb");
    bool same = in != nullptr;
    const uint32_t reads[] = {7, 4096, 4500, 1000};
    at = 0;
    for (uint32_t piece : reads) {
        same = same && fread(back + at, 1, piece, in) == piece;
        at += piece;
    }
    same = same && HoldsPattern(back, 0, at);
    while (same && at < kBytes) {
        const int value = fgetc(in);
        same = value == data[at++];
    }
    const bool at_end = in != nullptr && fgetc(in) == EOF && feof(in) && !ferror(in);
    bool seeks = in != nullptr && fseek(in, 5000, SEEK_SET) == 0 && !feof(in) &&
                 fread(back, 1, 10, in) == 10 && HoldsPattern(back, 5000, 10) && ftell(in) == 5010;
    seeks = seeks && fseek(in, -20, SEEK_CUR) == 0 && ftell(in) == 4990 && fgetc(in) == data[4990];
    seeks = seeks && fseek(in, -3, SEEK_END) == 0 && fread(back, 1, 10, in) == 3 &&
            HoldsPattern(back, kBytes - 3, 3) && feof(in);
    seeks = seeks && fseek(in, -1, SEEK_SET) != 0;
    if (in != nullptr) {
        fclose(in);
    }
    Result(written && same && at_end && seeks,
           "streams: written in pieces, read back in others, told, moved from each origin",
           "%s %s %s %s", written ? "written" : "not written", same ? "same" : "differs",
           at_end ? "end" : "no end", seeks ? "seeks" : "seeks wrong");
}

// "r+b" writes over the middle and reads on without a seek in between; "ab"
// writes at the end wherever the position was; fprintf and fputs to a file.
void CheckUpdateAndAppend() {
    const char *name = "RTTEST.TMP";
    FILE *both = fopen(name, "r+b");
    bool update = both != nullptr && fseek(both, 100, SEEK_SET) == 0 &&
                  fwrite("MIDDLE", 1, 6, both) == 6 && fgetc(both) == Pattern(106);
    if (both != nullptr) {
        update = fclose(both) == 0 && update;
    }
    FILE *end = fopen(name, "ab");
    bool append = end != nullptr && fseek(end, 0, SEEK_SET) == 0 &&
                  fprintf(end, "[%d|%s]", -12, "tail") == 10 && fputs("!", end) >= 0;
    if (end != nullptr) {
        append = fclose(end) == 0 && append;
    }
    uint8_t *data = nullptr;
    uint32_t size = 0;
    const int32_t loaded = dos_file_load(name, &data, &size);
    const bool content = loaded == 0 && size == 10011 && memcmp(data + 100, "MIDDLE", 6) == 0 &&
                         HoldsPattern(data, 0, 100) && HoldsPattern(data + 106, 106, 9894) &&
                         memcmp(data + 10000, "[-12|tail]!", 11) == 0;
    free(data);
    Result(update && append && content,
           "streams: r+b writes over and reads on, ab writes at the end, loaded whole",
           "load %d, %u bytes", loaded, size);
}

// Whole files saved and loaded (also an empty one), a missing file's errors,
// remove, modes not known, and the limit on open streams.
void CheckWholeFilesAndErrors() {
    static uint8_t data[30000];
    for (uint32_t i = 0; i < sizeof data; i++) {
        data[i] = Pattern(i);
    }
    const int32_t saved = dos_file_save("RTTEST.DAT", data, sizeof data);
    uint8_t *back = nullptr;
    uint32_t size = 0;
    const int32_t loaded = dos_file_load("RTTEST.DAT", &back, &size);
    const bool same =
        saved == 0 && loaded == 0 && size == sizeof data && memcmp(back, data, sizeof data) == 0;
    free(back);
    const int32_t saved_empty = dos_file_save("RTTEST.DAT", data, 0);
    const int32_t loaded_empty = dos_file_load("RTTEST.DAT", &back, &size);
    const bool empty = saved_empty == 0 && loaded_empty == 0 && size == 0 && back != nullptr;
    free(back);

    back = data;
    const int32_t missing = dos_file_load("NOSUCH.FIL", &back, &size);
    const bool missing_ok =
        missing == -2 && back == nullptr && size == 0 && fopen("NOSUCH.FIL", "rb") == nullptr &&
        fopen("RTTEST.DAT", "rt") == nullptr && fopen("RTTEST.DAT", "x") == nullptr;
    const bool removed =
        remove("RTTEST.DAT") == 0 && remove("RTTEST.DAT") == -1 && remove("RTTEST.TMP") == 0;

    FILE *open[FOPEN_MAX + 1];
    uint32_t opened = 0;
    for (FILE *&stream : open) {
        stream = fopen("RTTEST.EXE", "rb");
        opened += stream != nullptr ? 1 : 0;
    }
    for (FILE *stream : open) {
        if (stream != nullptr) {
            fclose(stream);
        }
    }
    const bool limit = opened == FOPEN_MAX && open[FOPEN_MAX] == nullptr;
    Result(same && empty && missing_ok && removed && limit,
           "files: saved and loaded whole, missing file error 2, remove, open limit",
           "save %d load %d, empty %d %d, missing %d, %u opened", saved, loaded, saved_empty,
           loaded_empty, missing, opened);
}

// Keys pushed into the BIOS buffer come back in order; flush empties it.
void CheckKeyboard() {
    dos_key_flush();
    const int32_t empty_at_start = dos_key_waiting();
    const uint16_t keys[] = {0x1E61, 0x1C0D, 0x3B00}; // a, Enter, F1
    bool pushed = true;
    for (uint16_t key : keys) {
        pushed = pushed && dos_key_push(key) == 0;
    }
    const int32_t waiting = dos_key_waiting();
    uint16_t read[3] = {0, 0, 0};
    for (uint16_t &key : read) {
        key = dos_key_read();
    }
    const int32_t empty_after = dos_key_waiting();
    dos_key_push(0x1F73);
    dos_key_push(0x2064);
    const int32_t waiting_again = dos_key_waiting();
    dos_key_flush();
    const int32_t flushed = dos_key_waiting();
    const bool ok = empty_at_start == 0 && pushed && waiting == 1 && read[0] == keys[0] &&
                    read[1] == keys[1] && read[2] == keys[2] && empty_after == 0 &&
                    waiting_again == 1 && flushed == 0;
    Result(ok, "keyboard: pushed keys wait, come back in order, flush empties the buffer",
           "%04X %04X %04X, waiting %d %d %d %d %d", read[0], read[1], read[2], empty_at_start,
           waiting, empty_after, waiting_again, flushed);
}

// Over 6 ticks (about 0.33 s) from one tick boundary to another, the
// milliseconds agree with the ticks (54.925 ms each) within 3 ms, never go
// back, and move within a tick; the runtime ran the constructors before
// dos_main.
void CheckClock() {
    constexpr uint32_t kTicks = 6;
    constexpr uint32_t kMostReads = 20000000;
    uint32_t reads = 0;
    bool monotonic = true;
    uint32_t last_ms = dos_clock_ms();
    const uint32_t first = dos_clock_ticks();
    while (dos_clock_ticks() == first && reads < kMostReads) {
        reads++;
    }
    const uint32_t start_tick = dos_clock_ticks();
    const uint32_t start_ms = dos_clock_ms();
    uint32_t distinct = 0;
    uint32_t tick = start_tick;
    while (tick - start_tick < kTicks && reads < kMostReads) {
        const uint32_t ms = dos_clock_ms();
        tick = dos_clock_ticks();
        monotonic = monotonic && ms >= last_ms;
        if (ms != last_ms && tick == start_tick) {
            distinct++;
        }
        last_ms = ms;
        reads++;
    }
    const uint32_t passed = dos_clock_ms() - start_ms;
    const uint32_t expected = kTicks * 54925 / 1000;
    const bool agrees = passed + 3 >= expected && passed <= expected + 3;

    // With interrupts off from the start of a tick, the BIOS count stands
    // still; 70 ms can only pass when the tick that has come but is not
    // counted yet is added.
    const uint32_t before_tick = dos_clock_ticks();
    while (dos_clock_ticks() == before_tick && reads < kMostReads) {
        reads++;
    }
    const bool state = hw_irq_off();
    const uint32_t off_tick = dos_clock_ticks();
    const uint32_t off_ms = dos_clock_ms();
    uint32_t off_reads = 0;
    uint32_t off_last = off_ms;
    while (off_last - off_ms < 70 && off_reads < 1000000) {
        const uint32_t ms = dos_clock_ms();
        monotonic = monotonic && ms >= off_last;
        off_last = ms;
        off_reads++;
    }
    const bool stood = dos_clock_ticks() == off_tick;
    hw_irq_restore(state);
    const bool due_counted = off_last - off_ms >= 70 && stood && dos_clock_ms() >= off_last;
    const bool constructed = (g_constructed.mark & 0x80000000u) != 0 &&
                             (g_constructed.mark & 0x7FFFFFFF) <= (first & 0x7FFFFFFF);
    Result(reads < kMostReads && agrees && monotonic && distinct >= 20 && due_counted &&
               constructed,
           "clock: ms agree with 6 ticks, never go back, move within a tick and over one "
           "with interrupts off",
           "%u ms for %u, %u steps in the first tick, %u reads, %u ms with interrupts off%s",
           passed, expected, distinct, reads, off_last - off_ms,
           constructed ? "" : ", constructor did not run");
}

// The printf cases through snprintf, a text cut to its buffer, and the
// length alone.
void CheckFormats() {
    char text[128];
    uint32_t wrong = 0;
    const char *first_wrong = "";
#define FORMAT_CASE(expected, ...)                                                                 \
    snprintf(text, sizeof text, __VA_ARGS__);                                                      \
    if (strcmp(text, expected) != 0) {                                                             \
        if (wrong++ == 0) {                                                                        \
            first_wrong = expected;                                                                \
        }                                                                                          \
    }
    FORMAT_CASES(FORMAT_CASE)
#undef FORMAT_CASE
    char cut[8] = "xxxxxxx";
    const int whole = snprintf(cut, 5, "%d", 123456);
    const int counted = snprintf(nullptr, 0, "%05d|%s", 1, "abc");
    const bool cut_ok = whole == 6 && strcmp(cut, "1234") == 0 && cut[5] == 'x' && counted == 9;
    Result(wrong == 0 && cut_ok, "printf: the format cases, a text cut to its buffer",
           "%u wrong%s%s, cut %d '%s', counted %d", wrong, wrong != 0 ? ", first " : "",
           first_wrong, whole, cut, counted);
}

void ExitFromNestedCall(uint32_t depth) {
    if (depth == 0) {
        exit(7);
    }
    ExitFromNestedCall(depth - 1);
    printf("RTTEST: exit returned\n");
}

} // namespace

extern "C" int32_t dos_main(const char *command_tail) {
    if (strcmp(command_tail, "EXIT") == 0) {
        FILE *stream = fopen("RTEXIT.TXT", "wb");
        fputs("before exit", stream);
        printf("RTTEST: exit(7) from a nested call\n");
        ExitFromNestedCall(5);
        return 1;
    }
    CheckHeapPlace();
    CheckHeapExhaustion();
    CheckHeapCalls();
    CheckStreams();
    CheckUpdateAndAppend();
    CheckWholeFilesAndErrors();
    CheckKeyboard();
    CheckClock();
    CheckFormats();
    printf("RTTEST: %d failed\n", g_failures);
    return g_failures;
}
