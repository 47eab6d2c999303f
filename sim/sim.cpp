// sim.cpp - the simulated adapter's VGA core behind the hardware access
// layer: the standard register files and their ports, the attribute
// flip-flop, CRTC addressing and write protection, input status 1 with its
// retrace clock, the DAC, physical memory, the port trace and the
// interrupt-like hook. Chip extensions live in sim_profiles.cpp, the video
// BIOS in sim_bios.cpp, the window mapping in sim_window.cpp.
#include "sim.h"

#include "hw.h"
#include "sim_internal.h"

#include <cstring>

namespace sim_internal {

State g;

void Ready() {
    if (!g.ready) {
        CreateMemory();
        g.ready = true;
        SimReset("vga");
    }
}

} // namespace sim_internal

namespace {

using namespace sim_internal;

// Completed DAC entries written through port 0x3C9, and completed waits for
// the leading edge of vertical retrace: a read of input status 1 that sees
// retrace on after one that saw it off. Cleared with the adapter.
uint64_t dac_writes = 0;
uint64_t retrace_waits = 0;
bool last_status_saw_off = false; // false too before the first read

void ResetAdapter(const Profile &profile) {
    g.profile = &profile;
    g.chip = profile.chip;
    g.regs = Registers{};
    // Colour addressing (CRTC at 0x3D4, input status 1 at 0x3DA), RAM on.
    g.regs.misc = 0x63;
    std::memset(g.video, 0, kSimVideoBytes);
    std::fill(g.phys.begin(), g.phys.end(), uint8_t(0));
    g.phys[kBiosDataCrtcPort] = 0xD4;
    g.phys[kBiosDataCrtcPort + 1] = 0x03;
    // An option ROM header: signature and size in 512-byte blocks (32 KB).
    g.phys[kVideoRom] = 0x55;
    g.phys[kVideoRom + 1] = 0xAA;
    g.phys[kVideoRom + 2] = 0x40;
    g.trace.clear();
    g.tracing = true;
    g.int10.clear();
    g.bios_mode = 3;
    g.clock = 0;
    g.irq = true;
    g.hook_countdown = 0;
    g.hook_counts_bios = false;
    g.hook_pending = false;
    g.hook = nullptr;
    g.frozen = false;
    g.show_reads = false;
    g.bios_mono = false;
    PowerOnProfile();
    g.switches = 0;
    g.switch_nanos = 0;
    dac_writes = 0;
    retrace_waits = 0;
    last_status_saw_off = false;
}

// The standard VGA registers; everything else in the files belongs to a
// chip's extensions or does not exist.
bool Standard(SimRegs file, uint8_t index) {
    switch (file) {
    case SimRegs::Sequencer:
        return index <= 0x04;
    case SimRegs::Graphics:
        return index <= 0x08;
    case SimRegs::Crtc:
        return index <= 0x18;
    case SimRegs::Attribute:
        return index <= 0x14;
    case SimRegs::Extension:
        return false;
    }
    return false;
}

uint8_t &StandardCell(SimRegs file, uint8_t index) {
    Registers &r = g.regs;
    switch (file) {
    case SimRegs::Sequencer:
        return r.seq.data[index];
    case SimRegs::Graphics:
        return r.gc.data[index];
    case SimRegs::Crtc:
        return r.crtc.data[index];
    default:
        return r.attr[index & 0x1F];
    }
}

uint8_t ReadIndexed(SimRegs file, uint8_t index) {
    return Standard(file, index) ? StandardCell(file, index) : ReadExtension(file, index);
}

// CR00 to CR07 are write-protected while CR11 bit 7 is set, except for the
// line compare bit 8 in CR07 bit 4.
void WriteIndexed(SimRegs file, uint8_t index, uint8_t value) {
    if (!Standard(file, index)) {
        WriteExtension(file, index, value);
        return;
    }
    uint8_t &cell = StandardCell(file, index);
    if (file == SimRegs::Crtc && index <= 7 && (g.regs.crtc.data[0x11] & 0x80)) {
        if (index == 7) {
            cell = uint8_t((cell & ~0x10) | (value & 0x10));
        }
        return;
    }
    cell = value;
}

bool ColourCrtc() {
    return g.regs.misc & 1;
}
uint16_t CrtcBase() {
    return ColourCrtc() ? 0x3D4 : 0x3B4;
}
uint16_t Status1Port() {
    return ColourCrtc() ? 0x3DA : 0x3BA;
}

uint8_t InputStatus1() {
    const uint64_t in_frame = g.clock % kSimFrameTicks;
    const bool vretrace = in_frame < kSimRetraceTicks;
    const bool hblank = g.clock % kSimLineTicks >= kSimLineTicks - kSimHBlankTicks;
    // Reading input status 1 puts the attribute controller back to
    // expecting an address.
    g.regs.attr_data_next = false;
    if (vretrace && last_status_saw_off) {
        retrace_waits++;
    }
    last_status_saw_off = !vretrace;
    return uint8_t((vretrace ? 0x08 : 0) | (vretrace || hblank ? 0x01 : 0));
}

uint8_t ReadDac() {
    Registers &r = g.regs;
    const uint8_t v = r.dac[r.dac_read_index][r.dac_read_part];
    if (++r.dac_read_part == 3) {
        r.dac_read_part = 0;
        r.dac_read_index++;
    }
    return v;
}

void WriteDac(uint8_t value) {
    Registers &r = g.regs;
    r.dac[r.dac_write_index][r.dac_write_part] = value & 0x3F;
    if (++r.dac_write_part == 3) {
        r.dac_write_part = 0;
        r.dac_write_index++;
        dac_writes++;
    }
}

// The adapter's answer to a one-byte read; ports nobody decodes float high.
uint8_t Read8(uint16_t port) {
    Registers &r = g.regs;
    if (port == CrtcBase()) {
        return r.crtc.index;
    }
    if (port == CrtcBase() + 1) {
        return ReadIndexed(SimRegs::Crtc, r.crtc.index);
    }
    if (port == Status1Port()) {
        return InputStatus1();
    }
    switch (port) {
    case 0x3C0:
        return r.attr_index;
    case 0x3C1:
        return ReadIndexed(SimRegs::Attribute, r.attr_index & 0x1F);
    case 0x3C2: // Input status 0.
        return 0x00;
    case 0x3C4:
        return r.seq.index;
    case 0x3C5:
        return ReadIndexed(SimRegs::Sequencer, r.seq.index);
    case 0x3C6:
        return r.pel_mask;
    case 0x3C7: // DAC state: 3 after a read index was set, 0 after a write index.
        return r.dac_reading ? 0x03 : 0x00;
    case 0x3C8:
        return r.dac_write_index;
    case 0x3C9:
        return ReadDac();
    case 0x3CC:
        return r.misc;
    case 0x3CE:
        return r.gc.index;
    case 0x3CF:
        return ReadIndexed(SimRegs::Graphics, r.gc.index);
    default:
        break;
    }
    uint8_t value = 0xFF;
    ReadChipPort(port, value);
    return value;
}

void Write8(uint16_t port, uint8_t value) {
    Registers &r = g.regs;
    if (port == CrtcBase()) {
        r.crtc.index = value;
        return;
    }
    if (port == CrtcBase() + 1) {
        WriteIndexed(SimRegs::Crtc, r.crtc.index, value);
        return;
    }
    switch (port) {
    case 0x3C0:
        if (r.attr_data_next) {
            WriteIndexed(SimRegs::Attribute, r.attr_index & 0x1F, value);
        } else {
            r.attr_index = value & 0x3F;
        }
        r.attr_data_next = !r.attr_data_next;
        break;
    case 0x3C2:
        r.misc = value;
        MiscWritten();
        break;
    case 0x3C4:
        r.seq.index = value;
        break;
    case 0x3C5:
        WriteIndexed(SimRegs::Sequencer, r.seq.index, value);
        break;
    case 0x3C6:
        r.pel_mask = value;
        break;
    case 0x3C7:
        r.dac_read_index = value;
        r.dac_read_part = 0;
        r.dac_reading = true;
        break;
    case 0x3C8:
        r.dac_write_index = value;
        r.dac_write_part = 0;
        r.dac_reading = false;
        break;
    case 0x3C9:
        WriteDac(value);
        break;
    case 0x3CE:
        r.gc.index = value;
        break;
    case 0x3CF:
        WriteIndexed(SimRegs::Graphics, r.gc.index, value);
        break;
    default:
        WriteChipPort(port, value);
        break;
    }
}

void RunHook() {
    g.hook_pending = false;
    std::function<void()> hook = std::move(g.hook);
    g.hook = nullptr;
    const bool was = g.irq;
    g.irq = false;
    hook();
    g.irq = was;
}

void Record(const SimAccess &access) {
    if (g.tracing) {
        g.trace.push_back(access);
    }
}

// Bookkeeping after every port access: trace and the hook countdown.
void Accessed(uint16_t port, uint16_t value, SimDir dir, uint8_t width) {
    Record(SimAccess{port, value, dir, width});
    if (g.hook && !g.hook_counts_bios && g.hook_countdown > 0 && --g.hook_countdown == 0) {
        g.hook_pending = true;
    }
    if (g.hook_pending && g.irq) {
        RunHook();
    }
}

void Tick() {
    g.clock++;
}

} // namespace

