// sim_adapter.cpp - the simulated adapter itself and its entry points: the
// hardware access layer (hw.h) and the control interfaces (ras_sim.h,
// sim.h). Each entry point hands the parts of the adapter it concerns to
// the part that does the work: the VGA core (sim_vga.cpp) and the chip
// kinds behind it (sim_chip.cpp), the window (sim_window.cpp), the bus
// (sim_bus.cpp), the video BIOS (sim_bios.cpp) and the screen
// (sim_screen.cpp).
#include "sim.h"

#include "hw.h"
#include "sim_bios.h"
#include "sim_bus.h"
#include "sim_chip.h"
#include "sim_screen.h"
#include "sim_vga.h"
#include "sim_window.h"

#include <cstring>

namespace {

using namespace sim_internal;

// One simulated adapter, in parts.
struct Adapter {
    bool ready = false; // video memory, the window and physical memory exist
    Card card;          // the register side
    Window window;      // video memory and the window's mapping
    Bus bus;            // physical memory, clock, trace, interrupts, hook
    VgaCounters counters;
    Bios bios;
};

// The one adapter. The hardware access layer's functions take no handle:
// the driver modules call them as plain C functions, and the program and
// every module it loads reach this shared library's one copy of them, so
// the adapter they all talk to is this one record. Only the entry points
// below name it; every part works on what it is handed.
Adapter adapter;

void Create(Adapter &a) {
    CreateWindow(a.window);
    CreateBus(a.bus);
    a.ready = true;
}

void ResetAdapter(Adapter &a, const Profile &profile) {
    a.card.profile = &profile;
    a.card.regs = Registers{};
    // Colour addressing (CRTC at 0x3D4, input status 1 at 0x3DA), RAM on.
    a.card.regs.misc = 0x63;
    std::memset(a.window.video, 0, kSimVideoBytes);
    ResetBus(a.bus);
    a.bios.calls.clear();
    a.bios.mode = 3;
    a.bios.mono = false;
    a.window.frozen = false;
    a.window.show_reads = false;
    PowerOnProfile(a.card, a.window, a.bus.phys);
    a.window.switches = 0;
    a.window.switch_nanos = 0;
    a.counters = VgaCounters{};
}

// The adapter, made on first use as a plain VGA.
Adapter &Ready() {
    if (!adapter.ready) {
        Create(adapter);
        SimReset("vga");
    }
    return adapter;
}

// The adapter for a reset, made if need be.
Adapter &Made() {
    if (!adapter.ready) {
        Create(adapter);
    }
    return adapter;
}

// -1 (report the real value) or something the 16-bit field can hold.
bool ReportableValue(int32_t v) {
    return v >= -1 && v <= 0xFFFF;
}

void RecordCall(Adapter &a, const SimInt10Call &call) {
    // The call record follows the port trace's switch.
    if (a.bus.tracing) {
        a.bios.calls.push_back(call);
    }
}

void Accessed(Adapter &a, uint16_t port, uint16_t value, SimDir dir, uint8_t width) {
    PortAccessed(a.bus, SimAccess{port, value, dir, width});
}

} // namespace

uint8_t hw_in8(uint16_t port) {
    Adapter &a = Ready();
    a.bus.clock++;
    const uint8_t v = VgaRead(a.card, a.counters, a.bus.clock, port);
    Accessed(a, port, v, SimDir::In, 8);
    return v;
}

void hw_out8(uint16_t port, uint8_t value) {
    Adapter &a = Ready();
    a.bus.clock++;
    VgaWrite(a.card, a.window, a.counters, port, value);
    Accessed(a, port, value, SimDir::Out, 8);
}

uint16_t hw_in16(uint16_t port) {
    Adapter &a = Ready();
    a.bus.clock++;
    const uint8_t lo = VgaRead(a.card, a.counters, a.bus.clock, port);
    const uint8_t hi = VgaRead(a.card, a.counters, a.bus.clock, uint16_t(port + 1));
    const uint16_t v = uint16_t(lo | hi << 8);
    Accessed(a, port, v, SimDir::In, 16);
    return v;
}

void hw_out16(uint16_t port, uint16_t value) {
    Adapter &a = Ready();
    a.bus.clock++;
    VgaWrite(a.card, a.window, a.counters, port, uint8_t(value));
    VgaWrite(a.card, a.window, a.counters, uint16_t(port + 1), uint8_t(value >> 8));
    Accessed(a, port, value, SimDir::Out, 16);
}

void hw_io_delay() {
    Adapter &a = Ready();
    a.bus.clock++;
    Record(a.bus, SimAccess{0, 0, SimDir::Delay, 0});
}

bool hw_irq_off() {
    Adapter &a = Ready();
    const bool was = a.bus.irq;
    a.bus.irq = false;
    return was;
}

void hw_irq_restore(bool state) {
    IrqRestore(Ready().bus, state);
}

