// sim.h - test-side control of the simulated adapter behind the hardware
// access layer (hw.h): choose and reset a profile, look at the port trace,
// the register files and video memory without going through ports, select
// a bank directly, and arm an interrupt-like hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Video memory size and the window through which it is seen.
constexpr uint32_t kSimVideoBytes = 1024 * 1024;
constexpr uint32_t kSimWindowBytes = 64 * 1024;
constexpr uint32_t kSimBanks = kSimVideoBytes / kSimWindowBytes;

// The simulated clock advances by one tick on every port access and every
// bus delay. A frame lasts kSimFrameTicks ticks; vertical retrace (input
// status 1 bit 3) is on for the first kSimRetraceTicks of each frame, so a
// wait for either edge ends within one frame's worth of reads.
constexpr uint64_t kSimFrameTicks = 1000;
constexpr uint64_t kSimRetraceTicks = 60;
// A scan line lasts kSimLineTicks; display enable is off (bit 0 set) for the
// last kSimHBlankTicks of each line and throughout vertical retrace.
constexpr uint64_t kSimLineTicks = 10;
constexpr uint64_t kSimHBlankTicks = 2;

// Puts the adapter into the power-on state of the named profile: registers,
// DAC and video memory cleared, bank 0, trace and BIOS call record empty,
// clock at 0, interrupts enabled, no hook. Profiles: "vga" (plain VGA, colour
// CRTC addressing). Returns false, changing nothing, for an unknown name.
bool SimReset(const char *profile);

enum class SimDir : uint8_t { In, Out, Delay };

// One port access as the hardware access layer made it. A 16-bit access is
// one entry with width 16 (value holds both bytes); a bus delay has port 0.
struct SimAccess {
    uint16_t port;
    uint16_t value;
    SimDir dir;
    uint8_t width;
    bool operator==(const SimAccess &) const = default;
};

const std::vector<SimAccess> &SimTrace();
void SimClearTrace();

// Ticks elapsed since the last reset.
uint64_t SimClock();

// All of video memory, kSimVideoBytes long, shared with the window: a write
// through either is seen at once through the other.
uint8_t *SimVideo();

// Makes the window show bank n (taken modulo kSimBanks).
void SimSetBank(uint32_t n);
uint32_t SimBank();

// The register files, read without a port access (and so without touching
// the trace, the clock or the attribute flip-flop).
enum class SimRegs : uint8_t { Sequencer, Graphics, Crtc, Attribute };
uint8_t SimRegister(SimRegs file, uint8_t index);
uint8_t SimMiscOutput();
// The 6-bit red, green and blue of one DAC entry.
void SimDacEntry(uint8_t index, uint8_t rgb[3]);

bool SimIrqEnabled();

// Runs hook once after the next n port accesses (n >= 1; a 16-bit access
// counts once). Like an interrupt, the hook is held back while interrupts
// are disabled and runs when they are enabled again, and it runs with
// interrupts disabled. Arming again replaces an earlier hook; an empty
// function disarms.
void SimArmHook(uint32_t n, std::function<void()> hook);

// Calls of the video BIOS made through hw_int10 and hw_vbe_mode_info (the
// latter recorded as AX = 4F01h, CX = mode). Neither is serviced yet: both
// leave AX as it was passed, which means "function not supported".
struct SimInt10Call {
    uint16_t ax, bx, cx, dx;
    bool operator==(const SimInt10Call &) const = default;
};
const std::vector<SimInt10Call> &SimInt10Calls();

// Writes bytes into simulated physical memory below 1 MB (BIOS ROM, BIOS
// data area) for hw_phys_read to find.
void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size);
