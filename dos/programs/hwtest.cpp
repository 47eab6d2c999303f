// hwtest.cpp - HWTEST.EXE, the check of the DOS host and of the hardware
// access layer on a real (or emulated) PC: ports, the interrupt flag and
// the reflected timer interrupt, video BIOS calls through real mode, the
// VESA mode record, the video window, physical reads of the BIOS data area
// and ROM, the host's conventional pool and the file calls.
//
//   HWTEST          checks everything; a missing VESA BIOS is noted, not failed
//   HWTEST VBE      the VESA BIOS (mode 101h) must be there
//   HWTEST NOFILES  leaves out the file check and HWTEST.TXT: on the boot
//                   disk (dos/platform/boot) files created cannot be read
//                   back (may be combined with VBE)
//   HWTEST FAULT    ends in a general protection fault (a selector past the
//                   GDT's end), to show the host's exception report:
//                   exception 0D, error code 00000040, errorlevel 255
//
// Prints one line per check, writes the same lines to HWTEST.TXT, and
// returns the number of failed checks as the errorlevel.
#include "hw.h"
#include "byte_order.h"
#include "dos_file.h"
#include "dpmi.h"
#include "text_line.h"

#include <stddef.h>
#include <stdint.h>

namespace {

// The report: the line being built, the result file and the failures.
struct Report {
    int32_t file;
    int32_t failures;
    TEXT_LINE line;
};

Report g_report = {-1, 0, {}};

void Add(const char *text) {
    LineAdd(g_report.line, text);
}

void AddHex(uint32_t value, int digits) {
    LineAddHex(g_report.line, value, digits);
}

void AddNumber(int32_t value) {
    LineAddNumber(g_report.line, value);
}

void EndLine() {
    const uint32_t length = LineEnd(g_report.line);
    dos_console_write(g_report.line.text, length);
    if (g_report.file >= 0) {
        dos_write(g_report.file, g_report.line.text, length);
    }
}

// Starts a result line: "ok   name" or "FAIL name"; the caller may add
// details and ends the line.
void Result(bool ok, const char *name) {
    if (!ok) {
        g_report.failures++;
    }
    Add(ok ? "ok   " : "FAIL ");
    Add(name);
}

void Note(const char *text) {
    Add("note ");
    Add(text);
    EndLine();
}

bool Contains(const char *text, const char *word) {
    for (; *text != 0; text++) {
        const char *a = text;
        const char *b = word;
        while (*b != 0 && (*a & ~0x20) == (*b & ~0x20)) {
            a++;
            b++;
        }
        if (*b == 0) {
            return true;
        }
    }
    return false;
}

bool InterruptsEnabled() {
    uint32_t flags;
    __asm__ volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return (flags & 0x200) != 0;
}

uint32_t BiosTicks() {
    return hw_phys_read(0x46C, 4);
}

// The PIT's channel 0 counts down from 65536 once per timer tick; reading
// it needs no interrupt, so it measures time while interrupts are off.
uint16_t PitCount() {
    hw_out8(0x43, 0x00); // latch channel 0
    const uint8_t low = hw_in8(0x40);
    const uint8_t high = hw_in8(0x40);
    return static_cast<uint16_t>(low | (high << 8));
}

// Waits until the PIT has wrapped count times (count timer periods).
void WaitPitPeriods(int count) {
    uint16_t last = PitCount();
    while (count > 0) {
        const uint16_t now = PitCount();
        if (now > last) {
            count--;
        }
        last = now;
    }
}

// Graphics controller bit mask register (GR08): written and read back
// with single bytes and with the 16-bit index/data access.
void CheckPorts() {
    hw_out8(0x3CE, 0x08);
    hw_out8(0x3CF, 0x5A);
    const uint8_t byte_value = hw_in8(0x3CF);
    hw_out16(0x3CE, 0xA508);
    const uint16_t word_value = hw_in16(0x3CE);
    hw_out16(0x3CE, 0xFF08);
    const bool ok = byte_value == 0x5A && word_value == 0xA508;
    Result(ok, "ports: GR08 through 3CEh/3CFh, bytes and words");
    if (!ok) {
        Add(": read ");
        AddHex(byte_value, 2);
        Add(" and ");
        AddHex(word_value, 4);
    }
    EndLine();
}

void CheckInterrupts() {
    const bool on_at_start = InterruptsEnabled();
    const bool first = hw_irq_off();
    const bool off_after = !InterruptsEnabled();
    const bool second = hw_irq_off();
    hw_irq_restore(second);
    const bool still_off = !InterruptsEnabled();
    hw_irq_restore(first);
    const bool on_again = InterruptsEnabled();
    const bool flag_ok = on_at_start && first && off_after && !second && still_off && on_again;
    Result(flag_ok, "interrupt flag: on at start, hw_irq_off/hw_irq_restore nest");
    EndLine();

    // With interrupts off no tick is counted while the PIT runs through
    // three periods; once they are on, the pending timer interrupt reaches
    // the BIOS through the host.
    const bool state = hw_irq_off();
    const uint32_t before = BiosTicks();
    WaitPitPeriods(3);
    const uint32_t during = BiosTicks();
    hw_irq_restore(state);
    WaitPitPeriods(3);
    const uint32_t after = BiosTicks();
    const bool tick_ok = during == before && after != before && after - before <= 6;
    Result(tick_ok, "timer: BIOS tick 0:046Ch stands with interrupts off, advances with them on");
    Add(": ");
    AddNumber(static_cast<int32_t>(before));
    Add(" ");
    AddNumber(static_cast<int32_t>(during));
    Add(" ");
    AddNumber(static_cast<int32_t>(after));
    EndLine();
}

void CheckPhysical() {
    const uint32_t crtc = hw_phys_read(0x463, 2);
    const uint32_t rom = hw_phys_read(0xC0000, 2);
    const uint32_t edge = hw_phys_read(0xFFFFF, 2);
    const bool ok = crtc == 0x3D4 && rom == 0xAA55 && (edge >> 8) == 0xFF;
    Result(ok, "physical reads: 0x463 = 3D4h, ROM 55AAh at 0xC0000, FFh past 1 MB");
    if (!ok) {
        Add(": ");
        AddHex(crtc, 4);
        Add(" ");
        AddHex(rom, 4);
        Add(" ");
        AddHex(edge, 4);
    }
    EndLine();
}

// Mode 13h, a pattern through the window, read back through the video
// BIOS's read-pixel function, then text mode again.
void CheckVideo() {
    hw_int10(0x0013, 0, 0, 0);
    const uint16_t mode = hw_int10(0x0F00, 0, 0, 0).ax & 0xFF;
    const uint32_t bios_mode = hw_phys_read(0x449, 1);
    uint8_t *window = hw_window();
    for (uint32_t i = 0; i < 320; i++) {
        window[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    window[320 * 199 + 319] = 0x9C;
    bool pixels_ok = true;
    for (uint16_t x = 0; x < 320; x += 37) {
        const uint8_t expect = static_cast<uint8_t>(x * 7 + 1);
        if ((hw_int10(0x0D00, 0, x, 0).ax & 0xFF) != expect) {
            pixels_ok = false;
        }
    }
    const uint8_t corner = hw_int10(0x0D00, 0, 319, 199).ax & 0xFF;
    hw_int10(0x0003, 0, 0, 0);
    const uint32_t text_mode = hw_phys_read(0x449, 1);
    const bool ok =
        mode == 0x13 && bios_mode == 0x13 && pixels_ok && corner == 0x9C && text_mode == 0x03;
    Result(ok, "video BIOS: mode 13h, window writes seen by the BIOS, back to mode 3");
    if (!ok) {
        Add(": mode ");
        AddHex(mode, 2);
        Add("/");
        AddHex(bios_mode, 2);
        Add(pixels_ok ? " pixels ok" : " pixels wrong");
        Add(" corner ");
        AddHex(corner, 2);
        Add(" text ");
        AddHex(text_mode, 2);
    }
    EndLine();
}

void CheckVesa(bool required) {
    uint16_t segment = 0;
    uint16_t selector = 0;
    if (!dpmi_dos_alloc(512 / 16, &segment, &selector)) {
        Result(false, "VESA: no conventional block for the controller record");
        EndLine();
        return;
    }
    uint8_t *info = static_cast<uint8_t *>(dpmi_segment_pointer(segment));
    info[0] = 'V';
    info[1] = 'B';
    info[2] = 'E';
    info[3] = '2';
    DPMI_REGS regs = {};
    regs.eax = 0x4F00;
    regs.es = segment;
    regs.edi = 0;
    const bool called = dpmi_real_int(0x10, &regs);
    const bool present = called && (regs.eax & 0xFFFF) == 0x004F && info[0] == 'V' &&
                         info[1] == 'E' && info[2] == 'S' && info[3] == 'A';
    const uint16_t version = GetLE16(info + 4);
    dpmi_dos_free(segment);
    if (!present) {
        if (required) {
            Result(false, "VESA: 4F00h found no VESA BIOS");
            Add(": AX ");
            AddHex(regs.eax, 4);
            EndLine();
        } else {
            Note("VESA: no VESA BIOS on this adapter, mode record not checked");
        }
        return;
    }
    Result(true, "VESA: 4F00h, version ");
    AddHex(version, 4);
    EndLine();

    uint8_t record[256];
    const uint16_t status = hw_vbe_mode_info(0x101, record);
    const uint16_t width = GetLE16(record + 0x12);
    const uint16_t height = GetLE16(record + 0x14);
    const uint8_t bits = record[0x19];
    const bool ok = status == 0x004F && width == 640 && height == 480 && bits == 8;
    Result(ok, "VESA: 4F01h mode 101h is 640 x 480, 8 bits");
    if (!ok) {
        Add(": status ");
        AddHex(status, 4);
        Add(" ");
        AddNumber(width);
        Add(" x ");
        AddNumber(height);
        Add(", ");
        AddNumber(bits);
    }
    EndLine();

    // The modes of the VESA modules, as the BIOS describes them (a note:
    // a BIOS need not offer all of them).
    Add("note VESA: 4F01h status, width x height, bits, granularity KB:");
    constexpr uint16_t kModes[] = {0x100, 0x101, 0x103, 0x105};
    for (const uint16_t mode : kModes) {
        const uint16_t answer = hw_vbe_mode_info(mode, record);
        Add(" ");
        AddHex(mode, 3);
        Add("h ");
        AddHex(answer, 4);
        if (answer == 0x004F) {
            Add(" ");
            AddNumber(GetLE16(record + 0x12));
            Add("x");
            AddNumber(GetLE16(record + 0x14));
            Add("x");
            AddNumber(record[0x19]);
            Add(" ");
            AddNumber(GetLE16(record + 0x04));
        }
        Add(mode == 0x105 ? "" : ",");
    }
    EndLine();
}

// Two blocks freed out of order, their room reused, and a request larger
// than the pool refused with the largest block left.
void CheckPool() {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t selector = 0;
    const bool got_a = dpmi_dos_alloc(0x100, &a, &selector);
    const bool got_b = dpmi_dos_alloc(0x100, &b, &selector);
    const bool disjoint = got_a && got_b && (b >= a + 0x100 || a >= b + 0x100);
    const bool flat = selector == 0x10;
    dpmi_dos_free(a);
    dpmi_dos_free(b);
    const bool got_c = dpmi_dos_alloc(0x200, &c, &selector);
    const bool reused = got_c && c == (a < b ? a : b);
    if (got_c) {
        dpmi_dos_free(c);
    }
    uint32_t eax = 0x0100;
    uint32_t ebx = 0xFFFF;
    bool failed;
    __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "=@ccc"(failed) : : "edx", "memory");
    const bool refused = failed && (eax & 0xFFFF) == 0x0008 && ebx >= 0x400 && ebx < 0xFFFF;
    const bool bad_free = !dpmi_dos_free(0x1234);
    const bool ok = disjoint && flat && reused && refused && bad_free;
    Result(ok, "host pool: two live blocks, freed in any order, reused, too large refused");
    if (!ok) {
        Add(": ");
        AddHex(a, 4);
        Add(" ");
        AddHex(b, 4);
        Add(" ");
        AddHex(c, 4);
        Add(" largest ");
        AddHex(ebx, 4);
    }
    EndLine();
}

// A real-mode interrupt on a stack of the caller's: the interrupt's return
// address and flags land just below the given SP, and the registers come
// back.
void CheckCallerStack() {
    uint16_t segment = 0;
    uint16_t selector = 0;
    if (!dpmi_dos_alloc(0x10, &segment, &selector)) {
        Result(false, "real-mode stack: no conventional block");
        EndLine();
        return;
    }
    uint8_t *stack = static_cast<uint8_t *>(dpmi_segment_pointer(segment));
    for (int i = 0; i < 0x100; i++) {
        stack[i] = 0;
    }
    DPMI_REGS regs = {};
    regs.eax = 0x0F00; // video BIOS: current mode
    regs.ss = segment;
    regs.sp = 0x100;
    const bool called = dpmi_real_int(0x10, &regs);
    const uint16_t return_cs = GetLE16(stack + 0xFC);
    const bool ok = called && (regs.eax & 0xFF) == 0x03 && return_cs != 0 && regs.ss == segment &&
                    regs.sp == 0x100;
    dpmi_dos_free(segment);
    Result(ok, "real-mode interrupt on the caller's SS:SP");
    if (!ok) {
        Add(": AX ");
        AddHex(regs.eax, 4);
        Add(" return CS ");
        AddHex(return_cs, 4);
    }
    EndLine();
}

// A file larger than one transfer chunk: written, sized by a seek, read
// back whole and in an odd-sized piece at an odd offset.
void CheckFiles() {
    static uint8_t data[40000];
    static uint8_t back[40000];
    for (uint32_t i = 0; i < sizeof(data); i++) {
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    }
    const char *name = "HWTEST.TMP";
    const int32_t out = dos_create(name);
    const int32_t written = out >= 0 ? dos_write(out, data, sizeof(data)) : out;
    const int32_t closed = out >= 0 ? dos_close(out) : out;
    const int32_t in = dos_open(name, DOS_OPEN_READ);
    const int32_t size = in >= 0 ? dos_seek(in, 0, DOS_SEEK_END) : in;
    const int32_t start = in >= 0 ? dos_seek(in, 0, DOS_SEEK_SET) : in;
    const int32_t read = in >= 0 ? dos_read(in, back, sizeof(back) + 100) : in;
    const int32_t at_end = in >= 0 ? dos_read(in, back, 10) : in;
    bool same = read == static_cast<int32_t>(sizeof(data));
    for (uint32_t i = 0; same && i < sizeof(data); i++) {
        same = back[i] == data[i];
    }
    const int32_t middle = in >= 0 ? dos_seek(in, 16383, DOS_SEEK_SET) : in;
    const int32_t piece = in >= 0 ? dos_read(in, back, 20001) : in;
    bool piece_same = piece == 20001;
    for (uint32_t i = 0; piece_same && i < 20001; i++) {
        piece_same = back[i] == data[16383 + i];
    }
    if (in >= 0) {
        dos_close(in);
    }
    const int32_t missing = dos_open("NOSUCH.FIL", DOS_OPEN_READ);
    const bool ok = out >= 0 && written == static_cast<int32_t>(sizeof(data)) && closed == 0 &&
                    size == static_cast<int32_t>(sizeof(data)) && start == 0 && same &&
                    at_end == 0 && middle == 16383 && piece_same && missing == -2;
    Result(ok, "files: 40000 bytes created, written, sized, read back; missing file is error 2");
    if (!ok) {
        Add(":");
        const int32_t values[] = {out, written, closed, in, size, read, at_end, piece, missing};
        for (int32_t value : values) {
            Add(" ");
            AddNumber(value);
        }
        Add(same ? " same" : " differs");
    }
    EndLine();
}

} // namespace

extern "C" int32_t dos_main(const char *command_tail) {
    if (Contains(command_tail, "FAULT")) {
        dos_console_print("HWTEST: a general protection fault follows\r\n");
        __asm__ volatile("movw $0x40, %%ax\n\tmovw %%ax, %%es" : : : "eax");
        return 0;
    }
    const bool files = !Contains(command_tail, "NOFILES");
    if (files) {
        g_report.file = dos_create("HWTEST.TXT");
    }
    CheckPorts();
    CheckInterrupts();
    CheckPhysical();
    CheckPool();
    CheckVideo();
    CheckVesa(Contains(command_tail, "VBE"));
    CheckCallerStack();
    if (files) {
        CheckFiles();
    } else {
        Note("files: not checked (NOFILES)");
    }
    Add("HWTEST: ");
    AddNumber(g_report.failures);
    Add(" failed");
    EndLine();
    if (g_report.file >= 0) {
        dos_close(g_report.file);
    }
    return g_report.failures;
}