HW_INT10_RESULT hw_int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Adapter &a = Ready();
    RecordCall(a, SimInt10Call{ax, bx, cx, dx});
    const HW_INT10_RESULT result = Int10(a.bios, a.card, a.window, a.bus.phys, ax, bx, dx);
    BiosCalled(a.bus);
    return result;
}

uint16_t hw_vbe_mode_info(uint16_t mode, uint8_t *buffer) {
    Adapter &a = Ready();
    RecordCall(a, SimInt10Call{0x4F01, 0, mode, 0});
    const uint16_t status = ModeInfo(a.card, mode, buffer);
    BiosCalled(a.bus);
    return status;
}

uint8_t *hw_window() {
    return Ready().window.window;
}

uint32_t hw_phys_read(uint32_t address, uint32_t size) {
    const Adapter &a = Ready();
    return PhysRead(a.bus, a.window, address, size);
}

bool SimReset(const char *profile) {
    const Profile *p = profile == nullptr ? nullptr : FindProfile(profile);
    if (p == nullptr) {
        return false;
    }
    Adapter &a = Made();
    a.card.vesa = SimVesaConfig{};
    ResetAdapter(a, *p);
    return true;
}

bool SimResetVesa(const SimVesaConfig &config) {
    const uint16_t gran = config.granularity_kb, line = config.bytes_per_line;
    if (gran == 0 || gran > 64 || gran % 4 != 0 || line % 8 != 0 || line > 2048 ||
        !ReportableValue(config.reported_granularity_kb) ||
        !ReportableValue(config.reported_bytes_per_line)) {
        return false;
    }
    Adapter &a = Made();
    a.card.vesa = config;
    ResetAdapter(a, *FindProfile("vesa"));
    return true;
}

// These only look, and do not make the adapter: before its first use they
// report it empty, as a reset leaves it.
const std::vector<SimAccess> &SimTrace() {
    return adapter.bus.trace;
}

void SimClearTrace() {
    adapter.bus.trace.clear();
}

void SimSetTracing(bool on) {
    adapter.bus.tracing = on;
}

uint64_t SimClock() {
    return adapter.bus.clock;
}

uint64_t SimDacWrites() {
    return adapter.counters.dac_writes;
}

uint64_t SimRetraceWaits() {
    return adapter.counters.retrace_waits;
}

uint64_t SimBankSwitches() {
    return adapter.window.switches;
}

uint64_t SimBankSwitchNanos() {
    return adapter.window.switch_nanos;
}

const std::vector<SimInt10Call> &SimInt10Calls() {
    return adapter.bios.calls;
}

uint16_t SimBiosMode() {
    return adapter.bios.mode;
}

uint8_t SimRegister(SimRegs file, uint8_t index) {
    return VgaRegister(Ready().card, file, index);
}

uint8_t SimMiscOutput() {
    return Ready().card.regs.misc;
}

void SimDacEntry(uint8_t index, uint8_t rgb[3]) {
    std::memcpy(rgb, Ready().card.regs.dac[index].data(), 3);
}

bool SimIrqEnabled() {
    return Ready().bus.irq;
}

void SimArmHook(uint32_t n, std::function<void()> hook) {
    ArmHook(Ready().bus, n, std::move(hook), false);
}

void SimArmBiosHook(uint32_t n, std::function<void()> hook) {
    ArmHook(Ready().bus, n, std::move(hook), true);
}

void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size) {
    Adapter &a = Ready();
    PhysWrite(a.bus, a.window, address, data, size);
}

uint8_t *SimVideo() {
    return Ready().window.video;
}

void SimSetBank(uint32_t n) {
    const uint32_t base = n % kSimBanks * kSimWindowBytes;
    ShowWindow(Ready().window, LinearMap(base, base));
}

uint32_t SimBank() {
    return Ready().window.map.write_base[0] / kSimWindowBytes;
}

SimWindowMap SimWindow() {
    return Ready().window.map;
}

void SimFreezeWindow(bool frozen) {
    FreezeWindow(Ready().window, frozen);
}

void SimWindowShowsReads(bool on) {
    ShowReads(Ready().window, on);
}

void SimBiosMonoAddressing(bool on) {
    Ready().bios.mono = on;
}

SimScreen SimScreenGeometry() {
    return ScreenGeometry(Ready().card.regs);
}

bool SimScreenIndices(std::vector<uint8_t> &out) {
    const Adapter &a = Ready();
    return ScreenIndices(a.card.regs, a.window.video, out);
}

bool SimGrabScreen(uint8_t *indices, size_t capacity, uint8_t *palette, int32_t *width,
                   int32_t *height) {
    const Adapter &a = Ready();
    return GrabScreen(a.card.regs, a.window.video, indices, capacity, palette, width, height);
}

bool SimSaveScreen(const char *path) {
    const Adapter &a = Ready();
    return SaveScreen(a.card.regs, a.window.video, path);
}
