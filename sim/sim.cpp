// sim.cpp - a simulated VGA adapter behind the hardware access layer.
//
// Video memory lives in a memfd. The 64 KB window is a fixed address range
// onto which the selected bank of that file is mapped (MAP_FIXED), so code
// reads and writes the window with plain pointer accesses and a bank switch
// costs one mmap, not a copy. A second mapping of the whole file gives tests
// direct access to all of video memory.
#include "sim.h"

#include "hw.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kPhysBytes = 1024 * 1024;
constexpr uint32_t kWindowPhys = 0xA0000;
constexpr uint32_t kBiosDataCrtcPort = 0x463;
constexpr uint32_t kVideoRom = 0xC0000;

// An index port with 256 data registers behind it. SVGA chipsets put their
// extension registers at high indices, so every index is backed.
struct IndexedFile {
    uint8_t index = 0;
    std::array<uint8_t, 256> data{};
};

struct Adapter {
    IndexedFile seq, gc, crtc;
    std::array<uint8_t, 32> attr{};
    uint8_t attr_index = 0; // Address register as written: index and bit 5.
    bool attr_data_next = false;
    uint8_t misc = 0;
    uint8_t pel_mask = 0xFF;
    std::array<std::array<uint8_t, 3>, 256> dac{};
    uint8_t dac_read_index = 0, dac_write_index = 0;
    uint8_t dac_read_part = 0, dac_write_part = 0;
    bool dac_reading = false; // Which index register was written last.
};

struct Sim {
    bool ready = false;
    int fd = -1;
    uint8_t *window = nullptr;
    uint8_t *video = nullptr;
    uint32_t bank = 0;
    Adapter regs;
    std::vector<uint8_t> phys;
    std::vector<SimAccess> trace;
    std::vector<SimInt10Call> int10;
    uint64_t clock = 0;
    bool irq = true;
    uint32_t hook_countdown = 0;
    bool hook_pending = false;
    std::function<void()> hook;
};

Sim sim;

[[noreturn]] void Fail(const char *what) {
    std::perror(what);
    std::abort();
}

void MapBank() {
    void *p = mmap(sim.window, kSimWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                   sim.fd, off_t(sim.bank) * kSimWindowBytes);
    if (p != sim.window) {
        Fail("sim: mapping the video window");
    }
}