uint8_t hw_in8(uint16_t port) {
    Ready();
    Tick();
    const uint8_t v = Read8(port);
    Accessed(port, v, SimDir::In, 8);
    return v;
}

void hw_out8(uint16_t port, uint8_t value) {
    Ready();
    Tick();
    Write8(port, value);
    Accessed(port, value, SimDir::Out, 8);
}

uint16_t hw_in16(uint16_t port) {
    Ready();
    Tick();
    const uint8_t lo = Read8(port);
    const uint8_t hi = Read8(uint16_t(port + 1));
    const uint16_t v = uint16_t(lo | hi << 8);
    Accessed(port, v, SimDir::In, 16);
    return v;
}

void hw_out16(uint16_t port, uint16_t value) {
    Ready();
    Tick();
    Write8(port, uint8_t(value));
    Write8(uint16_t(port + 1), uint8_t(value >> 8));
    Accessed(port, value, SimDir::Out, 16);
}

void hw_io_delay() {
    Ready();
    Tick();
    Record(SimAccess{0, 0, SimDir::Delay, 0});
}

bool hw_irq_off() {
    Ready();
    const bool was = g.irq;
    g.irq = false;
    return was;
}

void hw_irq_restore(bool state) {
    Ready();
    if (state) {
        g.irq = true;
        if (g.hook_pending) {
            RunHook();
        }
    }
}