void CreateMemory() {
    sim.fd = memfd_create("ras-sim-video", MFD_CLOEXEC);
    if (sim.fd < 0 || ftruncate(sim.fd, kSimVideoBytes) != 0) {
        Fail("sim: creating video memory");
    }
    void *all = mmap(nullptr, kSimVideoBytes, PROT_READ | PROT_WRITE, MAP_SHARED, sim.fd, 0);
    // The window's address range is reserved once and then only remapped.
    void *win = mmap(nullptr, kSimWindowBytes, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (all == MAP_FAILED || win == MAP_FAILED) {
        Fail("sim: mapping video memory");
    }
    sim.video = static_cast<uint8_t *>(all);
    sim.window = static_cast<uint8_t *>(win);
    sim.phys.assign(kPhysBytes, 0);
}

void ResetVga() {
    sim.regs = Adapter{};
    // Colour addressing (CRTC at 0x3D4, input status 1 at 0x3DA), RAM on.
    sim.regs.misc = 0x63;
    std::memset(sim.video, 0, kSimVideoBytes);
    sim.bank = 0;
    MapBank();
    std::fill(sim.phys.begin(), sim.phys.end(), uint8_t(0));
    sim.phys[kBiosDataCrtcPort] = 0xD4;
    sim.phys[kBiosDataCrtcPort + 1] = 0x03;
    // An option ROM header: signature and size in 512-byte blocks (32 KB).
    sim.phys[kVideoRom] = 0x55;
    sim.phys[kVideoRom + 1] = 0xAA;
    sim.phys[kVideoRom + 2] = 0x40;
    sim.trace.clear();
    sim.int10.clear();
    sim.clock = 0;
    sim.irq = true;
    sim.hook_countdown = 0;
    sim.hook_pending = false;
    sim.hook = nullptr;
}

void Ready() {
    if (!sim.ready) {
        CreateMemory();
        ResetVga();
        sim.ready = true;
    }
}

bool ColourCrtc() {
    return sim.regs.misc & 1;
}
uint16_t CrtcBase() {
    return ColourCrtc() ? 0x3D4 : 0x3B4;
}
uint16_t Status1Port() {
    return ColourCrtc() ? 0x3DA : 0x3BA;
}

uint8_t InputStatus1() {
    const uint64_t in_frame = sim.clock % kSimFrameTicks;
    const bool vretrace = in_frame < kSimRetraceTicks;
    const bool hblank = sim.clock % kSimLineTicks >= kSimLineTicks - kSimHBlankTicks;
    // Reading input status 1 puts the attribute controller back to
    // expecting an address.
    sim.regs.attr_data_next = false;
    return uint8_t((vretrace ? 0x08 : 0) | (vretrace || hblank ? 0x01 : 0));
}

// CR00 to CR07 are write-protected while CR11 bit 7 is set, except for the
// line compare bit 8 in CR07 bit 4.
void WriteCrtc(uint8_t value) {
    auto &c = sim.regs.crtc;
    if (c.index <= 7 && (c.data[0x11] & 0x80)) {
        if (c.index == 7) {
            c.data[7] = uint8_t((c.data[7] & ~0x10) | (value & 0x10));
        }
        return;
    }
    c.data[c.index] = value;
}

uint8_t ReadDac() {
    Adapter &r = sim.regs;
    const uint8_t v = r.dac[r.dac_read_index][r.dac_read_part];
    if (++r.dac_read_part == 3) {
        r.dac_read_part = 0;
        r.dac_read_index++;
    }
    return v;
}

void WriteDac(uint8_t value) {
    Adapter &r = sim.regs;
    r.dac[r.dac_write_index][r.dac_write_part] = value & 0x3F;
    if (++r.dac_write_part == 3) {
        r.dac_write_part = 0;
        r.dac_write_index++;
    }
}

// The adapter's answer to a one-byte read; ports nobody decodes float high.
uint8_t Read8(uint16_t port) {
    Adapter &r = sim.regs;
    if (port == CrtcBase()) {
        return r.crtc.index;
    }
    if (port == CrtcBase() + 1) {
        return r.crtc.data[r.crtc.index];
    }
    if (port == Status1Port()) {
        return InputStatus1();
    }
    switch (port) {
    case 0x3C0:
        return r.attr_index;
    case 0x3C1:
        return r.attr[r.attr_index & 0x1F];
    case 0x3C2: // Input status 0.
        return 0x00;
    case 0x3C4:
        return r.seq.index;
    case 0x3C5:
        return r.seq.data[r.seq.index];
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
        return r.gc.data[r.gc.index];
    default:
        return 0xFF;
    }
}

void Write8(uint16_t port, uint8_t value) {
    Adapter &r = sim.regs;
    if (port == CrtcBase()) {
        r.crtc.index = value;
        return;
    }
    if (port == CrtcBase() + 1) {
        WriteCrtc(value);
        return;
    }
    switch (port) {
    case 0x3C0:
        if (r.attr_data_next) {
            r.attr[r.attr_index & 0x1F] = value;
        } else {
            r.attr_index = value & 0x3F;
        }
        r.attr_data_next = !r.attr_data_next;
        break;
    case 0x3C2:
        r.misc = value;
        break;
    case 0x3C4:
        r.seq.index = value;
        break;
    case 0x3C5:
        r.seq.data[r.seq.index] = value;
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
        r.gc.data[r.gc.index] = value;
        break;
    default:
        break;
    }
}

void RunHook() {
    sim.hook_pending = false;
    std::function<void()> hook = std::move(sim.hook);
    sim.hook = nullptr;
    const bool was = sim.irq;
    sim.irq = false;
    hook();
    sim.irq = was;
}

// Bookkeeping after every port access: trace, clock and the hook countdown.
void Accessed(uint16_t port, uint16_t value, SimDir dir, uint8_t width) {
    sim.trace.push_back(SimAccess{port, value, dir, width});
    if (sim.hook && sim.hook_countdown > 0 && --sim.hook_countdown == 0) {
        sim.hook_pending = true;
    }
    if (sim.hook_pending && sim.irq) {
        RunHook();
    }
}

void Tick() {
    sim.clock++;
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
    sim.trace.push_back(SimAccess{0, 0, SimDir::Delay, 0});
}

bool hw_irq_off() {
    Ready();
    const bool was = sim.irq;
    sim.irq = false;
    return was;
}

void hw_irq_restore(bool state) {
    Ready();
    if (state) {
        sim.irq = true;
        if (sim.hook_pending) {
            RunHook();
        }
    }
}

HW_INT10_RESULT hw_int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Ready();
    sim.int10.push_back(SimInt10Call{ax, bx, cx, dx});
    return HW_INT10_RESULT{ax, bx};
}