uint32_t hw_phys_read(uint32_t address, uint32_t size) {
    Ready();
    uint32_t v = 0;
    for (uint32_t i = 0; i < size && i < 4; i++) {
        const uint32_t a = address + i;
        uint8_t b = 0xFF;
        if (a >= kWindowPhys && a < kWindowPhys + kSimWindowBytes) {
            b = g.window[a - kWindowPhys];
        } else if (a < kPhysBytes) {
            b = g.phys[a];
        }
        v |= uint32_t(b) << (8 * i);
    }
    return v;
}

bool SimReset(const char *profile) {
    const Profile *p = profile == nullptr ? nullptr : FindProfile(profile);
    if (p == nullptr) {
        return false;
    }
    if (!g.ready) {
        CreateMemory();
        g.ready = true;
    }
    g.vesa = SimVesaConfig{};
    ResetAdapter(*p);
    return true;
}

namespace {

// -1 (report the real value) or something the 16-bit field can hold.
bool ReportableValue(int32_t v) {
    return v >= -1 && v <= 0xFFFF;
}

} // namespace

bool SimResetVesa(const SimVesaConfig &config) {
    const uint16_t gran = config.granularity_kb, line = config.bytes_per_line;
    if (gran == 0 || gran > 64 || gran % 4 != 0 || line % 8 != 0 || line > 2048 ||
        !ReportableValue(config.reported_granularity_kb) ||
        !ReportableValue(config.reported_bytes_per_line)) {
        return false;
    }
    if (!g.ready) {
        CreateMemory();
        g.ready = true;
    }
    g.vesa = config;
    ResetAdapter(*FindProfile("vesa"));
    return true;
}

const std::vector<SimAccess> &SimTrace() {
    return g.trace;
}

void SimClearTrace() {
    g.trace.clear();
}

void SimSetTracing(bool on) {
    g.tracing = on;
}

uint64_t SimClock() {
    return g.clock;
}

uint64_t SimDacWrites() {
    return dac_writes;
}

uint64_t SimRetraceWaits() {
    return retrace_waits;
}

uint8_t SimRegister(SimRegs file, uint8_t index) {
    Ready();
    if (file == SimRegs::Attribute) {
        index &= 0x1F;
    }
    return Standard(file, index) ? StandardCell(file, index) : PeekExtension(file, index);
}

uint8_t SimMiscOutput() {
    Ready();
    return g.regs.misc;
}

void SimDacEntry(uint8_t index, uint8_t rgb[3]) {
    Ready();
    std::memcpy(rgb, g.regs.dac[index].data(), 3);
}

bool SimIrqEnabled() {
    Ready();
    return g.irq;
}

namespace {

void ArmHook(uint32_t n, std::function<void()> hook, bool counts_bios) {
    Ready();
    g.hook_pending = false;
    g.hook_countdown = hook ? (n == 0 ? 1 : n) : 0;
    g.hook_counts_bios = counts_bios;
    g.hook = std::move(hook);
}

} // namespace

void SimArmHook(uint32_t n, std::function<void()> hook) {
    ArmHook(n, std::move(hook), false);
}

void SimArmBiosHook(uint32_t n, std::function<void()> hook) {
    ArmHook(n, std::move(hook), true);
}

namespace sim_internal {

void BiosCalled() {
    if (g.hook && g.hook_counts_bios && g.hook_countdown > 0 && --g.hook_countdown == 0) {
        g.hook_pending = true;
    }
    if (g.hook_pending && g.irq) {
        RunHook();
    }
}

} // namespace sim_internal

void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size) {
    Ready();
    for (size_t i = 0; i < size && address + i < kPhysBytes; i++) {
        const size_t a = address + i;
        if (a >= kWindowPhys && a < kWindowPhys + kSimWindowBytes) {
            g.window[a - kWindowPhys] = data[i];
        } else {
            g.phys[a] = data[i];
        }
    }
}