uint16_t hw_vbe_mode_info(uint16_t mode, uint8_t *) {
    Ready();
    sim.int10.push_back(SimInt10Call{0x4F01, 0, mode, 0});
    return 0x4F01;
}

uint8_t *hw_window() {
    Ready();
    return sim.window;
}

uint32_t hw_phys_read(uint32_t address, uint32_t size) {
    Ready();
    uint32_t v = 0;
    for (uint32_t i = 0; i < size && i < 4; i++) {
        const uint32_t a = address + i;
        uint8_t b = 0xFF;
        if (a >= kWindowPhys && a < kWindowPhys + kSimWindowBytes) {
            b = sim.window[a - kWindowPhys];
        } else if (a < kPhysBytes) {
            b = sim.phys[a];
        }
        v |= uint32_t(b) << (8 * i);
    }
    return v;
}

bool SimReset(const char *profile) {
    if (profile == nullptr || std::string_view(profile) != "vga") {
        return false;
    }
    if (!sim.ready) {
        CreateMemory();
        sim.ready = true;
    }
    ResetVga();
    return true;
}

const std::vector<SimAccess> &SimTrace() {
    return sim.trace;
}

void SimClearTrace() {
    sim.trace.clear();
}

uint64_t SimClock() {
    return sim.clock;
}

uint8_t *SimVideo() {
    Ready();
    return sim.video;
}

void SimSetBank(uint32_t n) {
    Ready();
    sim.bank = n % kSimBanks;
    MapBank();
}

uint32_t SimBank() {
    return sim.bank;
}

uint8_t SimRegister(SimRegs file, uint8_t index) {
    Ready();
    switch (file) {
    case SimRegs::Sequencer:
        return sim.regs.seq.data[index];
    case SimRegs::Graphics:
        return sim.regs.gc.data[index];
    case SimRegs::Crtc:
        return sim.regs.crtc.data[index];
    case SimRegs::Attribute:
        return sim.regs.attr[index & 0x1F];
    }
    return 0;
}

uint8_t SimMiscOutput() {
    Ready();
    return sim.regs.misc;
}

void SimDacEntry(uint8_t index, uint8_t rgb[3]) {
    Ready();
    std::memcpy(rgb, sim.regs.dac[index].data(), 3);
}

bool SimIrqEnabled() {
    Ready();
    return sim.irq;
}

void SimArmHook(uint32_t n, std::function<void()> hook) {
    Ready();
    sim.hook_pending = false;
    sim.hook_countdown = hook ? (n == 0 ? 1 : n) : 0;
    sim.hook = std::move(hook);
}

const std::vector<SimInt10Call> &SimInt10Calls() {
    return sim.int10;
}

void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size) {
    Ready();
    for (size_t i = 0; i < size && address + i < kPhysBytes; i++) {
        const size_t a = address + i;
        if (a >= kWindowPhys && a < kWindowPhys + kSimWindowBytes) {
            sim.window[a - kWindowPhys] = data[i];
        } else {
            sim.phys[a] = data[i];
        }
    }
}
